// Everything the formatting commands produce survives a write and a read.
#include "RtfTestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <functional>
#include <gtest/gtest.h>

using namespace rtftest;

namespace {

// The format of the first character of the first block.
QTextCharFormat firstCharFormat(const QTextDocument &doc)
{
    // The const_cast is needed because QTextCursor takes a non-const document; the cursor is only
    // read. A cursor reports the format of the character before its position, so one step forward
    // gives the first character's format.
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.movePosition(QTextCursor::NextCharacter);
    return c.charFormat();
}

// One character-format case: name becomes the test name, set applies a single property to a
// format, and holds tells whether a format carries it.
struct CharCase {
    const char *name;
    std::function<void(QTextCharFormat &)> set;
    std::function<bool(const QTextCharFormat &)> holds;
};

class CharFormats : public ::testing::TestWithParam<CharCase> {};

// Writes "abc" with the case's format and " plain" with an empty format, then round-trips the
// document. The first character must carry the format, and the last must not.
TEST_P(CharFormats, SurviveWriteAndRead)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    GetParam().set(f);
    c.insertText(QStringLiteral("abc"), f);
    c.insertText(QStringLiteral(" plain"), QTextCharFormat());
    const auto back = roundTrip(doc);
    EXPECT_EQ(back->toPlainText(), QStringLiteral("abc plain"));
    // On failure the RTF written from the original document is printed.
    EXPECT_TRUE(GetParam().holds(firstCharFormat(*back))) << rtf::write(&doc).constData();
    // The plain run after it does not inherit the format.
    QTextCursor end(back.get());
    // At End the cursor reports the format of the last character, which belongs to the " plain"
    // run.
    end.movePosition(QTextCursor::End);
    EXPECT_FALSE(GetParam().holds(end.charFormat()));
}

// The colour and highlight checks first require the brush property to be set, so a run without it
// never counts. The charset case sets a family along with the charset. The link case puts an
// ampersand and double quotes in the href, which must survive the writer's escaping unchanged.
INSTANTIATE_TEST_SUITE_P(Rtf, CharFormats, ::testing::Values(
    CharCase{"font", [](QTextCharFormat &f) { f.setFontFamilies({QStringLiteral("Courier New")}); },
             [](const QTextCharFormat &f) { return f.fontFamilies().toStringList().value(0) == QStringLiteral("Courier New"); }},
    CharCase{"size", [](QTextCharFormat &f) { f.setFontPointSize(13.5); },
             [](const QTextCharFormat &f) { return f.fontPointSize() == 13.5; }},
    CharCase{"bold", [](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); },
             [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; }},
    CharCase{"italic", [](QTextCharFormat &f) { f.setFontItalic(true); },
             [](const QTextCharFormat &f) { return f.fontItalic(); }},
    CharCase{"underline", [](QTextCharFormat &f) { f.setFontUnderline(true); },
             [](const QTextCharFormat &f) { return f.underlineStyle() == QTextCharFormat::SingleUnderline; }},
    CharCase{"wave", [](QTextCharFormat &f) { f.setUnderlineStyle(QTextCharFormat::WaveUnderline); },
             [](const QTextCharFormat &f) { return f.underlineStyle() == QTextCharFormat::WaveUnderline; }},
    CharCase{"strike", [](QTextCharFormat &f) { f.setFontStrikeOut(true); },
             [](const QTextCharFormat &f) { return f.fontStrikeOut(); }},
    CharCase{"colour", [](QTextCharFormat &f) { f.setForeground(QColor(0x12, 0x34, 0x56)); },
             [](const QTextCharFormat &f) { return f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().color() == QColor(0x12, 0x34, 0x56); }},
    CharCase{"highlight", [](QTextCharFormat &f) { f.setBackground(QColor(0xFF, 0xE0, 0xE0)); },
             [](const QTextCharFormat &f) { return f.hasProperty(QTextFormat::BackgroundBrush) && f.background().color() == QColor(0xFF, 0xE0, 0xE0); }},
    CharCase{"protected", [](QTextCharFormat &f) { f.setProperty(rtf::ProtectedProperty, true); },
             [](const QTextCharFormat &f) { return f.boolProperty(rtf::ProtectedProperty); }},
    CharCase{"charset", [](QTextCharFormat &f) { f.setFontFamilies({QStringLiteral("Arial CE")}); f.setProperty(rtf::FontCharsetProperty, 238); },
             [](const QTextCharFormat &f) { return f.intProperty(rtf::FontCharsetProperty) == 238; }},
    CharCase{"superscript", [](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); },
             [](const QTextCharFormat &f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
    CharCase{"link", [](QTextCharFormat &f) { f.setAnchor(true); f.setAnchorHref(QStringLiteral("https://example.org/x?a=1&b=\"2\"")); },
             [](const QTextCharFormat &f) { return f.isAnchor() && f.anchorHref() == QStringLiteral("https://example.org/x?a=1&b=\"2\""); }}),
    [](const auto &info) { return std::string(info.param.name); });

