/*
 * Tests the category file format in both directions. It checks serializeCategory against
 * hand-written fixture files, checks readCategoryBytes or loadCategoryFile against the model each
 * file should give, and resaves what was read to show the bytes come back identical. Beyond round
 * trips it covers hand-made and damaged files, code-page versus UTF-8 text, raw content bytes,
 * contents that share the file's buffer, and line-offset rules for hidden description lines. It
 * also covers pages whose design does not fit their fields, pages with thousands of field lines,
 * and colour text. twoPagesModel is the shared model; load wraps readCategoryBytes and checks its
 * state.
 */
#include "StorageTestSupport.h"
#include "storage/CategoryFormat.h"
#include "storage/DesignCatalogue.h"
#include "storage/CategoryFiles.h"

#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace storage;
using storagetest::dataPath;
using storagetest::readAll;

namespace {

// Checks the state with EXPECT rather than ASSERT, so the category is still returned, perhaps
// partial, when the state differs; callers then compare it anyway.
Category load(const QByteArray &bytes, TInternalLoadSaveState expected = RESULT_LOADSAVEOKAY)
{
    CategoryLoadResult r = readCategoryBytes(bytes);
    EXPECT_EQ(r.state, expected);
    return r.category;
}

// The model of two_pages.qlw, built by hand.
Category twoPagesModel()
{
    // Must match two_pages.qlw exactly. The writer test compares bytes and the reader test
    // compares models, so a change on either side breaks both.
    Category c;
    c.information = QStringLiteral("My Notes");
    CategoryPage p1;
    p1.caption = QStringLiteral("Work");
    p1.titleText = QStringLiteral("Tasks for M\u00e4rz \u20ac");
    // Colours are TColorValue numbers as the reader returns them. For example, the hand-made test
    // reads clRed as 0x0000FF, so red lies in the low byte.
    p1.titleTextColor = 0x800000;
    p1.titleBackgroundColor = 0xE0E0FF;
    p1.design = 4;
    CategoryField f1;
    f1.descriptionText = QStringLiteral("Left side");
    f1.descriptionTextColor = 0x0000FF;
    f1.backgroundColor = 0x00FFFF;
    f1.isEmpty = false;
    f1.content = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Segoe UI;}}\r\n"
                 "\\pard\\f0\\fs20 Buy milk\\par\r\n\\b bold\\b0  end\\par\r\n}\r\n";
    // f2 keeps every default except a hidden description line, which makes it an empty field.
    CategoryField f2;
    f2.descriptionVisible = false;
    p1.fields = {f1, f2};
    CategoryPage p2;
    p2.caption = QStringLiteral("Board");
    p2.titleVisible = false;
    p2.design = 1;
    CategoryField g1;
    g1.descriptionVisible = false;
    g1.backgroundColor = 0xF0F0F0;
    // Fields of a design 1 page carry a rectangle, and hasPosition says that it is written.
    g1.rect = {100, 200, 4000, 3000};
    g1.hasPosition = true;
    g1.isEmpty = false;
    g1.content = "{\\rtf1\\ansi Free note\\par\r\n}\r\n";
    CategoryField g2;
    g2.descriptionText = QStringLiteral("Ideas");
    // Top 0 and Height 10000; 10000 is the largest height the hand-made test sees kept.
    g2.rect = {5000, 0, 5000, 10000};
    g2.hasPosition = true;
    p2.fields = {g1, g2};
    c.pages = {p1, p2};
    return c;
}

TEST(CategoryFormat, WriterMatchesHandWrittenFiles)
{
    // Writer output must equal the fixture byte for byte, line ends and padding included.
    EXPECT_EQ(serializeCategory(twoPagesModel()), readAll(dataPath("two_pages.qlw")));
    QByteArray five;
    // The five-line content must equal the empty_category.qlw fixture.
    writeEmptyCategoryContent(five);
    EXPECT_EQ(five, readAll(dataPath("empty_category.qlw")));
    // The bytes of a new empty file are a different fixture, empty_file.qlw.
    EXPECT_EQ(emptyCategoryFileBytes(), readAll(dataPath("empty_file.qlw")));
    // A category of empty pages is saved as the five-line file.
    Category empty;
    // A category whose pages are all empty is written as the five-line file, not page by page, so
    // the number of empty pages is not kept.
    empty.pages = {freshPage(), freshPage()};
    EXPECT_EQ(serializeCategory(empty), five);
}

TEST(CategoryFormat, ReaderGivesTheModelAndResaveIsIdentical)
{
    const QByteArray file = readAll(dataPath("two_pages.qlw"));
    const Category c = load(file);
    EXPECT_EQ(c, twoPagesModel());
    // Resaving the loaded model must reproduce the file exactly.
    EXPECT_EQ(serializeCategory(c), file);

    // Both empty fixtures load with loadedEmpty set and a single FourFieldsSquares page.
    for (const char *name : {"empty_category.qlw", "empty_file.qlw"}) {
        const Category e = load(readAll(dataPath(name)));
        EXPECT_TRUE(e.loadedEmpty);
        ASSERT_EQ(e.pages.size(), 1u);
        EXPECT_EQ(e.pages[0].design, designs::FourFieldsSquares);
    }
}

