// Page and category texts of the clipboard: what is recognised, what a page text reads back
// as, and texts that only look like page or category texts.
#include "editing/clipboard/PageClipboardText.h"
#include "storage/CategoryFormat.h"
#include "storage/TextEncoding.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

using namespace clipboardtext;
using namespace storage;

namespace {

// Loads a file from the clipboard test data folder and decodes its bytes as Windows-1252 into
// text.
QString fixture(const char *name)
{
    return decodeWindows1252(testfiles::readAll(testfiles::dataPath("clipboard", name)));
}

// Checks first that the fragment is present, so a changed fixture fails loudly instead of running
// the test on unaltered text; replace then swaps every occurrence.
QString withReplaced(QString text, const QString &from, const QString &to)
{
    EXPECT_TRUE(text.contains(from)) << from.toStdString();
    return text.replace(from, to);
}

} // namespace

// A marker counts only as a whole line, matched without regard to case, with CRLF, LF or a lone CR
// ending lines; leading spaces or trailing words spoil it, and empty text holds neither marker.
TEST(ClipboardText, MarkerLinesAreFoundInAnyCaseAndWithAnyLineEnd)
{
    const struct {
        const char *text;
        bool page;
        bool category;
    } cases[] = {
        {"x\r\n<QuilloryPageCopyToClipboard>\r\ny", true, false},
        {"x\n<quillorypagecopytoclipboard>", true, false},
        {"x\r<QUILLORYCATEGORYCOPYTOCLIPBOARD>\ry", false, true},
        {"  <QuilloryPageCopyToClipboard>", false, false}, // not the whole line
        {"<QuilloryPageCopyToClipboard> and more", false, false},
        {"", false, false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(holdsLine(text, kPageMarker), c.page) << c.text;
        EXPECT_EQ(holdsLine(text, kCategoryMarker), c.category) << c.text;
    }
}

TEST(ClipboardText, FreeformPageWithLowerCaseHeaderKeepsItsRectangles)
{
    const PastedPage p = readPageText(fixture("freeform_page.txt"));
    ASSERT_EQ(p.status, PastedPage::Ok);
    EXPECT_EQ(p.caption, QStringLiteral("Board copy")) << "the name of the header, not of the block";
    EXPECT_EQ(p.page.caption, QStringLiteral("Board copy"));
    // Design 1 (FREEFORM) fields carry their own rectangles: the second runs from Left 5000 over
    // Width 5000 to 10000, and over the full Height of 10000.
    EXPECT_EQ(p.page.design, 1);
    EXPECT_FALSE(p.page.titleVisible);
    ASSERT_EQ(p.page.fields.size(), 2u);
    EXPECT_EQ(p.page.fields[0].rect, (TRelativeRect{100, 200, 4000, 3000}));
    EXPECT_EQ(p.page.fields[1].rect, (TRelativeRect{5000, 0, 5000, 10000}));
    // Content lines keep their CRLF ends, including the one after the closing brace.
    EXPECT_EQ(p.page.fields[0].content, QByteArray("{\\rtf1\\ansi Free note\\par\r\n}\r\n"));
    EXPECT_EQ(p.page.fields[1].descriptionText, QStringLiteral("Ideas"));
    EXPECT_TRUE(p.page.fields[1].isEmpty);
}

TEST(ClipboardText, FieldFlaggedEmptyDoesNotLendItsClosingLineToTheNext)
{
    // Field 1 says it is empty but has content lines; field 2 has content of its own.
    QString text = fixture("freeform_page.txt");
    // Only field 1 reads FALSE in the fixture, so this replace flips just that field.
    text = withReplaced(text, QStringLiteral("<FieldIsEmpty> = \"FALSE\""), QStringLiteral("<FieldIsEmpty> = \"TRUE\""));
    // After the first replace both fields read TRUE, so the second replace is pinned by the
    // closing Field and Page lines that follow only the last field.
    text = withReplaced(text,
                        QStringLiteral("                <FieldIsEmpty> = \"TRUE\" </FieldIsEmpty>\r\n            </Field>\r\n        </Page>"),
                        QStringLiteral("                <FieldIsEmpty> = \"FALSE\" </FieldIsEmpty>\r\n                <FieldContent>\r\n"
                                       "{\\rtf1\\ansi Second\\par\r\n}\r\n                </FieldContent>\r\n            </Field>\r\n        </Page>"));
    // Field 1 must keep its empty flag, and field 2 must keep its own content byte for byte.
    const PastedPage p = readPageText(text);
    ASSERT_EQ(p.status, PastedPage::Ok);
    ASSERT_EQ(p.page.fields.size(), 2u);
    EXPECT_TRUE(p.page.fields[0].isEmpty);
    EXPECT_EQ(p.page.fields[1].content, QByteArray("{\\rtf1\\ansi Second\\par\r\n}\r\n"));
}

// Checks the frame of the written text (comment and marker lines, a Page line carrying the given
// id 7, the closing Page line at the end) and that reading it gives back an equal page.
TEST(ClipboardText, PageRoundTripKeepsEveryPart)
{
    CategoryPage page;
    page.caption = QStringLiteral("Plans \u20AC");
    page.titleText = QStringLiteral("Title");
    page.titleTextColor = 0x000080;
    page.design = 4; // TWO_FIELDS_VERTICAL
    for (int k = 1; k <= 2; ++k) {
        CategoryField f;
        f.descriptionText = QStringLiteral("d%1").arg(k);
        f.backgroundColor = 0x00FFFF;
        f.isEmpty = k == 2;
        if (k == 1)
            f.content = "{\\rtf1\\ansi \\b bold\\b0\\par\r\n}\r\n";
        page.fields.push_back(f);
    }
    // Three captions are written and read back in turn: one with the euro sign, one with Chinese
    // characters, and one of 10000 characters.
    for (const QString &caption : {page.caption, QStringLiteral("\u4E2D\u6587 notes"), QString(10000, u'n')}) {
        page.caption = caption;
        const QString text = pageText(page, 7);
        EXPECT_TRUE(text.startsWith(QStringLiteral("<!-- Quillory Page in Clipboard! -->\r\n<QuilloryPageCopyToClipboard>\r\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("\r\n        <Page id = \"7\" >\r\n")));
        EXPECT_TRUE(text.endsWith(QStringLiteral("        </Page>\r\n")));
        const PastedPage p = readPageText(text);
        ASSERT_EQ(p.status, PastedPage::Ok);
        EXPECT_EQ(p.page, page) << "caption of " << caption.size() << " characters";
    }
}

// Without a marker the status is NoPage, with a marker but no Page block it is PageNotFound, and
// any flawed block gives Damaged.
TEST(ClipboardText, TextsThatOnlyLookLikePagesAreRefused)
{
    const QString good = fixture("freeform_page.txt");
    // The header is everything before the first Page block line.
    const QString header = good.left(good.indexOf(QStringLiteral("        <Page id")));
    const struct {
        const char *what;
        QString text;
        PastedPage::Status status;
    } cases[] = {
        {"plain text", QStringLiteral("just some words"), PastedPage::NoPage},
        {"header only", header, PastedPage::PageNotFound},
        {"block without its closing line", good.left(good.lastIndexOf(QStringLiteral("        </Page>"))), PastedPage::Damaged},
        {"garbage positions", withReplaced(good, QStringLiteral("<Width>  = \"4000\""), QStringLiteral("<Width>  = \"wide\"")),
         PastedPage::Damaged},
        {"position beyond the page", withReplaced(good, QStringLiteral("<Left>   = \"5000\""), QStringLiteral("<Left>   = \"9000\"")),
         PastedPage::Damaged},
        {"a block that claims an empty category",
         withReplaced(good, QStringLiteral("            </PageConfiguration>"),
                      QStringLiteral("<QuilloryCategoryIsEmpty> = \"TRUE\" </QuilloryCategoryIsEmpty>\r\n            </PageConfiguration>")),
         PastedPage::Damaged},
    };
    // In the position case, field 2's Left of 9000 plus its Width of 5000 ends at 14000, past the
    // 10000 its unaltered rectangle reaches; the last case puts a category's empty flag inside a
    // page block.
    for (const auto &c : cases)
        EXPECT_EQ(readPageText(c.text).status, c.status) << c.what;
}

// A name line lacking the equals sign and quoted value yields the caption xxx, and a single 10 MB
// content line is read in full.
TEST(ClipboardText, NameLineWithoutValueGivesXxxAndHugeLinesAreRead)
{
    QString text = withReplaced(fixture("freeform_page.txt"), QStringLiteral("<pageName>  = \"Board copy\""),
                                QStringLiteral("<pageName> Board copy"));
    // 10 MB of RTF in one line.
    const QString huge = QStringLiteral("{\\rtf1\\ansi ") + QString(10 * 1024 * 1024, u'x') + QStringLiteral("\\par}");
    text = withReplaced(text, QStringLiteral("{\\rtf1\\ansi Free note\\par\r\n}"), huge);
    const PastedPage p = readPageText(text);
    ASSERT_EQ(p.status, PastedPage::Ok);
    EXPECT_EQ(p.caption, QStringLiteral("xxx"));
    // The replace keeps the CRLF that followed the closing brace in the fixture, so the stored
    // content is the huge line plus 2 bytes.
    EXPECT_EQ(p.page.fields[0].content.size(), huge.size() + 2);
}

TEST(ClipboardText, CategoryTextDropsSixLinesAndMustHoldACategory)
{
    const QString file = decodeWindows1252(testfiles::readAll(testfiles::dataPath("storage", "two_pages.qlw")));
    const QString header = QStringLiteral("a\r\n<QuilloryCategoryCopyToClipboard>\r\nc\r\nd\r\ne\r\nf\r\n");
    const PastedCategory ok = readCategoryText(QString(header + file));
    ASSERT_EQ(ok.status, PastedCategory::Ok);
    EXPECT_EQ(ok.fileBytes, testfiles::readAll(testfiles::dataPath("storage", "two_pages.qlw")));

    const QString empty = decodeWindows1252(testfiles::readAll(testfiles::dataPath("storage", "empty_category.qlw")));
    // The empty category file reads as Empty, the bare header or a file cut at half its length as
    // Damaged, and a file without the six lines as NoCategory.
    EXPECT_EQ(readCategoryText(QString(header + empty)).status, PastedCategory::Empty);
    EXPECT_EQ(readCategoryText(header).status, PastedCategory::Damaged) << "header only";
    EXPECT_EQ(readCategoryText(QString(header + file.left(file.size() / 2))).status, PastedCategory::Damaged) << "cut short";
    EXPECT_EQ(readCategoryText(file).status, PastedCategory::NoCategory);
}

TEST(ClipboardText, EveryCharacterComesBackWhereverItStands)
{
    // Characters of Windows-1252 outside Latin-1, of Latin-1, and of neither, at every offset
    // within a stretch of plain ASCII: the page reads back as it was written.
    CategoryPage page;
    page.caption = QStringLiteral("Page");
    page.design = 2; // ONE_FIELD
    CategoryField f;
    f.isEmpty = false;
    f.content = "{\\rtf1\\ansi plain\\par\r\n}\r\n";
    page.fields.push_back(f);
    for (const QString &special : {QStringLiteral("\u20AC"), QStringLiteral("\u0178"), QStringLiteral("\u00E9"),
                                   QStringLiteral("\u4E2D")}) {
        // Padding of 0 to 9 x characters puts the special character at each of ten offsets before
        // the ASCII tail.
        for (int pad = 0; pad <= 9; ++pad) {
            page.fields[0].descriptionText = QString(pad, u'x') + special + QStringLiteral("tail of the line");
            const QString text = pageText(page, 1);
            // The description stands literally in the written text, so none of these characters is
            // escaped there.
            EXPECT_TRUE(text.contains(page.fields[0].descriptionText));
            const PastedPage p = readPageText(text);
            ASSERT_EQ(p.status, PastedPage::Ok);
            EXPECT_EQ(p.page, page) << "U+" << std::hex << int(special.at(0).unicode()) << " after " << std::dec << pad;
        }
    }
}
