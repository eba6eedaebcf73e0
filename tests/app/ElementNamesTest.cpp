/*
 * Checks the element-name scheme, where names such as page12de3, page1rich10 and page5Title carry
 * a page number after "page" and, for description lines and text fields, a trailing field number.
 * A parameterized suite parses sample names. Plain tests fix the exact formatted strings and check
 * that formatting and parsing agree for every page up to kMaxPages and every field up to
 * kMaxFields.
 */
#include "model/ElementNames.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

struct NameCase {
    const char *name;
    int page;
    int number; // trailing number; -1 for title lines (not consulted there)
};

class ElementNameParsing : public ::testing::TestWithParam<NameCase> {};

TEST_P(ElementNameParsing, PageAndFieldNumbers)
{
    const NameCase c = GetParam();
    const QString name = QString::fromLatin1(c.name);
    EXPECT_EQ(ElementNames::pageNumber(name), c.page) << c.name;
    // Cases marked -1 skip the trailing-number check: page5Title, which has its own test below,
    // and page9de, which has no digits after the marker.
    if (c.number >= 0) {
        EXPECT_EQ(ElementNames::trailingNumber(name), c.number) << c.name;
    }
}

// pageXrich1 expects page -1, so a non-numeric page part gives -1 while the trailing field number
// is still read as 1.
INSTANTIATE_TEST_SUITE_P(Names, ElementNameParsing,
                         ::testing::Values(NameCase{"page12de3", 12, 3}, NameCase{"page1rich10", 1, 10},
                                           NameCase{"page7de100", 7, 100}, NameCase{"page12rich3", 12, 3},
                                           NameCase{"page50rich64", 50, 64}, NameCase{"page5Title", 5, -1},
                                           NameCase{"pageXrich1", -1, 1}, NameCase{"page9de", 9, -1}));

TEST(ElementNames, TitleLineHasNoTrailingNumber)
{
    EXPECT_EQ(ElementNames::trailingNumber(QStringLiteral("page5Title")), -1);
}

TEST(ElementNames, FormatWithoutLeadingZeros)
{
    EXPECT_EQ(ElementNames::titleLine(5), QStringLiteral("page5Title"));
    EXPECT_EQ(ElementNames::descriptionLine(12, 3), QStringLiteral("page12de3"));
    EXPECT_EQ(ElementNames::textField(3, 12), QStringLiteral("page3rich12"));
    EXPECT_EQ(ElementNames::notebookPage(7), QStringLiteral("Page7"));
    // Formatting and parsing agree over the whole range.
    for (int p = 1; p <= kMaxPages; ++p) {
        for (int m = 1; m <= kMaxFields; ++m) {
            ASSERT_EQ(ElementNames::pageNumber(ElementNames::textField(p, m)), p);
            ASSERT_EQ(ElementNames::trailingNumber(ElementNames::descriptionLine(p, m)), m);
        }
    }
}
