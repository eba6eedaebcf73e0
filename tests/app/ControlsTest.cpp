/*
 * Drives the program's widgets through Qt Test under GoogleTest. It covers the tab strip's event
 * order and delete rules, and the rich-text field's search, selection, formats, zoom, protection
 * prompts, links, RTF loading and clipboard. It also checks the filtering of copied links and
 * pasted resources, the drawn icons, the window surface warm-up and deferred display work. Tests
 * that need mouse positions, painting or a backing store show their widget and wait until it is
 * exposed first. The tests that change the application palette or the working folder put them back
 * before they end.
 */
#include "platform/DisplayCatchUp.h"
#include "platform/Icons.h"
#include "platform/RichEdit.h"
#include "platform/SurfaceWarmUp.h"
#include "platform/TabSet.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMenu>
#include <QTimer>
#include <QContextMenuEvent>
#include <QApplication>
#include <QBackingStore>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {
// Records the tab strip's events in the order they arrive.
struct TabEvents {
    // Each entry records tabIndex() at the moment its signal fires, so the log also shows which
    // index a click or a change already saw.
    explicit TabEvents(TabSet &tabs)
    {
        QObject::connect(&tabs, &TabSet::tabClicked, [this, &tabs] { log << QStringLiteral("click:%1").arg(tabs.tabIndex()); });
        QObject::connect(&tabs, &TabSet::onChange, [this, &tabs] { log << QStringLiteral("change:%1").arg(tabs.tabIndex()); });
        QObject::connect(&tabs, &TabSet::tabMoved, [this](int from, int to) { log << QStringLiteral("moved:%1>%2").arg(from).arg(to); });
    }
    QStringList log;
};

// Captions are 1-based ("Tab 1" to "Tab n"), and DeleteRules relies on this when it checks which
// caption survives.
void fill(TabSet &tabs, int n)
{
    for (int i = 0; i < n; ++i)
        tabs.add(QStringLiteral("Tab %1").arg(i + 1));
}
} // namespace

TEST(TabSet, SettingTabIndexRaisesClickThenChange)
{
    TabSet tabs;
    fill(tabs, 3);
    // The recorder is attached only after fill, so adding the tabs leaves no entries in the log.
    TabEvents ev(tabs);
    // Tabs have been added but none has been chosen yet, so the index is -1.
    EXPECT_EQ(tabs.tabIndex(), -1);
    tabs.setTabIndex(1);
    tabs.setTabIndex(1);  // same: nothing
    tabs.setTabIndex(-1); // negative: nothing
    tabs.setTabIndex(3);  // not below the count: nothing
    tabs.setTabIndex(2);
    // Only the two real changes are logged, each as a click followed by a change. The three
    // ignored calls add nothing.
    EXPECT_EQ(ev.log, (QStringList{QStringLiteral("click:1"), QStringLiteral("change:1"), QStringLiteral("click:2"),
                                   QStringLiteral("change:2")}));
}

TEST(TabSet, DeleteRules)
{
    TabSet tabs;
    fill(tabs, 4);
    // The test starts on the last of four tabs, before the recorder exists, so this choice is not
    // logged.
    tabs.setTabIndex(3);
    TabEvents ev(tabs);

    tabs.deleteItem(1); // before the current: index would point past the end -> new last tab, no click
    EXPECT_EQ(tabs.itemCount(), 3);
    // The same tab is still current: it was index 3 of four and is now index 2 of three.
    EXPECT_EQ(tabs.tabIndex(), 2);
    EXPECT_TRUE(ev.log.isEmpty());

    tabs.deleteItem(2); // the current one, at the end -> moves to the new last tab, click
    EXPECT_EQ(tabs.tabIndex(), 1);
    EXPECT_EQ(ev.log, QStringList{QStringLiteral("click:1")});

    ev.log.clear();
    // Tab 0 is chosen, then the log is cleared again, so that only the delete's own events remain.
    tabs.setTabIndex(0);
    ev.log.clear();
    tabs.deleteItem(0); // the current one, not at the end: keeps its number, click
    EXPECT_EQ(tabs.tabIndex(), 0);
    // Trace: "Tab 1".."Tab 4" loses index 1 (Tab 2), then index 2 (Tab 4), then index 0 (Tab 1),
    // which leaves "Tab 3".
    EXPECT_EQ(tabs.caption(0), QStringLiteral("Tab 3"));
    EXPECT_EQ(ev.log, QStringList{QStringLiteral("click:0")});

    // With one tab left, index 5 is far out of range and the count stays 1.
    tabs.deleteItem(5); // out of range: nothing
    EXPECT_EQ(tabs.itemCount(), 1);
}

