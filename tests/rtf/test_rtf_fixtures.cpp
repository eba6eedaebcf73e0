// Hand-written RichEdit-style files, and what the reader makes of them.
#include "RtfTestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace rtftest;

namespace {

// Gives every .rtf file directly in the data directory, sorted by name, so the first test's loop
// covers each fixture.
QStringList fixtureNames()
{
    return QDir(dataDir()).entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
}

// Gives the format of the first character of the first match, or a default format if the text is
// absent. The cursor moves to just after that character because QTextCursor::charFormat reports
// the character before the position.
QTextCharFormat formatAt(QTextDocument &doc, const QString &text)
{
    QTextCursor c = doc.find(text);
    if (c.isNull())
        return {};
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

TEST(RtfFixtures, PlainTextAgreesWithTheDocumentAndWritingIsStable)
{
    const QStringList names = fixtureNames();
    // An empty list means no fixtures were found, and the message prints the directory that was
    // searched.
    ASSERT_FALSE(names.isEmpty()) << qPrintable(dataDir());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray data = fixture(name);
        const auto doc = read(data);
        // The text-only extraction of the raw bytes must match the text of a full read.
        EXPECT_EQ(rtf::plainText(data), doc->toPlainText());
        // Our own output reads back to the same output.
        const QByteArray once = rtf::write(doc.get());
        const auto again = read(once);
        EXPECT_EQ(again->toPlainText(), doc->toPlainText());
        // Output written from the re-read document must equal the first output byte for byte, so
        // after one pass, writing no longer changes anything.
        EXPECT_EQ(rtf::write(again.get()), once);
        EXPECT_EQ(rtf::countEmbeddedObjects(again.get()), rtf::countEmbeddedObjects(doc.get()));
    }
}

TEST(RtfFixtures, CodePagesAndUnicode)
{
    const auto doc = read(fixture(QStringLiteral("codepages.rtf")));
    // Each paragraph of the fixture is one line, and the first seven are checked by index.
    const QStringList lines = doc->toPlainText().split(u'\n');
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln \u2013 \u20ac 5"));
    EXPECT_EQ(lines[1], QStringLiteral("\u0160e\u0161\u010d\u00ed \u0105\u0119"));
    EXPECT_EQ(lines[2], QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442"));
    EXPECT_EQ(lines[3], QStringLiteral("\u65e5\u672c\u8a9e"));
    // \u with one replacement character, a negative value, and \uc2.
    EXPECT_EQ(lines[4], QStringLiteral("\u20ac\uf0b7\u041f\u0440\u4e2d\u65e5"));
    EXPECT_EQ(lines[5], QStringLiteral("\u2014\u2013\u2022\u2018\u2019\u201c\u201d \tx"));
    EXPECT_EQ(lines[6], QStringLiteral("y"));
    // The font table's family name is decoded as well, not only the body text.
    EXPECT_EQ(formatAt(*doc, QStringLiteral("\u65e5\u672c")).fontFamilies().toStringList().value(0),
              QStringLiteral("\uff2d\uff33 \u660e\u671d"));
}

TEST(RtfFixtures, BulletsInBothListStyles)
{
    // Both fixtures hold the same two lists, one with old-style paragraph numbering and one with
    // the list table; only their words differ.
    for (const char *name : {"bullets_pn.rtf", "bullets_list.rtf"}) {
        SCOPED_TRACE(name);
        const auto doc = read(fixture(QLatin1String(name)));
        // Returns the first block whose whole text equals the argument, or an invalid block if
        // none does.
        auto block = [&](const QString &text) {
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
                if (b.text() == text)
                    return b;
            return QTextBlock();
        };
        // name[8] is the character after "bullets_": 'p' for bullets_pn.rtf and 'l' for
        // bullets_list.rtf, and it picks that fixture's words.
        const QTextBlock milk = block(QString::fromLatin1(name[8] == 'p' ? "milk" : "apple"));
        const QTextBlock bread = block(QString::fromLatin1(name[8] == 'p' ? "bread" : "pear"));
        const QTextBlock first = block(QString::fromLatin1(name[8] == 'p' ? "first" : "one"));
        const QTextBlock second = block(QString::fromLatin1(name[8] == 'p' ? "second" : "two"));
        ASSERT_TRUE(milk.isValid() && bread.isValid() && first.isValid() && second.isValid());
        ASSERT_TRUE(milk.textList());
        // Items of one list share a single QTextList, so comparing the pointers shows they were
        // not split into two lists.
        EXPECT_EQ(milk.textList(), bread.textList());
        EXPECT_EQ(milk.textList()->format().style(), QTextListFormat::ListDisc);
        ASSERT_TRUE(first.textList());
        EXPECT_EQ(first.textList(), second.textList());
        EXPECT_EQ(first.textList()->format().style(), QTextListFormat::ListDecimal);
        // The paragraphs before and after the lists must not become list items.
        EXPECT_FALSE(doc->lastBlock().textList());
        EXPECT_FALSE(doc->firstBlock().textList());
        // The list text (\pntext, \listtext) is not part of the text.
        EXPECT_FALSE(doc->toPlainText().contains(QStringLiteral("1.")));
        // Neither the number nor the bullet character from the list-text groups may appear in the
        // text.
        EXPECT_FALSE(doc->toPlainText().contains(QChar(0xB7)));
        const auto back = roundTrip(*doc);
        EXPECT_EQ(back->toPlainText(), doc->toPlainText());
        // The marker hangs left of the text: every line of an item starts at its left
        // indent, which leaves the marker room inside the field.
        doc->setTextWidth(400);
        // Setting a width and asking for the size forces a layout, so each block's QTextLayout has
        // lines to inspect.
        doc->documentLayout()->documentSize();
        for (const QTextBlock &item : {milk, first}) {
            ASSERT_GT(item.layout()->lineCount(), 0);
            // The first line must start at the left margin, within half a unit, and the margin
            // must be at least 13 so the marker has room.
            EXPECT_NEAR(item.layout()->lineAt(0).x(), item.blockFormat().leftMargin(), 0.5);
            EXPECT_GE(item.blockFormat().leftMargin(), 13.0);
        }
    }
    // A fresh read of the pn fixture, written out, must use the old-style paragraph numbering
    // groups again.
    const QByteArray out = rtf::write(read(fixture(QStringLiteral("bullets_pn.rtf"))).get());
    EXPECT_TRUE(out.contains("{\\pntext\\f")) << out.constData();
    EXPECT_TRUE(out.contains("{\\*\\pn\\pnlvlblt")) << out.constData();
    // The hanging indent goes back out as it came in.
    EXPECT_TRUE(out.contains("\\fi-200\\li200")) << out.constData();
    EXPECT_TRUE(out.contains("\\fi-360\\li360")) << out.constData();
}

TEST(RtfFixtures, TableIsKeptAsTable)
{
    const auto doc = read(fixture(QStringLiteral("table.rtf")));
    QTextTable *table = nullptr;
    // table ends up as the last child frame, cast to a table, so it stays null if a non-table
    // frame comes last.
    for (QTextFrame *f : doc->rootFrame()->childFrames())
        table = qobject_cast<QTextTable *>(f);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    QTextCursor c = table->cellAt(1, 1).firstCursorPosition();
    c.setPosition(table->cellAt(1, 1).lastPosition(), QTextCursor::KeepAnchor);
    // U+2029 is the separator QTextCursor::selectedText puts between blocks, so the cell holds two
    // paragraphs.
    EXPECT_EQ(c.selectedText(), QStringLiteral("blue\u2029and green"));
    EXPECT_TRUE(formatAt(*doc, QStringLiteral("Colour")).fontWeight() == QFont::Bold);
    EXPECT_EQ(doc->firstBlock().text(), QStringLiteral("Before"));
    EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("After"));
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    // The second column's raw width, times 15 and rounded, must be 3000, which means a raw value
    // of 200.
    EXPECT_EQ(qRound(widths[1].rawValue() * 15), 3000);
}

TEST(RtfFixtures, PngPictureIsByteStable)
{
    const QByteArray data = fixture(QStringLiteral("png_picture.rtf"));
    const auto doc = read(data);
    EXPECT_EQ(rtf::countEmbeddedObjects(doc.get()), 1);
    // The picture takes up one object-replacement character between the two words.
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("before \ufffcafter"));
    const QTextCharFormat f = formatAt(*doc, QStringLiteral("\ufffc"));
    ASSERT_TRUE(f.isImageFormat());
    const QTextImageFormat img = f.toImageFormat();
    // 60 divided by 15 gives this width of 4, and 45 divided by 15 gives the height of 3 on the
    // next line.
    EXPECT_EQ(img.width(), 4.0);  // \picwgoal60
    EXPECT_EQ(img.height(), 3.0); // \pichgoal45
    // The image is stored as a document resource under the format's name and decodes to 4 by 3
    // pixels.
    const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
    EXPECT_EQ(image.size(), QSize(4, 3));
    // The hex data of the picture comes back unchanged.
    auto hexOf = [](const QByteArray &rtf) {
        // The slice runs from the first occurrence of this hex run to the next closing brace, with
        // CR LF breaks removed, so a different line wrapping of the hex still compares equal.
        const qsizetype at = rtf.indexOf("89504e47");
        QByteArray hex = rtf.mid(at, rtf.indexOf('}', at) - at);
        hex.replace("\r\n", "");
        return hex;
    };
    const QByteArray out = rtf::write(doc.get());
    EXPECT_EQ(hexOf(out), hexOf(data));
    // The size words come back in this order: pixel size first, then the goal sizes.
    EXPECT_TRUE(out.contains("\\pngblip\\picw4\\pich3\\picwgoal60\\pichgoal45")) << out.constData();
}