// A hand-made file: byte-order mark, LF line ends, no closing Page and Field lines,
// hidden titles, FREEFORM fields and 60 pages.
TEST(CategoryFormat, HandMadeFileLoadsAsTheRulesSay)
{
    // Starts with a UTF-8 byte-order mark, uses LF line ends and has no configuration block; the
    // page's hidden title line below is indented differently.
    QByteArray t = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<QuilloryCategory>\n"
                   "<QuilloryCategoryIsEmpty> = \"FALSE\" </QuilloryCategoryIsEmpty>\n"
                   "        <CategoryInformation>\n"
                   "            <categoryName>               = \"Gr\xC3\xBC\xC3\x9F" "e\" </categoryName>\n"
                   "    <CategoryContent>\n";
    // 60 pages. Odd pages are FREEFORM with a hidden title and two positioned fields; even pages
    // are ONE_FIELD with a visible title, an invalid background colour and one field.
    for (int p = 1; p <= 60; ++p) {
        const QByteArray n = QByteArray::number(p);
        t += "        <Page id = \"" + n + "\" >\n            <PageConfiguration>\n";
        t += "                <PageName>                              = \"P" + n + "\" </PageName>\n";
        const bool freeform = p % 2 == 1;
        if (freeform) {
            t += "                           <PageDescriptionLineVisible> = \"FALSE\" </PageDescriptionLineVisible>\n";
            t += "                <PageDesign>                            = \"FREEFORM\" </PageDesign>\n";
        } else {
            t += "                <PageDescriptionLineVisible>            = \"TRUE\" </PageDescriptionLineVisible>\n"
                 "                <PageDescriptionLineText>               = \"T" + n + "\" </PageDescriptionLineText>\n"
                 "                <PageDescriptionLineFontColor>          = \"clRed\" </PageDescriptionLineFontColor>\n"
                 "                <PageDescriptionLineBackgroundColor>    = \"nonsense\" </PageDescriptionLineBackgroundColor>\n"
                 "                <PageDesign>                            = \"ONE_FIELD\" </PageDesign>\n";
        }
        t += "                <PageFloating>                          = \"FALSE\" </PageFloating>\n            </PageConfiguration>\n";
        for (int k = 1; k <= (freeform ? 2 : 1); ++k) {
            const QByteArray id = QByteArray::number(k);
            t += "            <Field id = \"" + id + "\" >\n                <FieldConfiguration>\n"
                 "                    <FieldFieldType>                     = \"RICHEDIT\" </FieldFieldType>\n"
                 "                    <FieldDescriptionLineVisible>         = \"FALSE\" </FieldDescriptionLineVisible>\n"
                 "                    <FieldFontColor>                     = \"ClBlack\" </FieldFontColor>\n"
                 "                    <FieldBackgroundColor>               = \"clAqua\" </FieldBackgroundColor>\n"
                 "                    <FieldImportance>                    = \"AVERAGE\" </FieldImportance>\n"
                 "                    <FieldWordWrap>                      = \"AUTOMATIC\" </FieldWordWrap>\n"
                 "                </FieldConfiguration>\n";
            // Left is k * 1000, Top 7, Width 3000 and Height 12000, which is above the 10000
            // limit.
            if (freeform)
                t += "                <FieldPositon>\n                    <Left>   = \"" + QByteArray::number(k * 1000) +
                     "\" </Left>\n                    <Top>    = \"7\" </Top>\n"
                     "                    <Width>  = \"3000\" </Width>\n                    <Height> = \"12000\" </Height>\n"
                     "                </FieldPositon>\n";
            // Content lines end in LF here, like the rest of the file.
            t += "                <FieldIsEmpty> = \"FALSE\" </FieldIsEmpty>\n                <FieldContent>\n"
                 "{\\rtf1 page " + n + " field " + id + "\\par\n}\n                </FieldContent>\n";
        }
    }
    t += "    </CategoryContent>\n</QuilloryCategory>\n";

    const Category c = load(t);
    // Because of the mark, the name's bytes are decoded as UTF-8.
    EXPECT_EQ(c.information, QStringLiteral("Gr\u00fc\u00dfe"));
    // Pages beyond the fiftieth are dropped: 60 are written and 50 load.
    ASSERT_EQ(c.pages.size(), 50u);
    for (int p = 1; p <= 50; ++p) {
        const CategoryPage &page = c.pages[size_t(p - 1)];
        const QByteArray n = QByteArray::number(p);
        EXPECT_EQ(page.caption, u'P' + QString::number(p));
        if (p % 2 == 1) {
            EXPECT_FALSE(page.titleVisible);
            EXPECT_EQ(page.design, designs::Freeform);
            ASSERT_EQ(page.fields.size(), 2u);
            // Field 2 traced: Left 2 * 1000 = 2000, Top 7, Width 3000, and Height 12000 cut down
            // to 10000.
            EXPECT_EQ(page.fields[1].rect, (TRelativeRect{2000, 7, 3000, 10000}));
            // LF line ends in content come back as CR LF.
            EXPECT_EQ(page.fields[1].content, "{\\rtf1 page " + n + " field 2\\par\r\n}\r\n");
        } else {
            EXPECT_TRUE(page.titleVisible);
            EXPECT_EQ(page.titleText, u'T' + QString::number(p));
            EXPECT_EQ(page.titleTextColor, 0x0000FFu);
            // An unreadable colour becomes clWhite instead of failing the load.
            EXPECT_EQ(page.titleBackgroundColor, clWhite); // not a colour
            // ONE_FIELD loads as design 2.
            EXPECT_EQ(page.design, 2);
            ASSERT_EQ(page.fields.size(), 1u);
            // clAqua reads as 0xFFFF00.
            EXPECT_EQ(page.fields[0].backgroundColor, 0xFFFF00u);
            EXPECT_EQ(page.fields[0].content, "{\\rtf1 page " + n + " field 1\\par\r\n}\r\n");
        }
    }
}

