// RTF as other programs write it: document code pages, Mac code pages, deep nesting,
// destinations a note has no place for, nested and neighbouring tables, and double-byte
// characters cut by a group. Every fixture is hand-written from the format's rules.
#include "RtfTestSupport.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <functional>
#include <gtest/gtest.h>

using namespace rtftest;

namespace {

// Uses the same lookup as the fixture tests: the cursor stands after the match's first character,
// whose format charFormat then reports.
QTextCharFormat formatAt(QTextDocument &doc, const QString &text)
{
    QTextCursor c = doc.find(text);
    if (c.isNull())
        return {};
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

// Collects only top-level tables; tables inside cells or other frames are not children of the root
// frame.
std::vector<QTextTable *> tablesOf(const QTextDocument &doc)
{
    std::vector<QTextTable *> tables;
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            tables.push_back(t);
    return tables;
}

// Gives the cell's text with Qt's paragraph separators turned into newlines, matching the style of
// toPlainText.
QString cellText(QTextTable *t, int row, int col)
{
    QTextCursor c = t->cellAt(row, col).firstCursorPosition();
    c.setPosition(t->cellAt(row, col).lastPosition(), QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

// PrintTo lets gtest print the case's name instead of the struct's raw bytes.
struct FixtureCase {
    const char *name;
    const char *file;
    QString text;
    friend void PrintTo(const FixtureCase &c, std::ostream *os) { *os << c.name; }
};

class ForeignFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ForeignFixtures, ReadAsTheFormatSays)
{
    const QByteArray data = fixture(QLatin1String(GetParam().file));
    // An empty read means the fixture file is missing.
    ASSERT_FALSE(data.isEmpty()) << GetParam().file;
    const auto doc = read(data);
    EXPECT_EQ(doc->toPlainText(), GetParam().text);
    EXPECT_EQ(rtf::plainText(data), GetParam().text);
    // None of these fixtures holds an embedded object, so any counted object comes from a misread
    // group.
    EXPECT_EQ(rtf::countEmbeddedObjects(doc.get()), 0);
}

// The closing lambda names each instance after its case, for example
// Rtf/ForeignFixtures.ReadAsTheFormatSays/DeepNesting.
INSTANTIATE_TEST_SUITE_P(Rtf, ForeignFixtures, ::testing::Values(
    // Fonts without \fcharset, \fcharset1 and text before any \f use \ansicpg.
    FixtureCase{"FontsWithoutCharset", "ansicpg_fonts_without_charset.rtf",
                QStringLiteral("\u041f\u0440\u0438 \u0423\u0425 \u0414\u0430 caf\u00e9 \u0422\u0435\u0441\u0442")},
    // \mac with \ansicpg10001 and the Mac character sets 77 to 89.
    FixtureCase{"MacCodePages", "mac_codepages.rtf",
                QStringLiteral("\u65e5\u672c\u8a9e\nK\u00f6ln \u00e9\n\u041f\u0440\u0438\u0432\u0435\u0442\n\u0393\u03b5\u03b9\u03ac\n"
                               "\u4e2d\u6587 \u4e2d\u6587 \ud55c\uad6d\n\u0633\u0644\u0627\u0645 \u05e9\u05dc\u05d5\u05dd\n"
                               "\u0141\u00f3d\u017a \u0130\u011f\u015f \u0e44\u0e17\u0e22\n\u65e5 K\u00f6ln")},
    // 300 levels, each opening with an ignorable destination.
    FixtureCase{"DeepNesting", "deep_nesting.rtf", QStringLiteral("top bold256after256 bold290after290 deepest end")},
    // Unknown \* destinations, headers and footers are skipped; notes stay readable.
    FixtureCase{"IgnorableDestinations", "ignorable_destinations.rtf",
                QStringLiteral("Visible text.\nNote[Footnote text second line].\nComment[A remark.] end")},
    // Cell text inside \nesttableprops is flattened into the outer cell.
    FixtureCase{"NestedTableProps", "nested_table_props.rtf",
                QStringLiteral("Before\nOuter one\nInner A\tInner B\t\nInner C\tInner D\t\nOuter two\nW1\tW2\t\n\nLast\nAfter")},
    FixtureCase{"TablesApart", "two_tables.rtf", QStringLiteral("\na\nb\n\nc\nBetween\nd\ne\nf\nEnd")},
    // A lead byte left open at a group's brace pairs with nothing.
    FixtureCase{"LeadByteEndsWithGroup", "dbcs_lead_at_group_end.rtf", QStringLiteral("AB\u65e5{CD")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RtfCodePages, FontNamesAndShortDocumentsUseTheDocumentCodePage)
{
    const auto doc = read(fixture(QStringLiteral("ansicpg_fonts_without_charset.rtf")));
    // The font name itself is decoded with the document code page when the font has no charset.
    EXPECT_EQ(formatAt(*doc, QStringLiteral("\u0422\u0435\u0441\u0442")).fontFamilies().toStringList().value(0),
              QStringLiteral("\u0422\u0435\u0441\u0442"));
    // Each short document reaches its code page by a different route: \ansicpg with a font lacking
    // \fcharset, \fcharset1, \mac alone, \mac with \ansicpg, and \fcharset78 under \mac.
    const struct {
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Times New Roman;}}\\f0 \\'d3\\'d5}", QStringLiteral("\u0423\u0425")},
        {"{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fcharset1 Arial;}}\\'8a}", QStringLiteral("\u0160")},
        {"{\\rtf1\\mac\\deff0{\\fonttbl{\\f0\\froman Times;}}\\f0 K\\'9aln}", QStringLiteral("K\u00f6ln")},
        {"{\\rtf1\\mac\\ansicpg10007 \\'8f}", QStringLiteral("\u041f")},
        {"{\\rtf1\\mac\\ansicpg10001{\\fonttbl{\\f0\\fcharset78 Osaka;}}\\f0 \\'82\\'a0}", QStringLiteral("\u3042")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(read(c.rtf)->toPlainText(), c.text) << c.rtf.constData();
        EXPECT_EQ(rtf::plainText(c.rtf), c.text) << c.rtf.constData();
    }
}

// A font table of any size reads as well as one that holds only the fonts the text uses: the
// same text, in the same font.
TEST(RtfFontTables, BigTableReadsLikeASmallOne)
{
    // This many filler fonts surround the few the text uses.
    constexpr int Others = 100'000;
    // Builds one font-table entry; for example, font(5, "\\fcharset238") gives
    // {\f5\fnil\fcharset238 Font5;}.
    const auto font = [](long long n, const char *rest = "") -> QByteArray {
        return "{\\f" + QByteArray::number(n) + "\\fnil" + rest + " Font" + QByteArray::number(n) + ";}";
    };
    // In "defined twice" the second definition of 50000 must win, so the family is Second with
    // charset 161. In "the default font" the body uses no \f, so \deff77777 picks Font77777.
    // "negative and huge numbers" covers -7 and 2147483647.
    const struct {
        const char *name;
        QByteArray used;  // the definitions the text needs
        std::function<long long(int)> other; // the number of the i-th other font
        QByteArray body;
        QString text;
        QString family;
        int charset;
    } cases[] = {
        {"numbered from 0, the last used", font(Others), [](int i) { return i; }, "\\f100000 Hello",
         QStringLiteral("Hello"), QStringLiteral("Font100000"), 0},
        {"numbered from 0, the first used", font(0, "\\fcharset238"), [](int i) { return i + 1; }, "\\f0 Hello \\'8a",
         QStringLiteral("Hello \u0160"), QStringLiteral("Font0"), 238},
        {"numbers far apart", font(123457, "\\fcharset204"), [](int i) { return 5000 + 7919LL * i; },
         "\\f123457 \\'c4\\'e0", QStringLiteral("\u0414\u0430"), QStringLiteral("Font123457"), 204},
        {"negative and huge numbers", font(-7) + font(2147483647, "\\fcharset2"), [](int i) { return -8 - i; },
         "\\f-7 a\\f2147483647 b", QStringLiteral("ab"), QStringLiteral("Font2147483647"), 2},
        {"defined twice", font(50000) + "{\\f50000\\fcharset161 Second;}", [](int i) { return i < 50000 ? i : i + 1; },
         "\\f50000 \\'e1", QStringLiteral("\u03b1"), QStringLiteral("Second"), 161},
        {"the default font", font(77777, "\\fcharset238"), [](int i) { return i; }, "\\'8a",
         QStringLiteral("\u0160"), QStringLiteral("Font77777"), 238},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case declares font 77777 as the default, whether or not it defines it.
        const QByteArray head = "{\\rtf1\\ansi\\deff77777{\\fonttbl";
        QByteArray big = head;
        for (int i = 0; i < Others; ++i) {
            if (i == Others / 2)
                big += c.used; // in the middle of the table
            const long long n = c.other(i);
            if (!c.used.contains(QByteArray("{\\f" + QByteArray::number(n) + "\\")))
                big += font(n);
        }
        big += "}" + c.body + "}";
        // The small table holds only the definitions the text uses, so both tables must give the
        // same text, family and charset.
        const QByteArray small = head + c.used + "}" + c.body + "}";
        // The cast gives both pointers the same type so the initializer list can deduce one
        // element type.
        for (const QByteArray *rtf : {&small, const_cast<const QByteArray *>(&big)}) {
            SCOPED_TRACE(rtf == &small ? "small" : "big");
            EXPECT_EQ(rtf::plainText(*rtf), c.text);
            const auto doc = read(*rtf);
            EXPECT_EQ(doc->toPlainText(), c.text);
            // Checks the last character, which is the one in the used font, such as "b" after
            // \f2147483647 in the negative case.
            const QTextCharFormat f = formatAt(*doc, c.text.right(1));
            EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{c.family});
            EXPECT_EQ(f.font().families(), QStringList{c.family});
            // The HTML export must name the same family.
            EXPECT_TRUE(doc->toHtml().contains(QStringLiteral("font-family:'%1'").arg(c.family)));
            // The charset is kept as a property and is 0 when the definition gives none.
            EXPECT_EQ(f.intProperty(rtf::FontCharsetProperty), c.charset);
        }
    }
}

// The lists and overrides past those the reader keeps are skipped whole: their words change
// none of the lists kept.
TEST(RtfListTables, EntriesPastThoseKeptChangeNothing)
{
    // Lists and overrides are numbered 1 to 4096, and only the last list's level has \levelnfc4;
    // the others have 0.
    constexpr int Kept = 4096;
    QByteArray lists = "{\\*\\listtable";
    for (int i = 1; i <= Kept; ++i)
        lists += "{\\list{\\listlevel\\levelnfc" + QByteArray(i == Kept ? "4" : "0") + "}\\listid" + QByteArray::number(i) + "}";
    QByteArray overrides = "{\\*\\listoverridetable";
    for (int i = 1; i <= Kept; ++i)
        overrides += "{\\listoverride\\listid" + QByteArray::number(i) + "\\ls" + QByteArray::number(i) + "}";
    // The item uses \ls4096, which maps through the last override to the last list.
    const QByteArray body = "\\pard\\ls4096\\ilvl0 item\\par\\pard after\\par}";
    const struct {
        const char *name;
        QByteArray rtf;
    } cases[] = {
        {"all kept", "{\\rtf1\\ansi" + lists + "}" + overrides + "}" + body},
        {"a list more", "{\\rtf1\\ansi" + lists + "{\\list{\\listlevel\\levelnfc23}\\listid9}}" + overrides + "}" + body},
        {"an override more", "{\\rtf1\\ansi" + lists + "}" + overrides + "{\\listoverride\\listid1\\ls9}}" + body},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = read(c.rtf);
        const QTextBlock item = doc->firstBlock();
        EXPECT_EQ(item.text(), QStringLiteral("item"));
        ASSERT_TRUE(item.textList());
        EXPECT_EQ(item.textList()->format().style(), QTextListFormat::ListLowerAlpha);
    }
}

TEST(RtfNesting, TextAndFormatsSurviveAnyDepth)
{
    // Depths cluster around 253 to 256 and also go far beyond.
    for (int depth : {10, 253, 254, 255, 256, 300, 3000, 99990}) {
        SCOPED_TRACE(depth);
        // The \*\htmltag group is ignorable and adds no text; only "bold" sits in a bold group.
        const QByteArray rtf = "{\\rtf1 top " + QByteArray(depth, '{') + "{\\*\\htmltag64 <b>}{\\b bold}after"
            + QByteArray(depth, '}') + " end}";
        const auto doc = read(rtf);
        EXPECT_EQ(doc->toPlainText(), QStringLiteral("top boldafter end"));
        EXPECT_EQ(rtf::plainText(rtf), QStringLiteral("top boldafter end"));
        EXPECT_EQ(formatAt(*doc, QStringLiteral("bold")).fontWeight(), QFont::Bold);
        // Bold must end with its group, however deep, and must not leak into the text that
        // follows.
        EXPECT_NE(formatAt(*doc, QStringLiteral("after")).fontWeight(), QFont::Bold);
        EXPECT_NE(formatAt(*doc, QStringLiteral("end")).fontWeight(), QFont::Bold);
    }
    const auto doc = read(fixture(QStringLiteral("deep_nesting.rtf")));
    EXPECT_EQ(formatAt(*doc, QStringLiteral("bold256")).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(*doc, QStringLiteral("after256")).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(*doc, QStringLiteral("deepest")).fontWeight(), QFont::Bold);
}

// Groups nested past the limit: the group that goes too deep is skipped whole, and the text
// after it is read as if it were not there.
TEST(RtfNesting, GroupDeeperThanTheLimitIsSkippedAndReadingGoesOn)
{
    constexpr int Max = rtf::MaxGroupDepth;
    // Repeats a group opener n times; for example, opens(2, "{a") gives "{a{a".
    const auto opens = [](int n, const char *group = "{") { return QByteArray(group).repeated(n); };
    const auto closes = [](int n) { return QByteArray(n, '}'); };
    const struct {
        const char *name;
        QByteArray rtf;
        QString text;
        bool skipped;
    } cases[] = {
        // The document's group is depth 1: Max - 1 groups inside it reach the limit.
        {"at the limit", "{\\rtf1\\ansi Anfang " + opens(Max - 1) + "x" + closes(Max - 1) + " Ende}",
         QStringLiteral("Anfang x Ende"), false},
        {"one past the limit", "{\\rtf1\\ansi Anfang " + opens(Max) + "x" + closes(Max) + " Ende}",
         QStringLiteral("Anfang  Ende"), true},
        {"far past the limit", "{\\rtf1\\ansi Anfang " + opens(Max + 5000) + "x" + closes(Max + 5000) + " Ende}",
         QStringLiteral("Anfang  Ende"), true},
        {"text at every depth", "{\\rtf1\\ansi Anfang " + opens(Max + 10, "{a") + closes(Max + 10) + " Ende}",
         QStringLiteral("Anfang ") + QString(Max - 1, u'a') + QStringLiteral(" Ende"), true},
        {"two deep groups", "{\\rtf1\\ansi A " + opens(Max) + "x" + closes(Max) + " B " + opens(Max) + "y" + closes(Max) + " C\\par D}",
         QStringLiteral("A  B  C\nD"), true},
        {"deep group never closed", "{\\rtf1\\ansi Anfang " + opens(Max + 5) + "x", QStringLiteral("Anfang "), true},
        {"escaped braces are text", "{\\rtf1\\ansi " + opens(Max + 5, "\\{") + "}", QString(Max + 5, u'{'), false},
        {"many groups side by side", "{\\rtf1\\ansi " + opens(Max + 5, "{}") + "x}", QStringLiteral("x"), false},
        {"braces after the document", "{\\rtf1\\ansi x}" + opens(Max + 5), QStringLiteral("x"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // skipped starts as the opposite of the expected value, so the check shows the call
        // actually set it.
        bool skipped = !c.skipped;
        EXPECT_EQ(rtf::plainText(c.rtf, &skipped), c.text);
        EXPECT_EQ(skipped, c.skipped);
        QTextDocument doc;
        skipped = !c.skipped;
        rtf::readInto(c.rtf, &doc, &skipped);
        EXPECT_EQ(doc.toPlainText(), c.text);
        EXPECT_EQ(skipped, c.skipped);
        // nestsTooDeep must give the same answer as the two readers.
        EXPECT_EQ(rtf::nestsTooDeep(c.rtf), c.skipped);
    }
}

TEST(RtfNesting, FormatsAfterASkippedGroupAreThoseAroundIt)
{
    // The italic group is at depth 2, so the Max bold Courier groups inside it go past the limit
    // and are skipped whole.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}\\f0 Anfang {\\i "
        + QByteArray("{\\b\\f1 ").repeated(rtf::MaxGroupDepth) + "x" + QByteArray(rtf::MaxGroupDepth, '}')
        + " kursiv} Ende}";
    const auto doc = read(rtf);
    // Both spaces stay, one on each side of the skipped group.
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("Anfang  kursiv Ende"));
    for (const char *word : {"kursiv", "Ende"}) {
        SCOPED_TRACE(word);
        const QTextCharFormat f = formatAt(*doc, QString::fromLatin1(word));
        EXPECT_NE(f.fontWeight(), QFont::Bold);
        // Neither bold nor Courier from the skipped groups may carry over, so the font stays
        // Arial.
        EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    }
    EXPECT_TRUE(formatAt(*doc, QStringLiteral("kursiv")).fontItalic());
    EXPECT_FALSE(formatAt(*doc, QStringLiteral("Ende")).fontItalic());
}

// An object's group is kept as read, a group nested too deep inside it included; cut short by
// the end of the input, it is closed as deep as it was open, so that what is written after it
// stays outside it.
TEST(RtfNesting, ObjectKeepsADeepGroupWhole)
{
    constexpr int Max = rtf::MaxGroupDepth;
    // Max groups around x; inside the object group they go past the limit.
    const QByteArray deep = QByteArray(Max, '{') + "x" + QByteArray(Max, '}');
    const struct {
        const char *name;
        QByteArray rtf;
        QByteArray raw; // the object's group as kept
    } cases[] = {
        {"closed", "{\\rtf1\\ansi a{\\object\\objemb " + deep + "}b}", "{\\object\\objemb " + deep + "}"},
        {"cut short", "{\\rtf1\\ansi a{\\object{\\*\\objdata " + QByteArray(Max, '{') + "x",
         "{\\object{\\*\\objdata " + QByteArray(Max, '{') + "x" + QByteArray(Max + 2, '}')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = read(c.rtf);
        QTextCursor at(doc.get());
        // Position 2 is just after the object character, which follows "a", and charFormat reports
        // that character.
        at.setPosition(2);
        ASSERT_EQ(at.charFormat().objectType(), rtf::OpaqueObjectType);
        EXPECT_TRUE(at.charFormat().property(rtf::RawRtfProperty).toByteArray() == c.raw);
        // Text typed after the object is read back after it.
        QTextCursor end(doc.get());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral(" typed"));
        // The object's group must not swallow what comes after it on write.
        EXPECT_TRUE(roundTrip(*doc)->toPlainText().endsWith(QStringLiteral(" typed")));
    }
}

TEST(RtfDestinations, SkippedGroupsLeaveNoTrace)
{
    // These cases hold an empty list tag, RDF, protection and hyphenation destinations, headers
    // and footers, and an unknown ignorable destination that wraps an object. None may leave text
    // or an object.
    const struct {
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1\\ansi{\\*\\listtag0}}", QString()},
        {"{\\rtf1\\ansi\\pard{\\*\\rdf <x/>}{\\*\\protstart}{\\*\\hyphen2 3}\\par}", QString()},
        {"{\\rtf1\\ansi{\\header\\pard head\\par}{\\footer\\pard foot\\par}{\\headerf first}{\\footerl left}}", QString()},
        {"{\\rtf1\\ansi\\pard x\\par{\\*\\quillorynew {\\object\\objemb{\\*\\objdata 01}}}}", QStringLiteral("x")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rtf.constData());
        const auto doc = read(c.rtf);
        EXPECT_EQ(doc->toPlainText(), c.text);
        EXPECT_EQ(rtf::plainText(c.rtf), c.text);
        EXPECT_EQ(rtf::countEmbeddedObjects(doc.get()), 0);
    }
}

// The group of `word` in data, from its "{" to its matching "}".
QByteArray groupOf(const QByteArray &data, const char *word)
{
    const qsizetype a = data.indexOf(word);
    if (a < 0)
        return {};
    int depth = 0;
    for (qsizetype b = a; b < data.size(); ++b) {
        if (data[b] == '\\') {
            ++b;
            continue;
        }
        if (data[b] == '{')
            ++depth;
        else if (data[b] == '}' && --depth == 0)
            return data.mid(a, b - a + 1);
    }
    // Returns an empty result when the word is absent or its group never closes.
    return {};
}

TEST(RtfDestinations, NotesAreTextAndWrittenBackUnchanged)
{
    const QByteArray data = fixture(QStringLiteral("ignorable_destinations.rtf"));
    const auto doc = read(data);
    const QByteArray out = rtf::write(doc.get());
    for (const char *kept : {"{\\footnote", "{\\*\\annotation"}) {
        const QByteArray group = groupOf(data, kept);
        ASSERT_FALSE(group.isEmpty()) << kept;
        EXPECT_TRUE(out.contains(group)) << group.constData() << "\n---\n" << out.constData();
    }
    // These groups are dropped on read, so their words must not come back.
    for (const char *dropped : {"header", "footer", "rdf", "listtag", "protstart", "hyphen2"})
        EXPECT_FALSE(out.contains(dropped)) << dropped << "\n" << out.constData();
    EXPECT_EQ(rtf::plainText(out), doc->toPlainText());

    // Typing after a note keeps the note and the new text.
    QTextCursor c = doc->find(QStringLiteral("[A remark.]"));
    ASSERT_FALSE(c.isNull());
    // Collapsing the selection leaves the cursor at the end of "[A remark.]".
    c.clearSelection();
    c.insertText(QStringLiteral(" typed"));
    const QByteArray typed = rtf::write(doc.get());
    EXPECT_TRUE(typed.contains(groupOf(data, "{\\*\\annotation"))) << typed.constData();
    EXPECT_EQ(rtf::plainText(typed), doc->toPlainText());
    EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral("[A remark.] typed end")));