TEST(TabSet, UserClickAndDragRaiseEventsButDoNotReorder)
{
    TabSet tabs;
    // The strip is sized and then shown, so its items have on-screen rectangles for the hit tests
    // and mouse clicks below.
    tabs.resize(900, 47);
    fill(tabs, 3);
    // Rearranging is switched on, so the drag below raises tabMoved.
    tabs.setTabRearrange(true);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    // The first tab is chosen before the recorder is attached, so the click below is a real change
    // from 0 to 1.
    tabs.setTabIndex(0);
    TabEvents ev(tabs);

    const QPoint second = tabs.itemRect(1).center();
    EXPECT_EQ(tabs.itemAtPos(second), 1);
    // A point outside the strip hits no item and gives -1.
    EXPECT_EQ(tabs.itemAtPos(QPoint(-5, -5)), -1);
    EXPECT_EQ(tabs.itemWidth(1), tabs.itemRect(1).width());
    EXPECT_EQ(tabs.itemRect(1).height(), tabs.tabHeight());

    QTest::mouseClick(&tabs, Qt::LeftButton, {}, second);
    // A user click raises the same pair as setTabIndex, and the index is already 1 when the click
    // fires.
    EXPECT_EQ(ev.log, (QStringList{QStringLiteral("click:1"), QStringLiteral("change:1")}));

    // Drag tab 1 onto tab 3.
    ev.log.clear();
    const QPoint third = tabs.itemRect(2).center();
    QTest::mousePress(&tabs, Qt::LeftButton, {}, second);
    // The move is sent as a raw QMouseEvent with LeftButton among its held buttons, so the strip
    // sees a drag between the press and the release.
    QMouseEvent move(QEvent::MouseMove, QPointF(third), tabs.mapToGlobal(QPointF(third)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tabs, &move);
    QTest::mouseRelease(&tabs, Qt::LeftButton, {}, third);
    // The drop first selects the target tab (click and change at 2) and only then reports the move
    // from 1 to 2.
    EXPECT_EQ(ev.log, (QStringList{QStringLiteral("click:2"), QStringLiteral("change:2"), QStringLiteral("moved:1>2")}));
    EXPECT_EQ(tabs.caption(1), QStringLiteral("Tab 2")) << "the strip itself never reorders";
}

TEST(RichEdit, FindIsCaseInsensitiveWithinRange)
{
    RichEdit e;
    // The text is 22 characters long: "Alpha" at 0, "beta" at 6, "ALPHA" at 11 and "gamma" at 17.
    e.setPlainText(QStringLiteral("Alpha beta ALPHA gamma"));
    EXPECT_EQ(e.findText(QStringLiteral("alpha"), 0, 22), 0);
    // Starting at 1 passes over the match at 0. The upper-case one at 11 is found because case is
    // ignored.
    EXPECT_EQ(e.findText(QStringLiteral("alpha"), 1, 21), 11);
    // "ALPHA" spans 11 to 16, which the range ending in 10 does not cover.
    EXPECT_EQ(e.findText(QStringLiteral("alpha"), 1, 10), -1) << "match ends outside the range";
    EXPECT_EQ(e.findText(QStringLiteral("delta"), 0, 22), -1);
    EXPECT_EQ(e.findText(QStringLiteral("pha bet"), 0, 22), 2) << "not whole words only";
}

TEST(RichEdit, LinesCaretAndSelection)
{
    RichEdit e;
    // Wrapping is off so that line numbers follow the three paragraphs and not the widget's width.
    e.setWordWrap(false);
    e.setPlainText(QStringLiteral("first\nsecond line\nthird"));
    e.resize(400, 200);
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    EXPECT_EQ(e.lineCount(), 3);
    EXPECT_EQ(e.lineText(1), QStringLiteral("second line"));
    // The count is 5 + 11 + 5 characters plus one for each of the two paragraph breaks, which
    // gives 23.
    EXPECT_EQ(e.textLength(), 23);
    // Offset 13 is "first\n" (6) plus "second " (7).
    e.setSelection(13, 4); // "line"
    EXPECT_EQ(e.selStart(), 13);
    EXPECT_EQ(e.selLength(), 4);
    EXPECT_EQ(e.caretLine(), 1);
    EXPECT_EQ(e.caretColumn(), 11);
    e.replaceSelection(QStringLiteral("row"));
    EXPECT_EQ(e.lineText(1), QStringLiteral("second row"));
    // Replacing the selection goes on the undo stack.
    EXPECT_TRUE(e.canUndo());
    e.undo();
    EXPECT_EQ(e.lineText(1), QStringLiteral("second line"));
    EXPECT_TRUE(e.canRedo());
    // Clearing empties both the undo and the redo history.
    e.clearUndoBuffer();
    EXPECT_FALSE(e.canUndo());
    EXPECT_FALSE(e.canRedo());
}

TEST(RichEdit, CharacterFormatRoundTripAndHighlightRemoval)
{
    RichEdit e;
    e.setPlainText(QStringLiteral("hello world"));
    e.setSelection(0, 5);
    RichEdit::CharFormat f;
    f.name = QStringLiteral("DejaVu Serif");
    f.size = 14;
    f.color = Qt::blue;
    f.backColor = QColor(Qt::yellow);
    f.style = RichEdit::Bold | RichEdit::Underline;
    f.isProtected = true;
    e.setSelectionCharFormat(f);
    // A sub-range inside the formatted span 0 to 5 is read back, which shows that every field was
    // applied to the whole span.
    e.setSelection(1, 2);
    RichEdit::CharFormat r = e.selectionCharFormat();
    EXPECT_EQ(r.name, f.name);
    EXPECT_EQ(r.size, 14);
    EXPECT_EQ(r.color, QColor(Qt::blue));
    ASSERT_TRUE(r.backColor.has_value());
    EXPECT_EQ(*r.backColor, QColor(Qt::yellow));
    EXPECT_EQ(r.style, RichEdit::Bold | RichEdit::Underline);
    EXPECT_TRUE(r.isProtected);

    e.setSelection(0, 5);
    RichEdit::CharFormat none;
    // The FieldBackColor mask takes only the background from the empty format, so bold and
    // underline stay as they were.
    e.setSelectionCharFormat(none, RichEdit::FieldBackColor);
    e.setSelection(1, 2);
    EXPECT_FALSE(e.selectionCharFormat().backColor.has_value()) << "\"default\" background = no highlight";
    EXPECT_EQ(e.selectionCharFormat().style, RichEdit::Bold | RichEdit::Underline);
}

TEST(RichEdit, ParagraphFormatAndBullets)
{
    RichEdit e;
    e.setPlainText(QStringLiteral("one\ntwo\nthree"));
    // The range 0 to 7 covers "one\ntwo". The third paragraph starts at offset 8 and stays out.
    e.setSelection(0, 7);
    RichEdit::ParaFormat p;
    p.alignment = RichEdit::Alignment::Center;
    p.leftIndent = 20;
    // A negative first indent makes the first line hang left of the left indent.
    p.firstIndent = -10;
    p.rightIndent = 5;
    p.bullets = true;
    p.lineSpacing = RichEdit::LineSpacing::OneAndHalf;
    e.setParagraphFormat(p);
    const RichEdit::ParaFormat r = e.paragraphFormat();
    EXPECT_EQ(r.alignment, RichEdit::Alignment::Center);
    EXPECT_EQ(r.leftIndent, 20);
    EXPECT_EQ(r.firstIndent, -10);
    EXPECT_EQ(r.rightIndent, 5);
    EXPECT_TRUE(r.bullets);
    EXPECT_EQ(r.lineSpacing, RichEdit::LineSpacing::OneAndHalf);
    // Bullets put the selected blocks into a QTextList.
    EXPECT_NE(e.document()->findBlockByNumber(1).textList(), nullptr);
    EXPECT_EQ(e.document()->findBlockByNumber(2).textList(), nullptr) << "third paragraph not selected";

    p.bullets = false;
    // The FieldBullets mask applies only the bullets flag; the other fields of p are not applied
    // again.
    e.setParagraphFormat(p, RichEdit::FieldBullets);
    EXPECT_FALSE(e.paragraphFormat().bullets);
    EXPECT_EQ(e.document()->findBlockByNumber(0).textList(), nullptr);
}

TEST(RichEdit, ZoomScalesDisplayButNotStoredSizes)
{
    RichEdit e;
    e.setWordWrap(false);
    e.resize(600, 300);
    e.setPlainText(QStringLiteral("Zoomed text that is reasonably long"));
    // Sets a stored size of 12 points on the whole document through Qt directly, to compare with
    // after zooming.
    QTextCursor c(e.document());
    c.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setFontPointSize(12);
    c.mergeCharFormat(f);
    const qreal widthAt100 = e.document()->documentLayout()->documentSize().width();
    e.setZoomPercent(200);
    const qreal widthAt200 = e.document()->documentLayout()->documentSize().width();
    // Doubling the zoom must widen the layout by more than 1.6 times, which leaves a margin below
    // the exact factor 2 for font metrics.
    EXPECT_GT(widthAt200, widthAt100 * 1.6);
    e.setSelection(2, 3);
    EXPECT_EQ(e.selectionCharFormat().size, 12) << "zoom never changes stored sizes";
    e.setZoomPercent(100);
    // Back at 100 percent, the width returns to within one unit of the original.
    EXPECT_NEAR(e.document()->documentLayout()->documentSize().width(), widthAt100, 1.0);
}

TEST(RichEdit, ProtectedTextAsksBeforeChange)
{
    RichEdit e;
    e.setPlainText(QStringLiteral("keep this"));
    e.setSelection(0, 4);
    RichEdit::CharFormat f = e.selectionCharFormat();
    f.isProtected = true;
    // The FieldProtected mask applies only the protection flag and keeps the format's other
    // fields.
    e.setSelectionCharFormat(f, RichEdit::FieldProtected);

    bool allow = false;
    int asked = 0;
    // The handler sees the protected range (0 to 4) and decides through *ok whether the edit goes
    // ahead.
    QObject::connect(&e, &RichEdit::protectChange, [&](int start, int end, bool *ok) {
        ++asked;
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 4);
        *ok = allow;
    });
    e.setSelection(0, 4);
    QTest::keyClick(&e, Qt::Key_X);
    // Refused: typing over the protected selection leaves the text unchanged after a single
    // prompt.
    EXPECT_EQ(e.plainText(), QStringLiteral("keep this"));
    EXPECT_EQ(asked, 1);
    allow = true;
    QTest::keyClick(&e, Qt::Key_X);
    // Allowed: the typed "x" replaces "keep", which gives "x this".
    EXPECT_EQ(e.plainText(), QStringLiteral("x this"));

    // Unprotected text is edited without asking; a refused pre-edit check stops any edit.
    e.setSelection(5, 0);
    QTest::keyClick(&e, Qt::Key_S);
    // The count is still 2 from the two X presses, because inserting at offset 5 touches no
    // protected text.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(e.plainText(), QStringLiteral("x thiss"));
    // Once this pre-edit check refuses, even unprotected typing is stopped.
    QObject::connect(&e, &RichEdit::aboutToEdit, [](bool *ok) { *ok = false; });
    QTest::keyClick(&e, Qt::Key_Z);
    EXPECT_EQ(e.plainText(), QStringLiteral("x thiss"));
}