TEST(CategoryFormat, FailureResults)
{
    struct Case {
        const char *file;
        TInternalLoadSaveState state;
        const char *errorText;
    } cases[] = {
        {"damaged_no_root_end.qlw", RESULT_ERRORINDEX, "XML tag not found"},
        {"damaged_no_pages.qlw", RESULT_ERRORPARSE, "XML parsing error"},
        {"damaged_too_short.qlw", RESULT_ERROREMPTY, "The file is empty or too short"},
        {"no_such_file.qlw", RESULT_ERRORNOTEXISTS, ""},
    };
    // Each damaged fixture maps to one state, and repairErrorText gives that state's message; a
    // missing file's state has no text.
    for (const Case &c : cases) {
        const CategoryLoadResult r = loadCategoryFile(dataPath(c.file), 0, nullptr);
        EXPECT_EQ(r.state, c.state) << c.file;
        EXPECT_EQ(repairErrorText(r.state), QString::fromLatin1(c.errorText)) << c.file;
    }
    // A folder cannot be read as a file.
    EXPECT_EQ(loadCategoryFile(dataPath(""), 0, nullptr).state, RESULT_ERRORLOCKED);

    const QByteArray sound = readAll(dataPath("two_pages.qlw"));
    // Page 2 without page 1.
    QByteArray noFirst = sound;
    // Renaming page 1 to id 7 leaves the list without a first page, which the reader reports as an
    // index error, not a parse error.
    noFirst.replace("<Page id = \"1\" >", "<Page id = \"7\" >");
    EXPECT_EQ(readCategoryBytes(noFirst).state, RESULT_ERRORINDEX);
    // A line the rules address lies beyond the end of the file.
    const qsizetype cut = sound.indexOf("                <FieldConfiguration>");
    // The file is cut just before page 1's first FieldConfiguration line and closed with the root
    // end tag. The root is therefore complete, but lines the reader reaches by offset lie past the
    // end.
    EXPECT_EQ(readCategoryBytes(sound.left(cut) + "</QuilloryCategory>\r\n").state, RESULT_ERRORINDEX);
}

// Texts the code page cannot hold are written as UTF-8 with a byte-order mark, never as "?".
TEST(CategoryFormat, TextsOutsideTheCodePage)
{
    Category c = twoPagesModel();
    // When every text fits the code page, the file has no mark and the page 1 title is stored as
    // single-byte code-page text.
    QByteArray plain = serializeCategory(c);
    EXPECT_FALSE(plain.startsWith(utf8Bom));
    EXPECT_TRUE(plain.contains("M\xE4rz \x80"));

    // A CJK text and a snowman do not fit the code page.
    c.pages[1].fields[1].descriptionText = QStringLiteral("\u65e5\u672c \u2603");
    // An emoji outside the basic plane is a surrogate pair in QString and must become one
    // four-byte UTF-8 sequence.
    c.pages[0].caption = QStringLiteral("Caf\u00e9 \U0001F600");
    const QByteArray utf8 = serializeCategory(c);
    // Once any text does not fit, the file starts with the UTF-8 mark and holds those texts as
    // UTF-8.
    EXPECT_TRUE(utf8.startsWith(utf8Bom));
    EXPECT_TRUE(utf8.contains("\xE6\x97\xA5\xE6\x9C\xAC \xE2\x98\x83"));
    EXPECT_TRUE(utf8.contains("Caf\xC3\xA9 \xF0\x9F\x98\x80"));
    const Category back = load(utf8);
    EXPECT_EQ(back, c);
    // A UTF-8 file resaves byte for byte as well.
    EXPECT_EQ(serializeCategory(back), utf8);
}