// One paragraph-format case: set works through a cursor standing in the second paragraph, and
// holds tests a block read back.
struct ParaCase {
    const char *name;
    std::function<void(QTextCursor &)> set; // applied to the second of three paragraphs
    std::function<bool(const QTextBlock &)> holds;
};

class ParagraphFormats : public ::testing::TestWithParam<ParaCase> {};

// Three paragraphs are created and the format is applied to the second only. The third must not
// carry it after the round trip, so a format that leaks into the next paragraph fails.
TEST_P(ParagraphFormats, SurviveWriteAndRead)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("one"));
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("two"));
    GetParam().set(c);
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("three"));
    // If the third paragraph was put in the list created for the second, it is taken out so that
    // only the second is a list item.
    if (c.currentList())
        c.currentList()->remove(c.block());
    const auto back = roundTrip(doc);
    // Exactly three blocks must come back; a lost or added paragraph would shift the blocks being
    // checked.
    ASSERT_EQ(back->blockCount(), 3) << rtf::write(&doc).constData();
    EXPECT_TRUE(GetParam().holds(back->findBlockByNumber(1))) << rtf::write(&doc).constData();
    EXPECT_FALSE(GetParam().holds(back->findBlockByNumber(2))) << rtf::write(back.get()).constData();
}

// Builds a block format by applying f to a default one, so each case can state its format inline.
QTextBlockFormat with(const std::function<void(QTextBlockFormat &)> &f)
{
    QTextBlockFormat b;
    f(b);
    return b;
}