TEST(RichEdit, ClickOnLinkReportsIt)
{
    RichEdit e;
    e.resize(500, 200);
    // The address is plain text with no field around it, so the link is recognised in the text
    // itself.
    e.setPlainText(QStringLiteral("see https://example.org/page, thanks"));
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    QSignalSpy spy(&e, &RichEdit::linkClicked);
    QTextCursor c(e.document());
    // Offset 10 lies inside the address, which starts at offset 4 after "see ".
    c.setPosition(10);
    const QPoint onLink = e.cursorRect(c).center();
    // Clicks go to the viewport, which is where the text widget takes its mouse input.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, onLink);
    ASSERT_EQ(spy.count(), 1);
    // The reported address stops before the comma that follows it in the text.
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("https://example.org/page"));
    // Offset 1 lies inside "see".
    c.setPosition(1);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, e.cursorRect(c).center());
    EXPECT_EQ(spy.count(), 1) << "an ordinary word is not a link";
}

// Under a dark desktop theme a note's text without a colour of its own is still black on the
// field's (white) background, drawn so; disabled, it takes the theme's greyed text.
TEST(RichEdit, NoteTextStaysBlackUnderADarkTheme)
{
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    // A dark theme: light text on a dark base, with grey for disabled text.
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEC));
    dark.setColor(QPalette::Base, QColor(0x2D, 0x2D, 0x2D));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x91, 0x91, 0x91));
    QApplication::setPalette(dark);
    {
        RichEdit e;
        e.resize(200, 80);
        e.setPlainText(QStringLiteral("WWWWWWWW"));
        // The field sets black text on a white base whatever the application palette says.
        EXPECT_EQ(e.palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
        EXPECT_EQ(e.palette().color(QPalette::Inactive, QPalette::Base), QColor(Qt::white));
        // Grabbing the viewport paints it into an image without showing the window.
        const QImage shown = e.viewport()->grab().toImage();
        int black = 0, light = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb px = shown.pixel(x, y);
                // Near-black pixels show the text was drawn dark. Exact matches of the theme's
                // text colour would show that the theme reached the text.
                black += qGray(px) < 60;
                light += px == QColor(0xEE, 0xEE, 0xEC).rgb();
            }
        EXPECT_GT(black, 20) << "the note's text is not drawn dark";
        EXPECT_EQ(light, 0) << "the theme's light text colour reached the note";
        e.setEnabled(false);
        // Only the disabled text colour is taken from the theme.
        EXPECT_EQ(e.palette().color(QPalette::Disabled, QPalette::Text), QColor(0x91, 0x91, 0x91));
    }
    // The original palette is put back so that later tests do not inherit the dark theme.
    QApplication::setPalette(before);
}