// A FREEFORM page keeps the text and colours of a hidden description line: after the field's
// fixed configuration lines, where the lines read by their distance from the field line (the
// background, then the empty flag after the position line) stay where they are. Fixed designs
// write a hidden line without text, as does a file that has none to keep.
TEST(CategoryFormat, HiddenDescriptionTextOfAFreeformPage)
{
    // head holds the header and the page lines up to the title colours; the pieces below are
    // joined into a whole file for each case.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                            "<!-- Quillory Category 1.0 - Do not change! -->\r\n"
                            "<QuilloryCategory>\r\n"
                            "<QuilloryCategoryIsEmpty> = \"FALSE\" </QuilloryCategoryIsEmpty>\r\n"
                            "\r\n"
                            "    <CategoryConfiguration>\r\n"
                            "        <CategoryInformation>\r\n"
                            "            <categoryName>               = \"\" </categoryName>\r\n"
                            "            <categoryVersion>            = \"2.6 Editor English (64bit)\" </categoryVersion>\r\n"
                            "            <categoryImportance>         = \"AVERAGE\" </categoryImportance>\r\n"
                            "            <categoryPasswordProtection> = \"FALSE\" </categoryPasswordProtection>\r\n"
                            "        </CategoryInformation>\r\n"
                            "    </CategoryConfiguration>\r\n"
                            "\r\n"
                            "    <CategoryContent>\r\n"
                            "        <Page id = \"1\" >\r\n"
                            "            <PageConfiguration>\r\n"
                            "                <PageName>                              = \"Board\" </PageName>\r\n"
                            "                <PageDescriptionLineVisible>            = \"TRUE\" </PageDescriptionLineVisible>\r\n"
                            "                <PageDescriptionLineText>               = \"\" </PageDescriptionLineText>\r\n"
                            "                <PageDescriptionLineFontColor>          = \"clBlack\" </PageDescriptionLineFontColor>\r\n"
                            "                <PageDescriptionLineBackgroundColor>    = \"clWhite\" </PageDescriptionLineBackgroundColor>\r\n";
    const QByteArray field1 = "            <Field id = \"1\" >\r\n"
                              "                <FieldConfiguration>\r\n"
                              "                    <FieldFieldType>                     = \"RICHEDIT\" </FieldFieldType>\r\n"
                              "                    <FieldDescriptionLineVisible>         = \"FALSE\" </FieldDescriptionLineVisible>\r\n"
                              "                    <FieldFontColor>                     = \"ClBlack\" </FieldFontColor>\r\n"
                              "                    <FieldBackgroundColor>               = \"clAqua\" </FieldBackgroundColor>\r\n"
                              "                    <FieldImportance>                    = \"AVERAGE\" </FieldImportance>\r\n"
                              "                    <FieldWordWrap>                      = \"AUTOMATIC\" </FieldWordWrap>\r\n";
    // The kept lines sit after FieldWordWrap and before the closing configuration line, so the six
    // lines from the field line to the background do not move.
    const QByteArray kept = "                    <FieldDescriptionLine>                = \"Kept label\" </FieldDescriptionLine>\r\n"
                            "                    <FieldDescriptionLineFontColor>       = \"clRed\" </FieldDescriptionLineFontColor>\r\n"
                            "                    <FieldDescriptionLineBackgroundColor> = \"clYellow\" </FieldDescriptionLineBackgroundColor>\r\n";
    const QByteArray position = "                </FieldConfiguration>\r\n"
                                "                <FieldPositon>\r\n"
                                "                    <Left>   = \"100\" </Left>\r\n"
                                "                    <Top>    = \"1500\" </Top>\r\n"
                                "                    <Width>  = \"4000\" </Width>\r\n"
                                "                    <Height> = \"3000\" </Height>\r\n"
                                "                </FieldPositon>\r\n";
    const QByteArray noPosition = "                </FieldConfiguration>\r\n";
    const QByteArray tail = "                <FieldIsEmpty> = \"FALSE\" </FieldIsEmpty>\r\n"
                            "                <FieldContent>\r\n"
                            "{\\rtf1\\ansi note\\par\r\n}\r\n"
                            "                </FieldContent>\r\n"
                            "            </Field>\r\n"
                            "        </Page>\r\n"
                            "    </CategoryContent>\r\n"
                            "\r\n"
                            "</QuilloryCategory>\r\n";
    auto design = [](const char *name) -> QByteArray {
        return "                <PageDesign>                            = \"" + QByteArray(name) +
               "\" </PageDesign>\r\n"
               "                <PageFloating>                          = \"FALSE\" </PageFloating>\r\n"
               "            </PageConfiguration>\r\n";
    };
    // The FREEFORM file with the kept lines and a position block.
    const QByteArray freeformFile = head + design("FREEFORM") + field1 + kept + position + tail;

    Category c;
    CategoryPage page;
    page.caption = QStringLiteral("Board");
    page.design = designs::Freeform;
    CategoryField f;
    f.descriptionVisible = false;
    f.descriptionText = QStringLiteral("Kept label");
    // clRed reads as 0x0000FF, clYellow as 0x00FFFF and clAqua as 0xFFFF00.
    f.descriptionTextColor = 0x0000FF;
    f.descriptionBackgroundColor = 0x00FFFF;
    f.backgroundColor = 0xFFFF00;
    f.rect = {100, 1500, 4000, 3000};
    f.hasPosition = true;
    f.isEmpty = false;
    f.content = "{\\rtf1\\ansi note\\par\r\n}\r\n";
    page.fields = {f};
    c.pages = {page};

    // The model must write as this file and read back as the same model.
    EXPECT_EQ(serializeCategory(c), freeformFile);
    EXPECT_EQ(load(freeformFile), c);
    // The background, the rectangle and the content are where a reader that does not know
    // the kept lines looks for them.
    TaggedLines lines(freeformFile);
    // findExactLine matches the whole line, indentation included.
    const qsizetype fieldLine = findExactLine(lines, "            <Field id = \"1\" >");
    ASSERT_GT(fieldLine, 0);
    // Field line + 5 is FieldBackgroundColor: the field line, FieldConfiguration, FieldFieldType,
    // FieldDescriptionLineVisible, FieldFontColor, then the background.
    EXPECT_EQ(getStringValue(lines, fieldLine + 5, QString()), QStringLiteral("clAqua"));
    const qsizetype positionLine = findExactLine(lines, "                <FieldPositon>");
    // Position line + 2 is Top, which holds 1500.
    EXPECT_EQ(getIntegerValue(lines, positionLine + 2, 0, 0, 10000), 1500);
    // Position line + 6 is the line after the block, FieldIsEmpty, which reads FALSE against a
    // default of true.
    EXPECT_FALSE(getBooleanValue(lines, positionLine + 6, true));

    // Without the kept lines the hidden line reads empty, black on white.
    Category plain = c;
    plain.pages[0].fields[0].descriptionText.clear();
    plain.pages[0].fields[0].descriptionTextColor = clBlack;
    plain.pages[0].fields[0].descriptionBackgroundColor = clWhite;
    const QByteArray plainFile = head + design("FREEFORM") + field1 + position + tail;
    // A file without the kept lines loads with an empty text and black on white, and writes back
    // without them.
    EXPECT_EQ(load(plainFile), plain);
    EXPECT_EQ(serializeCategory(plain), plainFile);

    // A fixed design decides itself which lines it shows: its hidden lines carry no text.
    Category fixed = c;
    // hasPosition is cleared because a fixed design writes no position block, as noPosition shows.
    fixed.pages[0].design = quint8(designs::byName(u"ONE_FIELD"));
    fixed.pages[0].fields[0].hasPosition = false;
    // The field still has text and colours, yet the fixed page is written without the kept lines.
    EXPECT_EQ(serializeCategory(fixed), head + design("ONE_FIELD") + field1 + noPosition + tail);

    // A kept text counts: a page holding nothing else is not empty.
    Category onlyLabel = c;
    onlyLabel.pages[0].fields[0].isEmpty = true;
    onlyLabel.pages[0].fields[0].content.clear();
    // The field has no content, but its kept description text alone keeps the category from
    // counting as empty.
    EXPECT_FALSE(isCategoryEmpty(onlyLabel));
    // A field flagged empty still keeps its description text through a save and load.
    EXPECT_EQ(load(serializeCategory(onlyLabel)).pages[0].fields[0].descriptionText, QStringLiteral("Kept label"));
}

