/*
 * Exercises the tag-line readers. The get…Value functions take a line of the form <a> = "value"
 * </a> and return its value or the given default. TaggedLines cuts raw bytes into lines and lets
 * them be searched and blanked out. loadTaggedBytes keeps only the lines that follow a root tag
 * line.
 */
#include "storage/TagReader.h"

#include <QList>
#include <gtest/gtest.h>

using namespace storage;

namespace {

TEST(TagReader, StringValues)
{
    const QString longValue(300, u'x');
    // The cases show where a value ends: at the first quote after the opening one ("cut"). Empty
    // quotes and a missing closing quote both give an empty string, and only a line with no quoted
    // value at all falls back to "DEF".
    struct Case {
        QString line;
        QString expected;
    } cases[] = {
        {QStringLiteral("    <a> = \"hello\" </a>"), QStringLiteral("hello")},
        {QStringLiteral("<a> = \"\" </a>"), QString()},
        {QStringLiteral("<a> = \"cut\" <here\" </a>"), QStringLiteral("cut")},
        {QStringLiteral("<a> no value </a>"), QStringLiteral("DEF")},
        {QStringLiteral("<a> = \"unterminated"), QString()},
        // Long values are read whole.
        {QStringLiteral("<a> = \"") + longValue + QStringLiteral("\" </a>"), longValue},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getStringValue(c.line, QStringLiteral("DEF")), c.expected) << qPrintable(c.line);
}

TEST(TagReader, BooleanAndIntegerValues)
{
    EXPECT_TRUE(getBooleanValue(u"<a> = \"TRUE\" </a>", false));
    EXPECT_FALSE(getBooleanValue(u"<a> = \"FALSE\" </a>", true));
    EXPECT_TRUE(getBooleanValue(u"<a> = \"false\" </a>", true)); // only upper case counts
    EXPECT_FALSE(getBooleanValue(u"<a> x </a>", false));

    // With default -7 and range 0 to 10000, values out of range are clamped: -5 gives 0 and 20000
    // gives 10000. Text that is not a whole number, an empty or missing value, and 99999999999,
    // which does not fit an int, give the default instead.
    struct Case {
        const char16_t *line;
        int expected;
    } cases[] = {
        {u"<a> = \"42\" </a>", 42},     {u"<a> = \"-5\" </a>", 0},    {u"<a> = \"20000\" </a>", 10000},
        {u"<a> = \"4x\" </a>", -7},     {u"<a> = \"\" </a>", -7},     {u"<a> no value", -7},
        {u"<a> = \"99999999999\" </a>", -7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getIntegerValue(QStringView(c.line), -7, 0, 10000), c.expected);
}

TEST(TagReader, LinesAndSearch)
{
    // One line end of each kind (CR LF, LF, a lone CR) plus an unterminated last line give four
    // lines.
    TaggedLines lines(QByteArray("a\r\nB-Line\nc\rlast"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.line(1), QByteArrayView("B-Line"));
    EXPECT_EQ(lines.line(3), QByteArrayView("last"));
    EXPECT_EQ(findLineIndex(lines, "b-line"), 1);  // whole line, any case
    EXPECT_EQ(findLineIndex(lines, "Line"), 1);    // else contained, case-sensitive
    EXPECT_EQ(findLineIndex(lines, "line"), -1);
    // markUsed overwrites the line with XXX, so later searches can no longer match it.
    lines.markUsed(1);
    EXPECT_EQ(lines.line(1), QByteArrayView("XXX"));
    EXPECT_EQ(findExactLine(lines, "b-line"), -1);

    // A line end at the very end adds no empty line after it.
    EXPECT_EQ(TaggedLines(QByteArray("x\r\n")).size(), 1);
    EXPECT_EQ(TaggedLines(QByteArray("\xEF\xBB\xBFx\r\ny")).encoding(), TextEncoding::Utf8);
    EXPECT_EQ(TaggedLines(QByteArray("\xEF\xBB\xBFx\r\ny")).line(0), QByteArrayView("x"));
}

// CR LF, LF and a lone CR each end a line; a last line needs no line end.
TEST(TagReader, LineEnds)
{
    struct Case {
        QByteArray bytes;
        QList<QByteArray> lines;
        QList<bool> crLf;
    } cases[] = {
        {"", {}, {}},
        {"x", {"x"}, {false}},
        {"x\r", {"x"}, {false}},
        {"x\r\n", {"x"}, {true}},
        {"\r\r\n\n", {"", "", ""}, {false, true, false}},
        {"a\rb\r\rc\n\rd", {"a", "b", "", "c", "", "d"}, {false, false, false, false, false, false}},
        {"\n\r\n\r", {"", "", ""}, {false, true, false}},
        {QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0\r\0", 12), {"a", "b"}, {true, false}},
    };
    // In "\r\r\n\n" the first CR ends an empty line on its own, CR LF ends the second and LF the
    // third, hence crLf false, true, false. The last case needs its explicit length 12 because the
    // bytes hold zeros, and its two-byte characters still give the lines a and b.
    for (const Case &c : cases) {
        const TaggedLines lines(c.bytes);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.bytes.toHex().toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines.line(i), c.lines[i]) << c.bytes.toHex().toStdString() << " line " << i;
            EXPECT_EQ(lines.endsWithCrLf(i), c.crLf[i]) << c.bytes.toHex().toStdString() << " line " << i;
        }
    }
}

TEST(TagReader, RootLines)
{
    const auto state = [](const char *text) { return loadTaggedBytes(QByteArray(text), u"Root").state; };
    EXPECT_EQ(state("h\n<Root>\nx\n</Root>\n"), RESULT_LOADSAVEOKAY);
    // The root line has to come before its closing line: a closing line first, or none at all, is
    // an index error, and nothing between them is an empty-file error.
    EXPECT_EQ(state("h\n</Root>\nx\n<Root>\n"), RESULT_ERRORINDEX);
    EXPECT_EQ(state("h\n<Root>\nx\ny\n"), RESULT_ERRORINDEX);
    EXPECT_EQ(state("<Root>\n</Root>\n"), RESULT_ERROREMPTY);
    const TaggedFile f = loadTaggedBytes(QByteArray("h\n<Root>\nx\n</Root>\n"), u"Root");
    EXPECT_EQ(f.lines.line(0), QByteArrayView("x")); // lines up to the root line are dropped
}

} // namespace