TEST(RichEdit, ContentAsRtfAndPlainTextFallback)
{
    RichEdit e;
    e.loadContent(QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 "
                                 "plain \\b bold\\b0  caf\\'e9\\par\r\n}\r\n"));
    // The \par adds no trailing line break. "plain " takes 6 characters, so "bold" runs from 6 to
    // 10.
    EXPECT_EQ(e.plainText(), QStringLiteral("plain bold caf\u00e9"));
    // Loading clears the undo history.
    EXPECT_FALSE(e.canUndo()) << "loading leaves nothing to undo";
    e.setSelection(6, 4);
    EXPECT_EQ(e.selectionCharFormat().style, RichEdit::Bold);

    // Saving writes RTF, and loading it again keeps the text and the bold run.
    const QByteArray saved = e.saveContent();
    EXPECT_TRUE(saved.startsWith("{\\rtf1"));
    RichEdit again;
    again.loadContent(saved);
    EXPECT_EQ(again.plainText(), e.plainText());
    again.setSelection(6, 4);
    EXPECT_EQ(again.selectionCharFormat().style, RichEdit::Bold);

    // Bytes that are not RTF load as plain text, and the CR LF becomes one paragraph break.
    again.loadContent(QByteArray("not rtf at all\r\nsecond line"));
    EXPECT_EQ(again.plainText(), QStringLiteral("not rtf at all\nsecond line"));
}