// Content lines are carried as raw bytes, also those Windows-1252 leaves undefined.
TEST(CategoryFormat, ContentBytesAreKept)
{
    Category c = twoPagesModel();
    // Bytes that Windows-1252 leaves undefined, plus high bytes, must survive untouched, so
    // content is never decoded.
    QByteArray raw = "{\\rtf1 \x81\x8D\x8F\x90\x9D\xFF\xE4 raw\\par\r\n}\r\n";
    c.pages[0].fields[0].content = raw;
    EXPECT_EQ(load(serializeCategory(c)).pages[0].fields[0].content, raw);
    // Also in a UTF-8 file.
    c.pages[0].caption = QStringLiteral("\u2603");
    // A caption outside the code page makes the file UTF-8, and content is still not re-encoded.
    EXPECT_EQ(load(serializeCategory(c)).pages[0].fields[0].content, raw);
    // Line ends are made CR LF, trailing NULs dropped, a missing last line end added.
    QByteArray out;
    // The view is nine bytes, so the explicit trailing NUL is inside it. The LF and the lone CR
    // each become CR LF, the NUL is dropped, and CR LF closes the last line.
    writeFieldContent(QByteArrayView("{a\nb\rc}\0", 9), out);
    EXPECT_EQ(out, QByteArray("{a\r\nb\r\nc}\r\n"));
}

// The contents of a loaded category share the file's bytes: each stays whole once the file's
// lines are gone, and changing one changes neither the others nor a copy of it.
TEST(CategoryFormat, LoadedContentsStandAlone)
{
    const Category model = twoPagesModel();
    Category c;
    {
        // The file's buffer is overwritten after loading and destroyed at the end of the block.
        // The contents must still equal the model, so they do not depend on it afterwards.
        QByteArray file = serializeCategory(model);
        c = load(file);
        file.fill('X');
    }
    ASSERT_EQ(c.pages.size(), 2u);
    const QByteArray first = model.pages[0].fields[0].content;
    const QByteArray other = model.pages[1].fields[0].content;
    EXPECT_EQ(c.pages[0].fields[0].content, first);
    EXPECT_EQ(c.pages[1].fields[0].content, other);
    // copy shares data with the field. Changing the field afterwards must leave copy as it was and
    // must not reach page 2's content.
    const QByteArray copy = c.pages[0].fields[0].content;
    c.pages[0].fields[0].content.append("more");
    c.pages[0].fields[0].content[0] = '[';
    EXPECT_EQ(copy, first);
    EXPECT_EQ(c.pages[1].fields[0].content, other);
    // constData(), read as a C string, must stop exactly at the content's end.
    EXPECT_EQ(QByteArray(c.pages[1].fields[0].content.constData()), other); // ends in a NUL
    // The field now holds its own edits: the first byte changed and the appended bytes.
    EXPECT_EQ(c.pages[0].fields[0].content, "[" + first.mid(1) + "more");
}

// A category of several megabytes read from disk (its buffer is laid out for large pages)
// loads whole: its contents are the file's, end in a NUL and stand alone, as a small one's.
TEST(CategoryFormat, LargeFileFromDiskLoadsWhole)
{
    const QByteArray small = readAll(dataPath("two_pages.qlw"));
    // The anchor occurs once in two_pages.qlw, in page 1 field 1, so the inserted lines land in
    // that field alone.
    const QByteArray anchor = "\\b bold\\b0  end\\par\r\n";
    ASSERT_EQ(small.count(anchor), 1);
    QByteArray lines;
    // 150000 lines of some 37 bytes each make about 5.5 MB, enough to pass the 5 MiB check below.
    for (int i = 0; i < 150000; ++i)
        lines += "\\pard line " + QByteArray::number(i) + " of a long note\\par\r\n";
    QByteArray file = small;
    file.replace(anchor, QByteArray(anchor + lines));
    ASSERT_GT(file.size(), 5 * 1024 * 1024);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Large.qlw"));
    ASSERT_TRUE(storagetest::writeAll(path, file));

    // Loaded from disk, the path on which the large buffer is used.
    CategoryLoadResult r = loadCategoryFile(path, 0, nullptr);
    ASSERT_EQ(r.state, RESULT_LOADSAVEOKAY);
    ASSERT_EQ(r.category.pages.size(), 2u);
    Category expected = twoPagesModel();
    QByteArray &longContent = expected.pages[0].fields[0].content;
    longContent.replace(anchor, QByteArray(anchor + lines));
    const QByteArray &loaded = r.category.pages[0].fields[0].content;
    EXPECT_EQ(loaded.size(), longContent.size());
    // Compared with == instead of EXPECT_EQ so that a failure does not print megabytes.
    EXPECT_TRUE(loaded == longContent);
    // strlen equal to size means the content ends in a NUL and holds no NUL inside.
    EXPECT_EQ(std::strlen(loaded.constData()), size_t(loaded.size())); // ends in a NUL
    EXPECT_EQ(r.category.pages[1].fields[0].content, expected.pages[1].fields[0].content);
    QByteArray changed = r.category.pages[1].fields[0].content;
    // Changing a copy of page 2's content must leave both loaded contents as they were.
    changed[0] = '[';
    EXPECT_TRUE(loaded == longContent);
    EXPECT_EQ(r.category.pages[1].fields[0].content, expected.pages[1].fields[0].content);
    // Resaving the large category must give the original file back.
    EXPECT_EQ(serializeCategory(r.category), file);
}