TEST(RtfFixtures, OleObjectAndFootnoteSurviveByteForByte)
{
    const QByteArray data = fixture(QStringLiteral("ole_object.rtf"));
    const auto doc = read(data);
    // The footnote is text; the unknown ignorable destination is skipped.
    EXPECT_EQ(rtf::countEmbeddedObjects(doc.get()), 1);
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("See \ufffc here.\nLink: example and note[A footnote.].\nTail."));
    const QByteArray out = rtf::write(doc.get());
    // The unknown destination's control word must not reach the output.
    EXPECT_FALSE(out.contains("quilloryunknown")) << out.constData();
    for (const char *group : {"{\\object\\objemb", "{\\footnote"}) {
        const qsizetype a = data.indexOf(group);
        ASSERT_GE(a, 0);
        // The group up to its closing brace.
        qsizetype depth = 0, b = a;
        for (; b < data.size(); ++b) {
            if (data[b] == '{' && data[b - 1] != '\\')
                ++depth;
            if (data[b] == '}' && data[b - 1] != '\\' && --depth == 0)
                break;
        }
        const QByteArray raw = data.mid(a, b - a + 1);
        // The object and the footnote must each appear verbatim in the output.
        EXPECT_TRUE(out.contains(raw)) << raw.constData() << "\n---\n" << out.constData();
    }
    const QTextCharFormat obj = formatAt(*doc, QStringLiteral("\ufffc"));
    EXPECT_EQ(obj.objectType(), rtf::OpaqueObjectType);
    // The object keeps a label property alongside its opaque object type.
    EXPECT_EQ(obj.stringProperty(rtf::ObjectLabelProperty), QStringLiteral("Object: Package"));
    const QTextCharFormat link = formatAt(*doc, QStringLiteral("example"));
    EXPECT_TRUE(link.isAnchor());
    // The field's instruction becomes the anchor's href, and its result shows underlined in pure
    // blue.
    EXPECT_EQ(link.anchorHref(), QStringLiteral("https://example.org/a?b=1"));
    EXPECT_EQ(link.underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_EQ(link.foreground().color(), QColor(0, 0, 255));
    // Writing turns the anchor back into a HYPERLINK field with the href in quotes.
    EXPECT_TRUE(out.contains("{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a?b=1\"}}{\\fldrslt{")) << out.constData();
}