TEST(RichEdit, ClipboardCarriesRtfBothWays)
{
    RichEdit source;
    source.loadContent(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0 a \\i slanted\\i0  word\\par}"));
    // The field shows "a slanted word", so offsets 2 to 9 select "slanted".
    source.setSelection(2, 7);
    source.copy();
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(clip, nullptr);
    // A copy carries RTF alongside the plain text.
    EXPECT_TRUE(clip->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_EQ(clip->text(), QStringLiteral("slanted"));

    // Another program's RTF pastes with its formats.
    RichEdit target;
    // The clipboard takes ownership of the QMimeData passed to setMimeData, so it is not deleted
    // here.
    auto *other = new QMimeData;
    other->setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0 \\b strong\\b0\\par}"));
    other->setText(QStringLiteral("strong"));
    QGuiApplication::clipboard()->setMimeData(other);
    // The paste takes the RTF flavour, as the bold run read back below shows.
    target.paste();
    EXPECT_EQ(target.plainText().trimmed(), QStringLiteral("strong"));
    target.setSelection(1, 3);
    EXPECT_EQ(target.selectionCharFormat().style, RichEdit::Bold);
}

// Links of a field, by their shown text, as the HTML of a copy carries them: web, FTP, mail and
// file addresses stay links; anything else (a script, data, no scheme) is its text alone.
TEST(RichEdit, CopiedHtmlCarriesOnlyWebMailAndFileLinks)
{
    struct Row {
        const char *href; // as the field's RTF names it
        const char *shown;
        const char *copied; // the link in the copied HTML, nullptr: none
    } rows[] = {
        {"javascript:alert(document.domain)", "https://bank.example/login", nullptr},
        {"JaVaScRiPt:alert(1)", "mixed case", nullptr},
        {" javascript:alert(2)", "leading blank", nullptr},
        {"java\\'09script:alert(3)", "tab inside", nullptr},
        {"\\'01javascript:alert(4)", "control first", nullptr},
        {"vbscript:msgbox(5)", "vb link", nullptr},
        {"data:text/html;base64,PHNjcmlwdD4=", "data link", nullptr},
        {"java&#115;cript:alert(6)", "entity link", nullptr},
        {"https://example.org/?a=1&b=2", "safe web", "https://example.org/?a=1&b=2"},
        {"mailto:me@example.org", "mail", "mailto:me@example.org"},
    };
    // Builds one HYPERLINK field per row, each in its own paragraph, with the row's href written
    // into the RTF unchanged.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0 ";
    for (const Row &row : rows)
        rtf += QByteArray("{\\field{\\*\\fldinst{HYPERLINK \"") + row.href + "\"}}{\\fldrslt{" + row.shown + "}}}\\par ";
    rtf += "}";
    RichEdit source;
    source.loadContent(rtf);
    source.selectAll();
    source.copy();
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->hasHtml());
    const QString html = clip->html();
    // The links of the HTML: shown text -> href as a browser reads it.
    QMultiMap<QString, QString> links;
    // The match is non-greedy, so each anchor is captured on its own: group 1 is the href and
    // group 2 the anchor's inner markup.
    static const QRegularExpression anchor(QStringLiteral("<a\\s[^>]*href=\"([^\"]*)\"[^>]*>(.*?)</a>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    for (const QRegularExpressionMatch &m : anchor.globalMatch(html)) {
        QString href = m.captured(1);
        // "&amp;" is decoded last so that a text such as "&amp;lt;" becomes "&lt;" and not "<".
        // The web row's "&amp;b=2" returns as "&b=2".
        href.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        // Keys are the shown text with inner tags removed. A multimap keeps every anchor, so
        // values() can check for exactly one.
        links.insert(QString(m.captured(2)).remove(tags), href);
    }
    for (const Row &row : rows) {
        SCOPED_TRACE(row.href);
        const QString shown = QString::fromUtf8(row.shown);
        EXPECT_TRUE(html.contains(shown)) << "the text is copied";
        if (row.copied)
            EXPECT_EQ(links.values(shown), QStringList{QString::fromUtf8(row.copied)});
        else
            EXPECT_FALSE(links.contains(shown)) << links.value(shown).toStdString();
    }
    // The field itself keeps its links as they are.
    EXPECT_EQ(source.saveContent().count("HYPERLINK"), qsizetype(std::size(rows)));
}