TEST(CategoryFormat, LongAndMultiLineValues)
{
    Category c = twoPagesModel();
    // A 400-character title must come back whole.
    c.pages[0].titleText = QString(400, u't');
    c.pages[0].fields[0].descriptionText = QStringLiteral("one\r\ntwo");
    const Category back = load(serializeCategory(c));
    EXPECT_EQ(back.pages[0].titleText, QString(400, u't'));
    // The CR LF inside a description becomes two spaces, because each value stays on one line.
    EXPECT_EQ(back.pages[0].fields[0].descriptionText, QStringLiteral("one  two"));
}

// Position and closing content lines are searched only inside the field's own block.
TEST(CategoryFormat, SearchesStayInsideTheFieldBlock)
{
    QByteArray file = readAll(dataPath("two_pages.qlw"));
    // Field 1 of page 2 flagged empty but still holding its content lines.
    const qsizetype at = file.indexOf("<FieldIsEmpty> = \"FALSE\"", file.indexOf("<Page id = \"2\" >"));
    // 24 bytes are replaced by 24 (\"TRUE\" plus a space), so the line keeps its length and its
    // content lines stay in place.
    file.replace(at, 24, "<FieldIsEmpty> = \"TRUE\" ");
    // Field 2's description gets a text of its own: it is read from field 2's block.
    file.replace("\"Ideas\"", "\"Ideas of field 2\"");
    // ... and field 2 of page 2 holding content too.
    QByteArray f2 = file;
    // The last TRUE flag line belongs to page 2 field 2. 55 is its length without the line end, so
    // the CR LF after it remains.
    const qsizetype last = f2.lastIndexOf("                <FieldIsEmpty> = \"TRUE\" </FieldIsEmpty>");
    f2.replace(last, 55, "                <FieldIsEmpty> = \"FALSE\" </FieldIsEmpty>\r\n                <FieldContent>\r\n"
                         "{\\rtf1 second\\par\r\n}\r\n                </FieldContent>");
    const Category c = load(f2);
    ASSERT_EQ(c.pages[1].fields.size(), 2u);
    // The flag wins: the field's content lines are ignored rather than read.
    EXPECT_TRUE(c.pages[1].fields[0].isEmpty); // a field flagged empty loads no content
    EXPECT_EQ(c.pages[1].fields[1].descriptionText, QStringLiteral("Ideas of field 2"));
    EXPECT_EQ(c.pages[1].fields[1].rect, (TRelativeRect{5000, 0, 5000, 10000}));
    EXPECT_EQ(c.pages[1].fields[1].content, QByteArray("{\\rtf1 second\\par\r\n}\r\n"));

    // A FREEFORM field without a position block does not take the next field's.
    QByteArray noPos = readAll(dataPath("two_pages.qlw"));
    // The first position block in the file belongs to page 2 field 1, since page 1 has a fixed
    // design.
    const qsizetype p = noPos.indexOf("                <FieldPositon>");
    // 33 is the length of the closing line with its CR LF.
    const qsizetype e = noPos.indexOf("                </FieldPositon>\r\n", p) + 33;
    noPos.remove(p, e - p);
    const Category d = load(noPos);
    EXPECT_FALSE(d.pages[1].fields[0].hasPosition);
    EXPECT_TRUE(d.pages[1].fields[0].isEmpty == false);
    EXPECT_EQ(d.pages[1].fields[0].content, QByteArray("{\\rtf1\\ansi Free note\\par\r\n}\r\n"));
    // Field 2 keeps its own rectangle, and field 1 does not borrow it.
    EXPECT_EQ(d.pages[1].fields[1].rect, (TRelativeRect{5000, 0, 5000, 10000}));
}