// Alignment is tested with & so that extra alignment flags read back don't fail the case. The
// indent case compares margins after scaling by 15 and rounding: 48 gives 720, 12.4 gives 186 and
// -24 gives -360. A value that comes back slightly off therefore still matches. Line heights must
// come back with both the same type and the same value.
INSTANTIATE_TEST_SUITE_P(Rtf, ParagraphFormats, ::testing::Values(
    ParaCase{"centre", [](QTextCursor &c) { c.setBlockFormat(with([](auto &b) { b.setAlignment(Qt::AlignHCenter); })); },
             [](const QTextBlock &b) { return b.blockFormat().alignment() & Qt::AlignHCenter; }},
    ParaCase{"right", [](QTextCursor &c) { c.setBlockFormat(with([](auto &b) { b.setAlignment(Qt::AlignRight); })); },
             [](const QTextBlock &b) { return b.blockFormat().alignment() & Qt::AlignRight; }},
    ParaCase{"justified", [](QTextCursor &c) { c.setBlockFormat(with([](auto &b) { b.setAlignment(Qt::AlignJustify); })); },
             [](const QTextBlock &b) { return b.blockFormat().alignment() & Qt::AlignJustify; }},
    ParaCase{"indents", [](QTextCursor &c) { c.setBlockFormat(with([](auto &b) { b.setLeftMargin(48); b.setRightMargin(12.4); b.setTextIndent(-24); })); },
             [](const QTextBlock &b) { const auto f = b.blockFormat(); return qRound(f.leftMargin() * 15) == 720 && qRound(f.rightMargin() * 15) == 186 && qRound(f.textIndent() * 15) == -360; }},
    ParaCase{"one and a half", [](QTextCursor &c) { c.setBlockFormat(with([](auto &b) { b.setLineHeight(150, QTextBlockFormat::ProportionalHeight); })); },
             [](const QTextBlock &b) { return b.blockFormat().lineHeightType() == QTextBlockFormat::ProportionalHeight && b.blockFormat().lineHeight() == 150; }},
    ParaCase{"exactly", [](QTextCursor &c) { c.setBlockFormat(with([](auto &b) { b.setLineHeight(20, QTextBlockFormat::FixedHeight); })); },
             [](const QTextBlock &b) { return b.blockFormat().lineHeightType() == QTextBlockFormat::FixedHeight && b.blockFormat().lineHeight() == 20; }},
    ParaCase{"at least", [](QTextCursor &c) { c.setBlockFormat(with([](auto &b) { b.setLineHeight(16, QTextBlockFormat::MinimumHeight); })); },
             [](const QTextBlock &b) { return b.blockFormat().lineHeightType() == QTextBlockFormat::MinimumHeight && b.blockFormat().lineHeight() == 16; }},
    ParaCase{"bullet", [](QTextCursor &c) { c.createList(QTextListFormat::ListDisc); },
             [](const QTextBlock &b) { return b.textList() && b.textList()->format().style() == QTextListFormat::ListDisc; }},
    ParaCase{"numbered", [](QTextCursor &c) { c.createList(QTextListFormat::ListDecimal); },
             [](const QTextBlock &b) { return b.textList() && b.textList()->format().style() == QTextListFormat::ListDecimal; }}),
    [](const auto &info) {
        // gtest names allow only letters, digits and underscores, so "one and a half" becomes
        // "one_and_a_half".
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

class Texts : public ::testing::TestWithParam<QString> {};

// Sets plain text and checks the writer's output. Every byte must be below 0x80, the exact header
// must come first and the output must end in "}\r\n". Both the full read and rtf::plainText must
// give the text back.
TEST_P(Texts, SurviveAsSevenBitRtf)
{
    QTextDocument doc;
    doc.setPlainText(GetParam());
    const QByteArray out = rtf::write(&doc);
    for (char ch : out)
        ASSERT_LT(uchar(ch), 0x80) << out.constData();
    EXPECT_TRUE(out.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl")) << out.constData();
    EXPECT_TRUE(out.endsWith("}\r\n"));
    EXPECT_EQ(roundTrip(doc)->toPlainText(), doc.toPlainText()) << out.constData();
    EXPECT_EQ(rtf::plainText(out), doc.toPlainText());
}

// The texts cover an empty text, trailing and lone newlines, RTF's special characters, digits
// after a tab and other non-Latin and special characters. One text stands outside the Basic
// Multilingual Plane. Others look like a control word ("-5 \\par") or consist of indented lines
// starting with '<'.
INSTANTIATE_TEST_SUITE_P(Rtf, Texts, ::testing::Values(
    QString(), QStringLiteral("plain"), QStringLiteral("two\nlines\n"), QStringLiteral("\n\n"),
    QStringLiteral("braces {x} and \\back\\slash\\"), QStringLiteral("tab\tand 123 digits"),
    QStringLiteral("caf\u00e9 \u20ac \u2013 \u201cq\u201d"), QStringLiteral("\u0160e\u0161\u010d\u00ed \u041f\u0440\u0438 \u65e5\u672c"),
    QString::fromUtf8("emoji \xF0\x9F\x98\x80 end"), QStringLiteral("nbsp\u00a0soft\u00adhyphen\u2011"),
    QStringLiteral("line\u2028break"), QStringLiteral("-5 \\par not a word"),
    QStringLiteral("                </FieldContent>\n    <Page id = \"1\" >")));

// The input has lines whose first non-blank character is '<'. The written RTF must not contain any
// line that starts with '<' once leading whitespace is trimmed, and the text must still come back
// unchanged.
TEST(RtfWriter, NoLineLooksLikeACategoryTag)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("                </FieldContent>\n<QuilloryPageCopyToClipboard>\n  <x"));
    const QByteArray out = rtf::write(&doc);
    for (const QByteArray &line : out.split('\n'))
        EXPECT_FALSE(line.trimmed().startsWith('<')) << line.constData();
    EXPECT_EQ(roundTrip(doc)->toPlainText(), doc.toPlainText());
}

// A 2x3 table sits between text before and after it, with only two cells filled. Besides the text
// and table shape, writing the read-back document must give byte for byte the RTF written from the
// original.
TEST(RtfWriter, TableSurvives)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("before"));
    QTextTable *t = c.insertTable(2, 3);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a"));
    t->cellAt(1, 2).firstCursorPosition().insertText(QStringLiteral("f"));
    QTextCursor after(&doc);
    after.movePosition(QTextCursor::End);
    after.insertText(QStringLiteral("after"));
    const auto back = roundTrip(doc);
    EXPECT_EQ(back->toPlainText(), doc.toPlainText());
    QTextTable *bt = nullptr;
    // bt ends as the cast of the last child frame, so the check needs the table to be the last
    // frame child of the root frame.
    for (QTextFrame *f : back->rootFrame()->childFrames())
        bt = qobject_cast<QTextTable *>(f);
    ASSERT_TRUE(bt);
    EXPECT_EQ(bt->rows(), 2);
    EXPECT_EQ(bt->columns(), 3);
    EXPECT_EQ(rtf::write(back.get()), rtf::write(&doc));
}