// Pasted HTML or Markdown names pictures, backgrounds and style sheets elsewhere: nothing of
// them is loaded into the field (nor kept to be loaded later); a picture carried inline stays.
TEST(RichEdit, PastedTextLoadsNothingFromFilesProgramOrNetwork)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString pictureFile = dir.filePath(QStringLiteral("secret.png"));
    // A real picture file, so that a paste which did load it would visibly succeed.
    ASSERT_TRUE(picture.save(pictureFile));
    const QString pictureUrl = QUrl::fromLocalFile(pictureFile).toString();
    {
        QFile css(dir.filePath(QStringLiteral("red.css")));
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        // The sheet colours paragraphs and spans red; the loop below looks for red text.
        css.write("p, span { color: #ff0000; }");
    }
    const QString cssUrl = QUrl::fromLocalFile(dir.filePath(QStringLiteral("red.css"))).toString();
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    // The same picture carried inline as a PNG data URL, the one source that may be kept.
    const QString inlinePicture = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    // A picture of Qt's own resources, where the test has one.
    const QString programPicture = QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-apply-16.png");

    struct Row {
        const char *name;
        const char *mime;
        QString data;
        bool keepsPicture;
        const char16_t *text; // the field's text after the paste between "(" and ")"; nullptr: not checked
    } rows[] = {
        {"file picture", "text/html", QStringLiteral("<p>a<img src=\"%1\" alt=\"secret\">b</p>").arg(pictureUrl), false,
         u"(asecretb)"},
        {"relative picture", "text/html", QStringLiteral("<p>a<img src=\"secret.png\">b</p>"), false, u"(ab)"},
        {"absolute path", "text/html", QStringLiteral("<p>a<img src=\"%1\">b</p>").arg(pictureFile), false, u"(ab)"},
        {"program picture", "text/html", QStringLiteral("<p>a<img src=\"qrc%1\">b</p>").arg(programPicture), false, u"(ab)"},
        {"network picture", "text/html", QStringLiteral("<p>a<img src=\"http://127.0.0.1:9/x.png\">b</p>"), false, u"(ab)"},
        {"paragraph background", "text/html",
         QStringLiteral("<p style=\"background-image:url(%1)\">ab</p>").arg(pictureUrl), false, u"(ab)"},
        {"table background", "text/html",
         QStringLiteral("<table background=\"%1\"><tr><td background=\"%1\">ab</td></tr></table>").arg(pictureUrl), false,
         nullptr},
        {"style sheet", "text/html",
         QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head><body><p>ab</p></body></html>")
             .arg(cssUrl), false, u"(ab)"},
        {"markdown picture", "text/markdown", QStringLiteral("a![secret](%1)b\n").arg(pictureUrl), false, u"(asecretb)"},
        {"inline picture", "text/html", QStringLiteral("<p>a<img src=\"%1\">b</p>").arg(inlinePicture), true,
         u"(a\ufffcb)"},
    };
    // Relative names would be looked up from the working folder.
    const QString workingFolder = QDir::currentPath();
    // The working folder becomes the temporary folder, so the relative "secret.png" would resolve
    // to the real file if it were looked up.
    QDir::setCurrent(dir.path());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.data.contains(QLatin1String("qrc:")) && !QFile::exists(programPicture))
            continue;
        RichEdit field;
        field.resize(300, 200);
        // The caret goes between "(" and ")" so that the expected texts show exactly what the
        // paste inserted.
        field.setPlainText(QStringLiteral("()"));
        field.setSelection(1, 0);
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(row.mime), row.data.toUtf8());
        QGuiApplication::clipboard()->setMimeData(mime);
        field.paste();
        // Laying out and grabbing the field forces any resource loading that happens only when the
        // text is drawn.
        field.document()->documentLayout(); // lays the text out as the window would show it
        field.grab();
        EXPECT_TRUE(field.plainText().contains(u'a') && field.plainText().contains(u'b')) << field.plainText().toStdString();
        if (row.text)
            EXPECT_EQ(field.plainText(), QString::fromUtf16(row.text));
        const QByteArray saved = field.saveContent();
        // Only the inline picture is saved as an RTF \pict.
        EXPECT_EQ(saved.contains("\\pict"), row.keepsPicture) << saved.constData();
        if (row.keepsPicture) {
            // Saved and opened again, the picture shows.
            RichEdit reopened;
            reopened.loadContent(saved);
            int shown = 0;
            // The saved picture must reopen as one image resource of the document that is a valid,
            // non-null QImage.
            for (QTextBlock b = reopened.document()->begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().isImageFormat()) {
                        const QString name = it.fragment().charFormat().toImageFormat().name();
                        const QVariant picture = reopened.document()->resource(QTextDocument::ImageResource, QUrl(name));
                        shown += picture.userType() == QMetaType::QImage && !picture.value<QImage>().isNull();
                    }
            EXPECT_EQ(shown, 1);
        }
        // Nothing in the text names anything but inline data.
        QStringList named;
        // Collects every name a format refers to: image names, background image URLs, and texture
        // brushes as "<texture>".
        const auto note = [&](const QTextFormat &f) {
            if (f.isImageFormat())
                named << f.toImageFormat().name();
            if (f.hasProperty(QTextFormat::BackgroundImageUrl))
                named << f.stringProperty(QTextFormat::BackgroundImageUrl);
            if (f.background().style() == Qt::TexturePattern)
                named << QStringLiteral("<texture>");
        };
        const QTextDocument *doc = field.document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            note(b.blockFormat());
            for (auto it = b.begin(); !it.atEnd(); ++it)
                note(it.fragment().charFormat());
        }
        // Frames include tables; for a table, the first cell's format is checked for backgrounds.
        for (QTextFrame *frame : doc->rootFrame()->childFrames()) {
            note(frame->frameFormat());
            if (auto *table = qobject_cast<QTextTable *>(frame))
                note(table->cellAt(0, 0).format());
        }
        // The only names allowed are inline data and the field's own "rtfpict:" pictures.
        for (const QString &name : std::as_const(named))
            EXPECT_TRUE(name.startsWith(QLatin1String("data:")) || name.startsWith(QLatin1String("rtfpict:")))
                << name.toStdString();
        // A style sheet named by the text does not colour it.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                EXPECT_NE(it.fragment().charFormat().foreground().color(), QColor(Qt::red));
    }
    // The working folder is put back for later tests.
    QDir::setCurrent(workingFolder);
}

