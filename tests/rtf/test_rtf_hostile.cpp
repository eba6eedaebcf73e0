// Damaged and hostile input: the reader always finishes with a bounded document.
#include "RtfTestSupport.h"

#include <QDir>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace rtftest;

namespace {

// Builds n back-to-back copies of s, so that deep nesting and long runs of rows can be written
// without huge literals.
QByteArray repeat(const char *s, int n) { return QByteArray(s).repeated(n); }

// One hostile case: a label shown by SCOPED_TRACE, the raw input bytes, and the expected plain
// text.
struct Hostile {
    const char *name;
    QByteArray data;
    const char *text; // expected plain text, or nullptr to check only that reading ends
};

// Reads data once into a document and once through rtf::plainText, and requires both paths to give
// the same text. The character count may not exceed 8 * size + 16, so empty input allows at most
// 16. It then writes the document, requires pure 7-bit output and reads that output again. When
// stableText is false, the second read need only finish; its text is not compared.
void checkBounded(const QByteArray &data, const char *expected, bool stableText = true)
{
    const auto doc = read(data);
    const QString text = rtf::plainText(data);
    EXPECT_EQ(text, doc->toPlainText());
    // Content never grows far beyond the input.
    EXPECT_LE(doc->characterCount(), 8 * data.size() + 16);
    if (expected) {
        EXPECT_EQ(text, QString::fromUtf8(expected));
    }
    // And what we write from it reads again.
    const QByteArray out = rtf::write(doc.get());
    // ASSERT_LT stops at the first byte of 0x80 or above, so the writer must escape every
    // non-ASCII character.
    for (char c : out)
        ASSERT_LT(uchar(c), 0x80);
    const auto again = read(out);
    if (stableText) {
        EXPECT_EQ(again->toPlainText(), doc->toPlainText());
    }
}

TEST(RtfHostile, InputsEndCleanly)
{
    // In "uc huge", the expected text keeps qrstuvwxyz: after the euro sign exactly the 16 letters
    // a through p are skipped, despite the count of 2147483647. In "u out of range", x and y fall
    // as fallback characters under the default skip of one, and the oversized code points add
    // nothing. "extra closing braces" drops everything after the group that closes the document.
    const Hostile cases[] = {
        {"empty", QByteArray(), ""},
        {"only start", "{\\rtf", ""},
        {"truncated text", "{\\rtf1 abc", "abc"},
        {"truncated word", "{\\rtf1 abc\\pa", "abc"},
        {"truncated hex", "{\\rtf1 a\\'e", "a"},
        {"extra closing braces", "{\\rtf1 a}}}} b", "a"},
        {"unbalanced deep", "{\\rtf1 x" + repeat("{", 100000), "x"},
        {"deep then text", "{\\rtf1 " + repeat("{", 5000) + "deep" + repeat("}", 5000) + " after}", "deep after"},
        {"bin past end", "{\\rtf1 a\\bin999999999 xyz", "a"},
        {"bin negative", "{\\rtf1 a\\bin-5 b}", "ab"},
        {"uc skip past end", "{\\rtf1\\uc16 \\u8364", "\u20ac"},
        {"uc huge", "{\\rtf1\\uc2147483647 \\u8364 abcdefghijklmnopqrstuvwxyz}", "\u20ac"
                                                                                  "qrstuvwxyz"},
        {"u out of range", "{\\rtf1\\u99999999999 x\\u-99999999999 y}", ""},
        {"huge numbers", "{\\rtf1\\fs999999999999\\li-99999999999\\cf99999999\\f99999999 x}", "x"},
        {"pict truncated", "{\\rtf1 a{\\pict\\pngblip 89504e47", "a\ufffc"},
        {"pict garbage png", "{\\rtf1 a{\\pict\\pngblip\\picw99999999\\pich99999999 0011223344}b}", "a\ufffcb"},
        {"dib huge header", "{\\rtf1{\\pict\\dibitmap0 28000000ffffff7fffffff7f010020000000000000000000}}", "\ufffc"},
        {"wmf loop", "{\\rtf1{\\pict\\wmetafile8 010009000003ffffffff0000ffffffff0000 0300000000000300000000}}", "\ufffc"},
        {"object truncated", "{\\rtf1 a{\\object{\\*\\objdata 0102", "a\ufffc"},
        {"object with bin", "{\\rtf1 a{\\object\\bin3 }}}b}", "a\ufffc"},
        {"field without result", "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"x\"}}b}", "ab"},
        {"field nested", "{\\rtf1{\\field{\\*\\fldinst A}{\\fldrslt{\\field{\\*\\fldinst B}{\\fldrslt x}}}}}", "x"},
        {"cell without table", "{\\rtf1 a\\cell b\\row c}", nullptr},
        {"many rows", "{\\rtf1\\trowd" + repeat("\\cellx1", 80) + repeat("\\intbl\\cell\\row", 20000) + "}", nullptr},
        {"many columns", "{\\rtf1\\intbl" + repeat("x\\cell ", 500) + "\\row}", nullptr},
        {"font table garbage", "{\\rtf1{\\fonttbl{\\f-5\\fcharset999 ;}{\\f1\\cpg99999 X;}}\\f-5 a\\f1\\'e9}", "a\u00e9"},
        {"colour table garbage", "{\\rtf1{\\colortbl;\\red999\\green-4;;}\\cf2\\highlight-1 x}", "x"},
        {"list tables garbage", "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc999}}}{\\*\\listoverridetable{\\listoverride\\ls-1}}\\ls-1\\ilvl99 x\\par}", "x"},
        {"stray star", "{\\rtf1\\*x\\* {\\*}y}", "x y"},
        {"nul bytes", QByteArray("{\\rtf1 a\0b}", 11), "ab"},
        {"dbcs lead at end", "{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0\\'82", nullptr},
    };
    // Cases with nullptr text only have to end, with bounded content and a written form that reads
    // again.
    for (const Hostile &c : cases) {
        SCOPED_TRACE(c.name);
        checkBounded(c.data, c.text);
    }
}

TEST(RtfHostile, RegressionInputs)
{
    // Every file in the regress directory under the test data directory is read as it is.
    const QDir dir(dataDir() + QStringLiteral("/regress"));
    for (const QString &name : dir.entryList(QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Inputs the fuzzer found; it also reads each behind an RTF header.
        const QByteArray data = f.readAll();
        checkBounded(data, nullptr, false);
        // Data that isn't recognised as RTF would otherwise only reach the detection step, so it
        // is also fed in after a minimal header.
        if (!rtf::isRtf(data))
            checkBounded("{\\rtf1\\ansi " + data, nullptr, false);
    }
}

} // namespace