// The image exists only as a document resource under "mem:red" and has no encoded source bytes.
// The writer must encode it as PNG. Reading back must give exactly one embedded object whose
// resource image has the same size and a red pixel.
TEST(RtfWriter, PictureWithoutSourceBytesIsWrittenAsPng)
{
    QTextDocument doc;
    QImage img(5, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:red")), img);
    QTextCursor c(&doc);
    QTextImageFormat f;
    f.setName(QStringLiteral("mem:red"));
    c.insertImage(f);
    const QByteArray out = rtf::write(&doc);
    EXPECT_TRUE(out.contains("\\pngblip")) << out.constData();
    const auto back = read(out);
    EXPECT_EQ(rtf::countEmbeddedObjects(back.get()), 1);
    QTextCursor bc(back.get());
    // After one step the cursor stands behind the object replacement character, so charFormat is
    // the image's format and its name is the resource URL.
    bc.movePosition(QTextCursor::NextCharacter);
    const QTextImageFormat bf = bc.charFormat().toImageFormat();
    const QImage backImg = back->resource(QTextDocument::ImageResource, QUrl(bf.name())).value<QImage>();
    EXPECT_EQ(backImg.size(), img.size());
    EXPECT_EQ(backImg.pixelColor(2, 2), QColor(Qt::red));
}

// A 20 pt run is followed by two empty paragraphs. All three blocks must come back, and the last,
// empty block must still carry the 20 pt character format.
TEST(RtfWriter, EmptyParagraphsAndFormatsAtTheEndSurvive)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat big;
    big.setFontPointSize(20);
    c.insertText(QStringLiteral("x"), big);
    c.insertBlock();
    c.insertBlock();
    const auto back = roundTrip(doc);
    EXPECT_EQ(back->blockCount(), 3);
    EXPECT_EQ(back->lastBlock().charFormat().fontPointSize(), 20);
}

} // namespace