    // A changed note is written as the text it now shows.
    c = doc->find(QStringLiteral("second"));
    ASSERT_FALSE(c.isNull());
    // Typing over the selected word replaces it, so the footnote is no longer written verbatim but
    // as its current text.
    c.insertText(QStringLiteral("2nd"));
    const QByteArray edited = rtf::write(doc.get());
    EXPECT_FALSE(edited.contains("{\\footnote")) << edited.constData();
    EXPECT_EQ(rtf::plainText(edited), doc->toPlainText());
    EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral("Note[Footnote text 2nd line].")));
}

TEST(RtfTables, NestedTablePropsKeepTheOuterTable)
{
    const auto doc = read(fixture(QStringLiteral("nested_table_props.rtf")));
    const auto tables = tablesOf(*doc);
    // There is one top-level table of 2 by 2; the inner table's rows are flattened into cell (0,
    // 1) as tab-separated lines.
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->rows(), 2);
    EXPECT_EQ(tables[0]->columns(), 2);
    EXPECT_EQ(cellText(tables[0], 0, 0), QStringLiteral("Outer one"));
    EXPECT_EQ(cellText(tables[0], 0, 1), QStringLiteral("Inner A\tInner B\t\nInner C\tInner D\t\nOuter two"));
    EXPECT_EQ(cellText(tables[0], 1, 1), QStringLiteral("Last"));
}