// A page whose design name is unknown keeps all its fields.
TEST(CategoryFormat, UnknownDesignKeepsFields)
{
    struct Case {
        int fields;
        bool freeform;
        int expectedDesign;
    } cases[] = {
        {2, true, designs::Freeform}, {1, false, 2}, {5, false, 16}, {7, false, 24}, {9, false, 25}, {12, false, 1},
    };
    for (const Case &cs : cases) {
        // Written as FREEFORM (or NINE_FIELDS_THREE_COLUMNS when that holds all fields),
        // then the design renamed and, without positions, the position blocks removed.
        Category c = storagetest::sampleCategory(1, cs.fields, 2, 25);
        // More than nine fields cannot be written as the nine-field grid, so such pages are
        // written as FREEFORM.
        const bool writeFreeform = cs.freeform || cs.fields > 9;
        c.pages[0].design = quint8(writeFreeform ? designs::Freeform : 25);
        QByteArray bytes = serializeCategory(c);
        bytes.replace(writeFreeform ? "\"FREEFORM\"" : "\"NINE_FIELDS_THREE_COLUMNS\"", "\"MY_OWN_DESIGN\"");
        // Removes every position block on non-freeform pages; 17 is the length of </FieldPositon>
        // with its CR LF.
        for (qsizetype p; !cs.freeform && (p = bytes.indexOf("                <FieldPositon>")) >= 0;)
            bytes.remove(p, bytes.indexOf("</FieldPositon>\r\n", p) + 17 - p);
        const Category back = load(bytes);
        ASSERT_EQ(back.pages[0].fields.size(), size_t(cs.fields)) << cs.fields;
        // Without positions, the reader picks a design by field count: 1 gives 2, 5 gives 16, 7
        // gives 24, 9 gives 25 and 12 gives design 1. A FREEFORM page that keeps its positions
        // stays FREEFORM.
        EXPECT_EQ(back.pages[0].design, cs.expectedDesign) << cs.fields;
        EXPECT_TRUE(back.pages[0].designChosenOnLoad);
        // Saved again, every field is written.
        EXPECT_EQ(load(serializeCategory(back)).pages[0].fields.size(), size_t(cs.fields));
        // The chosen design must not change any field's content.
        for (size_t k = 0; k < back.pages[0].fields.size(); ++k)
            EXPECT_EQ(back.pages[0].fields[k].content, c.pages[0].fields[k].content);
    }
}