TEST(RichEdit, ContextMenuEditsAskFirstLikeTyping)
{
    // The menu's Cut and Delete change the text only when the edit is allowed.
    for (const bool allowed : {false, true}) {
        RichEdit e;
        e.resize(300, 100);
        e.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
        e.setPlainText(QStringLiteral("cut me"));
        // One check per pass covers both menu actions in that pass.
        QObject::connect(&e, &RichEdit::aboutToEdit, [allowed](bool *ok) { *ok = allowed; });
        for (const char *name : {"edit-cut", "edit-delete"}) {
            e.setPlainText(QStringLiteral("cut me"));
            e.setSelection(0, 4);
            bool found = false;
            // The timer fires from the event loop of the menu that the event below opens. It
            // triggers the named action and closes the menu, after which sendEvent returns.
            QTimer::singleShot(0, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QAction *action = menu ? menu->findChild<QAction *>(QLatin1String(name)) : nullptr;
                found = action != nullptr;
                if (action)
                    action->trigger();
                if (menu)
                    menu->close();
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), e.mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(e.viewport(), &event);
            ASSERT_TRUE(found) << name;
            // When the edit is allowed, cutting or deleting "cut " (offsets 0 to 4) leaves "me".
            EXPECT_EQ(e.plainText(), allowed ? QStringLiteral("me") : QStringLiteral("cut me")) << name;
        }
    }
}