// Tables and what stands between them, as column counts and texts.
QString shape(const QTextDocument &doc)
{
    QString s;
    // The root frame's iterator yields each child frame or block in order, and blocks inside
    // tables are not visited.
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto *t = qobject_cast<QTextTable *>(it.currentFrame()))
            s += QStringLiteral("[%1x%2]").arg(t->rows()).arg(t->columns());
        else if (it.currentBlock().isValid())
            s += u'<' + it.currentBlock().text() + u'>';
    }
    return s;
}

struct ApartCase {
    const char *name;
    // between runs with the cursor at the start of the block after the first table.
    std::function<void(QTextCursor &)> between; // at the start of the block after the first table
    friend void PrintTo(const ApartCase &c, std::ostream *os) { *os << c.name; }
};

class TablesApart : public ::testing::TestWithParam<ApartCase> {};

TEST_P(TablesApart, SurviveWriteAndRead)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("first"));
    QTextTable *t1 = c.insertTable(2, 3);
    t1->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a"));
    // One past the table's last position is the first position of the block that follows it.
    c.setPosition(t1->lastPosition() + 1);
    GetParam().between(c);
    QTextTable *t2 = c.insertTable(1, 2);
    t2->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("b"));
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("last"));

    const QByteArray out = rtf::write(&doc);
    const auto back = read(out);
    // The table sizes and the paragraphs between the tables must match the built document.
    EXPECT_EQ(shape(*back), shape(doc)) << out.constData();
    EXPECT_EQ(back->toPlainText(), doc.toPlainText());
    // Writing the re-read document must give the same bytes again.
    EXPECT_EQ(rtf::write(back.get()), out);
}

