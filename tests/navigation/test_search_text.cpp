// Matching words in lines, captions and field text, and the plain-text cache of fields kept
// as RTF.
#include "navigation/SearchText.h"

#include <gtest/gtest.h>

using namespace navigation;

namespace {

struct LineCase {
    const char16_t *line;
    const char16_t *word;
    qsizetype from;
    qsizetype expected;
};

class FindInLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(FindInLine, FoldsOnlyAsciiLetters)
{
    const LineCase &c = GetParam();
    EXPECT_EQ(findInLine(QStringView(c.line), QStringView(c.word), c.from), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, FindInLine,
                         ::testing::Values(LineCase{u"Shopping List", u"list", 0, 9},
                                           LineCase{u"list list", u"LIST", 1, 5},
                                           LineCase{u"Ärger", u"ärger", 0, -1}, // not an ASCII letter
                                           LineCase{u"Ärger", u"Ärger", 0, 0},
                                           LineCase{u"abc", u"", 0, -1},
                                           LineCase{u"abc", u"abcd", 0, -1},
                                           LineCase{u"abc", u"c", 3, -1}));

// Line is "key", then 1000 blanks, then "KEY". The search starts at 1, past the first "key", so
// the only match left is at 3 + 1000 = 1003, at the far end of the line.
TEST(FindInLine, SearchesTheWholeRestOfALongLine)
{
    const QString line = QStringLiteral("key") + QString(1000, u' ') + QStringLiteral("KEY");
    EXPECT_EQ(findInLine(line, u"key", 1), 1003);
}

// In "Grüße ÄRGER" the letters G, r, ü, ß, e and the blank take indices 0 to 5, so "ÄRGER" starts
// at 6. Unlike findInLine, here "ärger" matches "ÄRGER" beyond ASCII. A start of 3, past the end
// of "ab", gives -1.
TEST(FindInFieldText, IgnoresCaseBeyondAscii)
{
    EXPECT_EQ(findInFieldText(u"Grüße ÄRGER", u"ärger", 0), 6);
    EXPECT_EQ(findInFieldText(u"ab", u"b", 3), -1);
}

// Two calls with the same two numbers and the same RTF make one conversion. New RTF under the same
// numbers converts again, and so does the same RTF under other numbers, which brings the count to
// 3.
TEST(FieldTextCache, ConvertsOnceUntilTheRtfChanges)
{
    FieldTextCache cache;
    const QByteArray a = "{\\rtf1\\ansi first\\par\r\n}\r\n";
    const QByteArray b = "{\\rtf1\\ansi second\\par\r\n}\r\n";
    EXPECT_EQ(cache.plainText(1, 1, a).trimmed(), QStringLiteral("first"));
    EXPECT_EQ(cache.plainText(1, 1, a).trimmed(), QStringLiteral("first"));
    EXPECT_EQ(cache.conversions(), 1);
    EXPECT_EQ(cache.plainText(1, 1, b).trimmed(), QStringLiteral("second"));
    EXPECT_EQ(cache.plainText(2, 1, a).trimmed(), QStringLiteral("first"));
    EXPECT_EQ(cache.conversions(), 3);
}

} // namespace