// A page naming a design with fewer fields than it has filled keeps every filled field: the
// empty ones go when the rest then fit, otherwise the page takes a design that holds them all.
TEST(CategoryFormat, FilledFieldsBeyondTheDesignAreKept)
{
    struct Case {
        const char *name;
        int fields;
        std::vector<int> filled; // field numbers with text
        int expectedDesign;
        std::vector<int> expectedFields; // field numbers of the original page, in order
    } cases[] = {
        {"surplus fields empty", 9, {1, 2}, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"filled ones fit without the empty", 9, {1, 7}, 4, {1, 7}},
        {"five filled", 9, {1, 2, 3, 5, 9}, 16, {1, 2, 3, 5, 9}},
        {"nine filled", 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 25, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"more than any grid holds", 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, designs::Freeform,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case &cs : cases) {
        Category c = storagetest::sampleCategory(1, cs.fields, 2, 25);
        std::vector<CategoryField> &fields = c.pages[0].fields;
        for (int k = 1; k <= cs.fields; ++k) {
            CategoryField &f = fields[size_t(k - 1)];
            // Fields not listed are made wholly empty: flag, content and description text.
            if (std::find(cs.filled.begin(), cs.filled.end(), k) == cs.filled.end()) {
                f.isEmpty = true;
                f.content.clear();
                f.descriptionText.clear();
            }
        }
        // Written with a design that shows them all, then renamed to TWO_FIELDS_VERTICAL.
        const bool freeform = cs.fields > 9;
        c.pages[0].design = quint8(freeform ? designs::Freeform : 25);
        QByteArray bytes = serializeCategory(c);
        bytes.replace(freeform ? "\"FREEFORM\"" : "\"NINE_FIELDS_THREE_COLUMNS\"", "\"TWO_FIELDS_VERTICAL\"");
        // Positions are always removed, so the reader has only field numbers to go by.
        for (qsizetype p; (p = bytes.indexOf("                <FieldPositon>")) >= 0;)
            bytes.remove(p, bytes.indexOf("</FieldPositon>\r\n", p) + 17 - p);
        const Category back = load(bytes);
        const CategoryPage &page = back.pages[0];
        // With fields 1 and 2 filled, design 4 and all nine fields stay. With 1 and 7 filled, the
        // empty fields go and two remain for design 4. Five filled fields need design 16, nine
        // need 25, and twelve need FREEFORM.
        EXPECT_EQ(page.design, cs.expectedDesign) << cs.name;
        ASSERT_EQ(page.fields.size(), cs.expectedFields.size()) << cs.name;
        for (size_t i = 0; i < cs.expectedFields.size(); ++i)
            EXPECT_EQ(page.fields[i].content, fields[size_t(cs.expectedFields[i] - 1)].content) << cs.name;
        // Saved and read again, every filled field is still there.
        const Category again = load(serializeCategory(back));
        int texts = 0;
        for (const CategoryField &f : again.pages[0].fields)
            texts += f.isEmpty ? 0 : 1;
        // Counts the fields that are not empty after a further save and load; it must equal the
        // number filled.
        EXPECT_EQ(texts, int(cs.filled.size())) << cs.name;
    }
}

// Pages with a great many field lines load as the rules say (how fast is measured by the
// storage benchmarks). Fields 1 to 64 have whole blocks, written by hand from the rules; the
// other ids are bare field lines.
TEST(CategoryFormat, PagesWithManyFieldLines)
{
    const auto page = [](int n, const char *design) -> QByteArray {
        return "        <Page id = \"" + QByteArray::number(n) + "\" >\r\n            <PageConfiguration>\r\n"
               "                <PageName>                              = \"P" + QByteArray::number(n) + "\" </PageName>\r\n"
               "                           <PageDescriptionLineVisible> = \"FALSE\" </PageDescriptionLineVisible>\r\n"
               "                <PageDesign>                            = \"" + design + "\" </PageDesign>\r\n"
               "                <PageFloating>                          = \"FALSE\" </PageFloating>\r\n"
               "            </PageConfiguration>\r\n";
    };
    const auto fieldLine = [](int id) -> QByteArray { return "            <Field id = \"" + QByteArray::number(id) + "\" >\r\n"; };
    const auto content = [](int page, int id) -> QByteArray {
        return "{\\rtf1 page " + QByteArray::number(page) + " field " + QByteArray::number(id) + "\\par}\r\n";
    };
    const auto block = [&](int page, int id) -> QByteArray {
        return fieldLine(id) + "                <FieldConfiguration>\r\n"
               "                    <FieldFieldType>                     = \"RICHEDIT\" </FieldFieldType>\r\n"
               "                    <FieldDescriptionLineVisible>         = \"FALSE\" </FieldDescriptionLineVisible>\r\n"
               "                    <FieldFontColor>                     = \"ClBlack\" </FieldFontColor>\r\n"
               "                    <FieldBackgroundColor>               = \"clAqua\" </FieldBackgroundColor>\r\n"
               "                    <FieldImportance>                    = \"AVERAGE\" </FieldImportance>\r\n"
               "                    <FieldWordWrap>                      = \"AUTOMATIC\" </FieldWordWrap>\r\n"
               "                </FieldConfiguration>\r\n"
               "                <FieldIsEmpty> = \"FALSE\" </FieldIsEmpty>\r\n                <FieldContent>\r\n" +
               content(page, id) + "                </FieldContent>\r\n            </Field>\r\n";
    };
    // Page 1 has 20000 field lines, and only ids up to MaxFieldCount get whole blocks.
    constexpr int ids = 20000;
    struct Case {
        const char *name;
        const char *design;
        bool descending; // ids written from the highest down
        int missingId;   // 0: none
        int expectedDesign;
        size_t expectedFields;
    } cases[] = {
        {"unknown design", "MY_OWN_DESIGN", false, 0, designs::Freeform, 64},
        {"unknown design, ids from the highest down", "MY_OWN_DESIGN", true, 0, designs::Freeform, 64},
        {"unknown design, id 8 missing", "MY_OWN_DESIGN", false, 8, 24, 7},
        // 64 filled fields do not fit four squares: the page keeps them all as FREEFORM.
        {"FOUR_FIELDS_SQUARES", "FOUR_FIELDS_SQUARES", false, 0, designs::Freeform, 64},
    };
    for (const Case &c : cases) {
        QByteArray t = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<QuilloryCategory>\r\n"
                       "<QuilloryCategoryIsEmpty> = \"FALSE\" </QuilloryCategoryIsEmpty>\r\n    <CategoryContent>\r\n" +
                       page(1, c.design);
        for (int i = 1; i <= ids; ++i) {
            // In descending cases, id 20000 comes first and id 1 last.
            const int id = c.descending ? ids + 1 - i : i;
            if (id != c.missingId)
                t += id <= MaxFieldCount ? block(1, id) : fieldLine(id);
        }
        // A second page follows, so the reader must still find it after all of page 1's lines.
        t += "        </Page>\r\n" + page(2, "ONE_FIELD") + block(2, 1) +
             "        </Page>\r\n    </CategoryContent>\r\n</QuilloryCategory>\r\n";

        const Category back = load(t);
        ASSERT_EQ(back.pages.size(), 2u) << c.name;
        const CategoryPage &first = back.pages[0];
        // An unknown design with 64 filled fields becomes FREEFORM with all 64. With id 8 missing,
        // only fields 1 to 7 are kept and the page takes design 24. FOUR_FIELDS_SQUARES cannot
        // hold 64 filled fields and also becomes FREEFORM.
        EXPECT_EQ(first.design, c.expectedDesign) << c.name;
        ASSERT_EQ(first.fields.size(), c.expectedFields) << c.name;
        for (size_t k = 0; k < first.fields.size(); ++k) {
            // Fields come back in id order even when they were written from the highest id down.
            EXPECT_EQ(first.fields[k].content, content(1, int(k + 1))) << c.name << " field " << k + 1;
            // Every kept field has its own block's background, clAqua, as 0xFFFF00.
            EXPECT_EQ(first.fields[k].backgroundColor, 0xFFFF00u) << c.name << " field " << k + 1;
        }
        ASSERT_EQ(back.pages[1].fields.size(), 1u) << c.name;
        EXPECT_EQ(back.pages[1].fields[0].content, content(2, 1)) << c.name;
    }
}

TEST(CategoryFormat, Colours)
{
    // A value without a name is written as $00 followed by six hex digits; 0x808080 has the name
    // clGray.
    EXPECT_EQ(colorToText(0xE0E0FF), QStringLiteral("$00E0E0FF"));
    EXPECT_EQ(colorToText(0x808080), QStringLiteral("clGray"));
    struct Case {
        const char16_t *text;
        bool ok;
        TColorValue value;
    } cases[] = {{u"ClBlack", true, 0}, {u"CLWHITE", true, 0xFFFFFF}, {u"$00FF0000", true, 0xFF0000},
                 {u"255", true, 255},   {u"red", false, 0},          {u"$", false, 0}};
    // Names match regardless of case, and $ hex and plain decimal are accepted. An unknown name
    // and a bare $ fail; v starts at 7 and is only checked on success.
    for (const Case &c : cases) {
        TColorValue v = 7;
        EXPECT_EQ(colorFromText(QStringView(c.text), v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

} // namespace