// Between the tables there is an empty paragraph, text, two empty paragraphs, or text then an
// empty paragraph, and in every case the two tables must stay separate.
INSTANTIATE_TEST_SUITE_P(Rtf, TablesApart, ::testing::Values(
    ApartCase{"EmptyParagraph", [](QTextCursor &) {}},
    ApartCase{"Text", [](QTextCursor &c) { c.insertText(QStringLiteral("between")); }},
    ApartCase{"TwoEmptyParagraphs", [](QTextCursor &c) { c.insertBlock(); }},
    ApartCase{"TextAndEmptyParagraph", [](QTextCursor &c) { c.insertText(QStringLiteral("between")); c.insertBlock(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RtfTables, HandWrittenTablesStayApart)
{
    const auto doc = read(fixture(QStringLiteral("two_tables.rtf")));
    // The fixture begins and ends its tables with the paragraphs shown, including the empty ones,
    // and no two tables merge.
    EXPECT_EQ(shape(*doc), QStringLiteral("<>[1x2]<>[1x1]<Between>[1x3]<End>"));
    const auto back = roundTrip(*doc);
    EXPECT_EQ(shape(*back), shape(*doc)) << rtf::write(doc.get()).constData();
    EXPECT_EQ(back->toPlainText(), doc->toPlainText());
}

} // namespace