TEST(RtfReader, PlainTextInput)
{
    // Input that is not RTF is read as plain text: CR LF and a lone CR become newlines, UTF-8 is
    // recognised, a BOM is dropped, a lone non-UTF-8 high byte is read in a single-byte code page,
    // and a NUL byte is dropped. Leading whitespace before {\rtf1 still counts as RTF, but {\rt
    // does not.
    struct Case {
        QByteArray in;
        QString text;
    } cases[] = {
        {QByteArray("caf\xe9\r\nline2\rline3\n"), QStringLiteral("caf\u00e9\nline2\nline3\n")},
        {QByteArray("caf\xc3\xa9 \xe2\x82\xac"), QStringLiteral("caf\u00e9 \u20ac")},
        {QByteArray("\xef\xbb\xbfutf8"), QStringLiteral("utf8")},
        {QByteArray("\x80 x\0y", 5), QStringLiteral("\u20ac xy")},
        {QByteArray("  {\\rtf1 x}"), QStringLiteral("x")},
        {QByteArray("{\\rt not rtf"), QStringLiteral("{\\rt not rtf")},
    };
    for (const Case &c : cases) {
        // The document reader and the text-only extractor must give the same result for each case.
        EXPECT_EQ(read(c.in)->toPlainText(), c.text) << c.in.constData();
        EXPECT_EQ(rtf::plainText(c.in), c.text) << c.in.constData();
    }
    // Only whitespace, CR LF included, may come before the opening brace.
    EXPECT_TRUE(rtf::isRtf("\r\n {\\rtf1}"));
    EXPECT_FALSE(rtf::isRtf("x{\\rtf1}"));
}