// The input is read twice: once as RTF with 3000 paragraphs and once as 3000 lines of plain text.
// With a text width set, reading lays out the first block but not the last. Asking for
// documentSize then lays out the rest, giving more than 10 units of height per paragraph.
TEST(RtfReader, LongTextIsLaidOutFromTheTopAsItIsShown)
{
    // A document shown at some width: reading lays out the beginning, not the whole text,
    // and the rest follows when it is asked for.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 ";
    for (int i = 0; i < 3000; ++i)
        rtf += "line " + QByteArray::number(i) + " with \\b some\\b0  words\\par\r\n";
    rtf += "}";
    for (const QByteArray &data : {rtf, QByteArray("plain text line\r\n").repeated(3000)}) {
        QTextDocument doc;
        doc.setTextWidth(200);
        // documentLayout creates a default layout when there is none, so a layout exists before
        // reading starts.
        ASSERT_NE(doc.documentLayout(), nullptr);
        rtf::readInto(data, &doc);
        ASSERT_GE(doc.blockCount(), 3000);
        QTextBlock last = doc.lastBlock();
        // A final \par or line end leaves an empty last block, so the last block with text is the
        // one before it.
        if (last.text().isEmpty())
            last = last.previous();
        EXPECT_TRUE(last.text().startsWith(data.startsWith("{") ? u"line 2999" : u"plain"));
        EXPECT_GT(doc.firstBlock().layout()->lineCount(), 0);
        // This check must come before the documentSize call, since that call lays out the whole
        // document.
        EXPECT_EQ(last.layout()->lineCount(), 0) << "the end is laid out when needed";
        EXPECT_GT(doc.documentLayout()->documentSize().height(), 3000 * 10);
        EXPECT_GT(last.layout()->lineCount(), 0);
    }
}

// 20000 paragraphs are read into a document that is destroyed before its remaining layout has run.
// A second document is read twice, with one event-loop pass in between, so the second read lands
// while the first is still being laid out. Laying out must still finish, and the last size the
// layout reports must be the full size.
TEST(RtfReader, RestOfALongTextIsLaidOutFromTheEventLoop)
{
    // What is not laid out at once follows from the event loop, also for a document read
    // again meanwhile, and the layout then reports the document's full size.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 ";
    for (int i = 0; i < 20000; ++i)
        rtf += "line " + QByteArray::number(i) + " with \\i some\\i0  words\\par\r\n";
    rtf += "}";
    auto gone = std::make_unique<QTextDocument>();
    gone->setTextWidth(200);
    rtf::readInto(rtf, gone.get());
    QTextDocument doc;
    doc.setTextWidth(200);
    QSizeF reported;
    // Connected before reading, so every size the layout reports while it works is recorded and
    // the last one is kept.
    QObject::connect(doc.documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                     [&reported](const QSizeF &size) { reported = size; });
    rtf::readInto(rtf, &doc);
    QCoreApplication::processEvents();
    rtf::readInto(rtf, &doc); // read anew while it is being laid out
    gone.reset();             // a document that goes away meanwhile is let go
    const QTextBlock last = doc.lastBlock();
    ASSERT_TRUE(last.text().startsWith(u"line 19999"));
    // Right after the second read the end is not yet laid out; it must be laid out from the event
    // loop.
    ASSERT_EQ(last.layout()->lineCount(), 0);
    // The cap of a million passes keeps the test from hanging if layout never finishes; the EXPECT
    // below then fails instead.
    for (int i = 0; i < 1000000 && last.layout()->lineCount() == 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_GT(last.layout()->lineCount(), 0);
    // The document's full height is over 200000, so the loop runs until a size of that order has
    // been reported.
    for (int i = 0; i < 1000000 && !(reported.height() > 20000 * 10); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(reported, doc.documentLayout()->documentSize());
    EXPECT_GT(reported.height(), 20000 * 10);
}