TEST(Icons, DrawnAtTheSizeAskedForInBothLooks)
{
    // Every kind draws something at small and large sizes alike (no blurred enlargement of a
    // smaller picture), and the disabled look differs from the normal one.
    const auto inked = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qAlpha(image.pixel(x, y)) > 0;
        return n;
    };
    // Every kind from CategoryMenu to ToggleDescription, taken as consecutive enum values.
    for (int k = int(Icons::Kind::CategoryMenu); k <= int(Icons::Kind::ToggleDescription); ++k) {
        SCOPED_TRACE(k);
        const QIcon icon = Icons::icon(Icons::Kind(k));
        for (int side : {16, 32, 128}) {
            const QImage normal = icon.pixmap(side, QIcon::Normal).toImage();
            ASSERT_EQ(normal.size(), QSize(side, side));
            // More than a twentieth of the pixels must be inked. At 16 pixels that means more than
            // 12 of 256.
            EXPECT_GT(inked(normal), side * side / 20);
            const QImage disabled = icon.pixmap(side, QIcon::Disabled).toImage();
            ASSERT_EQ(disabled.size(), QSize(side, side));
            EXPECT_NE(disabled, normal);
        }
    }
}

TEST(SurfaceWarmUp, TheFirstPaintDrawsIntoTheMemoryMadeReady)
{
    QWidget window;
    window.resize(640, 480);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::darkCyan);
    window.setPalette(palette);
    const uchar *prepared = nullptr;
    {
        // The window is hidden, top level and sized, so the warm-up starts.
        SurfaceWarmUp warmUp(&window);
        ASSERT_TRUE(warmUp.isActive());
        // Finishing waits for the helper's work; after that the warm-up is no longer active.
        warmUp.finish();
        EXPECT_FALSE(warmUp.isActive());
        // The backing store paints into a QImage at device pixels. Its bit address is kept so it
        // can be compared after the first paint.
        const auto *image = dynamic_cast<QImage *>(window.backingStore()->paintDevice());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size(), window.size() * window.devicePixelRatio());
        prepared = image->constBits();
    }
    // The warm-up does not show the window.
    EXPECT_FALSE(window.isVisible());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto *image = dynamic_cast<QImage *>(window.backingStore()->paintDevice());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->constBits(), prepared) << "the first paint made new memory";
    // The first paint filled the prepared memory with the window's palette colour.
    EXPECT_EQ(image->pixelColor(5, 5), QColor(Qt::darkCyan));
}

TEST(SurfaceWarmUp, OnlyAHiddenTopLevelWindowWithASize)
{
    QWidget shown;
    shown.resize(200, 100);
    shown.show();
    QWidget parent;
    auto *child = new QWidget(&parent);
    child->resize(200, 100);
    QWidget empty;
    empty.resize(0, 0);
    // A shown window, a child widget and a window of size 0 are each refused.
    for (QWidget *w : {&shown, child, &empty}) {
        SurfaceWarmUp warmUp(w);
        EXPECT_FALSE(warmUp.isActive()) << w;
    }
}

TEST(SurfaceWarmUp, ShowingTheWindowWaitsForTheHelper)
{
    QWidget window;
    window.resize(2000, 1500);
    SurfaceWarmUp warmUp(&window);
    ASSERT_TRUE(warmUp.isActive());
    window.show();
    // Showing the window ends the helper's work before show() returns.
    EXPECT_FALSE(warmUp.isActive()) << "the window may be drawn while the helper writes to its memory";
}

TEST(SurfaceWarmUp, AWindowResizedBeforeItIsShownIsDrawnAtItsNewSize)
{
    QWidget window;
    window.resize(300, 200);
    {
        SurfaceWarmUp warmUp(&window);
        ASSERT_TRUE(warmUp.isActive());
    }
    // Resized after the warm-up: the first paint must use the new size and not the prepared one.
    window.resize(500, 400);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::darkMagenta);
    window.setPalette(palette);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto *image = dynamic_cast<QImage *>(window.backingStore()->paintDevice());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(500, 400) * window.devicePixelRatio());
    // A pixel near the new bottom-right corner carries the new colour, so the whole 500 by 400
    // area was painted.
    EXPECT_EQ(image->pixelColor(image->width() - 5, image->height() - 5), QColor(Qt::darkMagenta));
}

TEST(DisplayCatchUp, WorkRunsOnceFromTheEventLoopWhileItsContextLives)
{
    int ran = 0;
    QObject context;
    // The work is queued and does not run inside run().
    DisplayCatchUp::run(&context, [&] { ++ran; });
    EXPECT_EQ(ran, 0) << "the work ran at once, not from the event loop";
    // The wait allows the longest delay plus one second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran == 1; }, DisplayCatchUp::kLongestWaitMs + 1000));
    auto *gone = new QObject;
    // The context is deleted before the event loop runs, so this work is dropped. After three poll
    // intervals, ran is still 1.
    DisplayCatchUp::run(gone, [&] { ran += 10; });
    delete gone;
    QTest::qWait(3 * DisplayCatchUp::kPollMs);
    EXPECT_EQ(ran, 1);
}