TEST(RtfReader, ReplacesContentAndClearsUndo)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("old"));
    ASSERT_TRUE(doc.isUndoAvailable());
    // Reading replaces the old content and leaves nothing to undo, while undo stays enabled for
    // later edits.
    rtf::readInto("{\\rtf1 new}", &doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("new"));
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
}

TEST(RtfClipboard, MimeDataCarriesRtfBothWays)
{
    const auto src = read(fixture(QStringLiteral("ole_object.rtf")));
    QTextCursor sel(src.get());
    sel.select(QTextCursor::Document);
    QMimeData mime;
    // Stores the selection, the whole document here, as RTF under text/rtf.
    rtf::addRtfToMimeData(sel, &mime);
    EXPECT_TRUE(rtf::mimeDataHasRtf(&mime));
    EXPECT_TRUE(mime.hasFormat(QStringLiteral("text/rtf")));
    QTextDocument target;
    QTextCursor at(&target);
    at.insertText(QStringLiteral(">"));
    // The cursor sits after ">", so the pasted text must follow it and bring its one embedded
    // object.
    ASSERT_TRUE(rtf::insertFromMimeData(at, &mime));
    EXPECT_EQ(target.toPlainText(), u'>' + src->toPlainText());
    EXPECT_EQ(rtf::countEmbeddedObjects(&target), 1);

    // Pictures keep their image when pasted into another document.
    const auto pic = read(fixture(QStringLiteral("png_picture.rtf")));
    QMimeData other;
    // Mime data under text/richtext is accepted as RTF for insertion too.
    other.setData(QStringLiteral("text/richtext"), rtf::write(pic.get()));
    QTextDocument into;
    QTextCursor c(&into);
    ASSERT_TRUE(rtf::insertFromMimeData(c, &other));
    QTextCursor img = into.find(QStringLiteral("\ufffc"));
    ASSERT_FALSE(img.isNull());
    // The image format belongs to the character before the cursor, so the cursor moves to the
    // match's end.
    img.setPosition(img.selectionEnd());
    const QString name = img.charFormat().toImageFormat().name();
    // The image resource moves into the target document with the pasted RTF.
    EXPECT_EQ(into.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().size(), QSize(4, 3));

    QMimeData none;
    none.setText(QStringLiteral("x"));
    EXPECT_FALSE(rtf::mimeDataHasRtf(&none));
    // Mime data with only plain text is not RTF, so insertion returns false and inserts nothing.
    EXPECT_FALSE(rtf::insertFromMimeData(c, &none));
}

TEST(RtfCli, PrintsTextAndRoundTrips)
{
    QProcess p;
    // The command-line tool's path is set at build time.
    p.start(QStringLiteral(QUILLORY_CLI_PATH), {QStringLiteral("rtf-text"), dataDir() + QStringLiteral("/codepages.rtf")});
    // The process gets up to 30 seconds to finish.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).startsWith(QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln")));

    // The process id in the file name keeps parallel test runs from writing the same file.
    const QString out = QDir::temp().filePath(QStringLiteral("quillory-rtf-roundtrip-%1.rtf").arg(QCoreApplication::applicationPid()));
    p.start(QStringLiteral(QUILLORY_CLI_PATH), {QStringLiteral("rtf-roundtrip"), dataDir() + QStringLiteral("/ole_object.rtf"), out});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The round trip is compared as plain text, not as bytes.
    EXPECT_EQ(rtf::plainText(f.readAll()), rtf::plainText(fixture(QStringLiteral("ole_object.rtf"))));
    f.remove();
}

} // namespace
