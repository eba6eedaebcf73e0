// A field whose long text arrives in steps: every query and every input sees the whole text,
// the steps themselves change nothing anybody could notice but the text on screen.
#include "editing/rtf/RtfCodec.h"
#include "platform/RichEdit.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

namespace {

// About 60 KB of RTF: bullets, formatted runs, a table and a picture's place.
QByteArray longRtf(const char *word = "step", int paragraphs = 600)
{
    // The header holds a font table of two fonts and a colour table; the colour index switches
    // between 0 and 1 from one paragraph to the next.
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                   "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n{\\colortbl ;\\red192\\green0\\blue0;}\r\n\\viewkind4\\uc1\r\n";
    for (int i = 0; i < paragraphs; ++i) {
        // Every third paragraph (0, 3, 6, ...) carries a list-number prefix group with a hanging
        // indent, and the others start as plain paragraphs.
        if (i % 3 == 0)
            r += "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 ";
        else
            r += "\\pard ";
        // Each paragraph reads "Item <i> plan the next <word>" with a bold and an italic run, so
        // "Item 599" is the last paragraph of the default 600 and a search for it must reach the
        // end.
        r += "\\cf" + QByteArray::number(i % 2) + "\\f0\\fs20 Item " + QByteArray::number(i) + " \\b plan\\b0  the \\i next\\i0  "
             + word + "\\par\r\n";
        // The table row and the object group are inserted after the middle paragraph, e.g. after
        // paragraph 300 of 600.
        if (i == paragraphs / 2)
            r += "\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row\\pard {\\object{\\*\\objclass Paint}{\\*\\objdata 01}}\\par\r\n";
    }
    return r + "}\r\n";
}

// A field shown at a size where its text is read in steps.
std::unique_ptr<RichEdit> shownField()
{
    auto e = std::make_unique<RichEdit>();
    // 300x200 is the size at which, per the comment above, a long text is read in steps instead of
    // at once.
    e->resize(300, 200);
    e->show();
    return e;
}

void settle()
{
    // The loop pumps events until no read is left in progress anywhere, capped at 100000 rounds so
    // that a read that never ends stops the loop instead of hanging the test.
    for (int i = 0; i < 100000 && rtf::readsInProgress() > 0; ++i)
        QCoreApplication::processEvents();
}

// The same text read at once.
std::unique_ptr<RichEdit> readAtOnce(const QByteArray &data)
{
    auto e = shownField();
    // finishReading completes the read before returning, so the result serves as the reference for
    // a field read in steps.
    e->loadContent(data);
    e->finishReading();
    return e;
}

} // namespace

TEST(RichEditReading, QueriesSeeTheWholeText)
{
    const QByteArray data = longRtf();
    using Query = std::function<QString(RichEdit &)>;
    // Each query either reads the text or moves the caret and the selection, and each returns a
    // string so that its result can be compared with the reference.
    const std::pair<const char *, Query> queries[] = {
        {"saveContent", [](RichEdit &e) { return QString::fromLatin1(e.saveContent()); }},
        {"plainText", [](RichEdit &e) { return e.plainText(); }},
        {"textLength", [](RichEdit &e) { return QString::number(e.textLength()); }},
        {"lineCount", [](RichEdit &e) { return QString::number(e.lineCount()); }},
        {"lineText", [](RichEdit &e) { return e.lineText(e.lineCount() - 3); }},
        {"countEmbeddedObjects", [](RichEdit &e) { return QString::number(e.countEmbeddedObjects()); }},
        {"findText", [](RichEdit &e) { return QString::number(e.findText(QStringLiteral("Item 599"), 0, -1)); }},
        {"setSelection and selStart",
         [](RichEdit &e) -> QString {
             // Position 40000 lies far into the roughly 60 KB text, beyond what the first steps
             // have read.
             e.setSelection(40000, 5);
             return QString::number(e.selStart()) + u' ' + QString::number(e.selLength());
         }},
        {"document", [](RichEdit &e) { return e.document()->toPlainText(); }},
        {"toPlainText", [](RichEdit &e) { return e.toPlainText(); }},
        {"textCursor", [](RichEdit &e) -> QString {
             QTextCursor c = e.textCursor();
             c.movePosition(QTextCursor::End);
             return QString::number(c.position());
         }},
        {"moveCursor", [](RichEdit &e) -> QString {
             e.moveCursor(QTextCursor::End);
             return QString::number(e.caretLine()) + u' ' + QString::number(e.caretColumn());
         }},
        {"selectAll", [](RichEdit &e) -> QString {
             e.selectAll();
             return QString::number(e.selLength());
         }},
        {"find", [](RichEdit &e) { return QString::number(e.find(QStringLiteral("Item 598"))); }},
    };
    for (const auto &[name, query] : queries) {
        SCOPED_TRACE(name);
        // A fresh reference and a fresh field are made for each query, so a read finished by one
        // query cannot serve the next one.
        const auto whole = readAtOnce(data);
        const QString expected = query(*whole);
        auto e = shownField();
        e->loadContent(data);
        // The field must still be reading when the query runs, otherwise the comparison would not
        // test the steps at all.
        ASSERT_TRUE(e->isReading());
        EXPECT_EQ(query(*e), expected);
        // Answering the query must have read the rest of the text.
        EXPECT_FALSE(e->isReading());
    }
}

TEST(RichEditReading, InputReadsTheWholeTextFirst)
{
    const QByteArray data = longRtf();
    const QString whole = readAtOnce(data)->plainText();
    using Input = std::function<void(RichEdit &)>;
    const std::pair<const char *, Input> inputs[] = {
        {"key", [](RichEdit &e) { QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier); }},
        {"click", [](RichEdit &e) { QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, QPoint(20, 20)); }},
        {"double click", [](RichEdit &e) { QTest::mouseDClick(e.viewport(), Qt::LeftButton, {}, QPoint(20, 20)); }},
        {"focus", [](RichEdit &e) {
             e.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
             e.setFocus(Qt::TabFocusReason);
         }},
        {"wheel", [](RichEdit &e) {
             // A wheel event of one notch (angle delta -120) sent at (20, 20) of the viewport.
             QWheelEvent wheel(QPointF(20, 20), e.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(e.viewport(), &wheel);
         }},
        {"scroll bar", [](RichEdit &e) { e.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"input method", [](RichEdit &e) {
             // Only a commit string is set, so the input method inserts one character where the
             // caret is.
             QInputMethodEvent commit(QString(), {});
             commit.setCommitString(QStringLiteral("\u00e9"));
             QApplication::sendEvent(&e, &commit);
         }},
        {"context menu", [](RichEdit &e) {
             // An empty receiver is connected to contextMenuRequested before the event is sent.
             QObject::connect(&e, &RichEdit::contextMenuRequested, [] {});
             QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 20));
             QApplication::sendEvent(e.viewport(), &menu);
         }},
    };
    for (const auto &[name, input] : inputs) {
        SCOPED_TRACE(name);
        auto e = shownField();
        e->loadContent(data);
        ASSERT_TRUE(e->isReading());
        input(*e);
        EXPECT_FALSE(e->isReading());
        // Input may insert text, as the input method does, so only the end of the field is
        // compared: the whole loaded text must follow whatever was typed.
        EXPECT_TRUE(e->plainText().endsWith(whole)) << "nothing of the text is lost, typing goes first";
    }
}

TEST(RichEditReading, TypingIntoAFieldStillReadingLandsWhereTyped)
{
    // With 4000 paragraphs a single round of events leaves the read far from its end.
    const QByteArray data = longRtf("step", 4000);
    const auto whole = readAtOnce(data);
    auto e = shownField();
    // The spy is attached before loading, so any change signal from loading or from the steps
    // would be counted.
    QSignalSpy changed(e.get(), &RichEdit::changed);
    e->loadContent(data);
    ASSERT_TRUE(e->isReading());
    QCoreApplication::processEvents(); // a few steps, still far from the end
    ASSERT_TRUE(e->isReading());
    EXPECT_EQ(changed.count(), 0) << "loading and reading on are no edit";

    // Typing ends the read first, and the three letters land ahead of the whole text, where the
    // caret was.
    QTest::keyClicks(e.get(), QStringLiteral("abc"));
    EXPECT_FALSE(e->isReading());
    EXPECT_EQ(e->plainText(), QStringLiteral("abc") + whole->plainText());
    EXPECT_GT(changed.count(), 0);
    // Letting the events run afterwards must not change the text any further.
    settle();
    EXPECT_EQ(e->plainText(), QStringLiteral("abc") + whole->plainText());

    // The typing is all there is to undo.
    EXPECT_TRUE(e->canUndo());
    // Undoing every step must lead back to exactly the loaded text and its saved form, so the
    // reading added nothing to the undo history.
    while (e->canUndo())
        e->undoEdit();
    EXPECT_EQ(e->plainText(), whole->plainText());
    EXPECT_EQ(e->saveContent(), whole->saveContent());
}

TEST(RichEditReading, StepsLeaveTheFieldAsReadAtOnce)
{
    const QByteArray data = longRtf();
    const auto whole = readAtOnce(data);
    auto e = shownField();
    QSignalSpy changed(e.get(), &RichEdit::changed);
    e->loadContent(data);
    // The whole read runs in steps here; the result must match a read at once in every way the
    // checks below can see, with no change signal and no undo entry.
    settle();
    EXPECT_FALSE(e->isReading());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(e->canUndo());
    EXPECT_EQ(e->saveContent(), whole->saveContent());
    EXPECT_EQ(e->plainText(), whole->plainText());
    EXPECT_EQ(e->lineCount(), whole->lineCount());
}

TEST(RichEditReading, ASecondLoadOrAClearMidReadReplacesCleanly)
{
    const QByteArray first = longRtf("first");
    const QByteArray second = longRtf("second", 500);
    auto e = shownField();
    e->loadContent(first);
    QCoreApplication::processEvents();
    // The second load arrives while the first is still reading, and no trace of the first may
    // remain.
    e->loadContent(second);
    settle();
    EXPECT_EQ(e->saveContent(), readAtOnce(second)->saveContent());

    e->loadContent(first);
    // Clearing while reading must leave the field empty, and the later steps must not bring text
    // back.
    e->clearContent();
    settle();
    EXPECT_EQ(e->plainText(), QString());

    e->loadContent(first);
    e->setPlainText(QStringLiteral("plain"));
    settle();
    EXPECT_EQ(e->plainText(), QStringLiteral("plain"));

    // A field that goes while reading: the others read on.
    auto other = shownField();
    other->loadContent(second);
    // The field is deleted while it is still reading, and settle keeps waiting until the other
    // field has finished its read.
    e->loadContent(first);
    e.reset();
    settle();
    EXPECT_EQ(other->plainText(), readAtOnce(second)->plainText());
}

TEST(RichEditReading, AShortTextIsWholeAtOnce)
{
    // A text of a few KB is read and laid out to its end at once: the field, its scroll bar
    // included, is complete before the event loop runs again and stays as it is.
    const QByteArray data = longRtf("short", 60);
    // This guards the premise: if the 60 paragraphs grew beyond the read-at-once limit, the test
    // would no longer check a short text.
    ASSERT_LT(data.size(), RichEdit::kReadAtOnceBytes);
    auto e = shownField();
    e->loadContent(data);
    EXPECT_FALSE(e->isReading());
    // The last block already has laid-out lines and the scroll bar a range before any event runs,
    // and 50 rounds of events must leave that range unchanged.
    const QTextBlock last = e->document()->lastBlock();
    EXPECT_GT(last.layout()->lineCount(), 0);
    const int range = e->verticalScrollBar()->maximum();
    EXPECT_GT(range, 0);
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(e->verticalScrollBar()->maximum(), range);
}

TEST(RichEditReading, AFieldPlacedOnAHiddenPageLaysOutItsTextAtItsPlace)
{
    // The text goes to the width the field was given, not the width it had before.
    QWidget page; // never shown
    // The field is created on a page that is never shown, then given a size of 400x300 before it
    // is loaded.
    auto *e = new RichEdit(&page);
    e->setWordWrap(true);
    e->setGeometry(0, 0, 400, 300);
    e->loadContent(longRtf("placed", 60));
    // A viewport wider than 300 shows that the field was laid out with the geometry it was given.
    EXPECT_GT(e->viewport()->width(), 300);
    EXPECT_EQ(qRound(e->document()->pageSize().width()), e->viewport()->width());
}

TEST(RichEditReading, AFieldWithTheFocusReadsAtOnce)
{
    auto e = shownField();
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.get()));
    e->setFocus();
    // With the focus on the field, loading reads the whole text at once.
    e->loadContent(longRtf());
    EXPECT_FALSE(e->isReading());
}

TEST(RichEditReading, ContentAsLoadedWhileUnchanged)
{
    const QByteArray data = longRtf();
    auto e = shownField();
    e->loadContent(data);
    // contentAsLoaded returns the loaded bytes while nothing has been changed, before and after
    // the read ends, and returns nothing once the field was changed in any way.
    EXPECT_EQ(e->contentAsLoaded(), data) << "also while reading";
    settle();
    EXPECT_EQ(e->contentAsLoaded(), data);
    QTest::keyClick(e.get(), Qt::Key_X);
    EXPECT_TRUE(e->contentAsLoaded().isEmpty()) << "typed into";

    e->loadContent(data);
    e->setSelection(0, 4);
    RichEdit::CharFormat bold;
    bold.style = RichEdit::Bold;
    e->setSelectionCharFormat(bold, RichEdit::FieldStyle);
    EXPECT_TRUE(e->contentAsLoaded().isEmpty()) << "formatted";

    e->loadContent(data);
    // documentReadSoFar returns a const document; it is cast here only so that its default font
    // can be changed behind the field.
    QTextDocument *doc = const_cast<QTextDocument *>(e->documentReadSoFar());
    doc->setDefaultFont(QFont(QStringLiteral("Courier New"), 14));
    EXPECT_TRUE(e->contentAsLoaded().isEmpty()) << "another default font writes another text";

    // A load that is not RTF has no loaded form to return.
    e->loadContent(QByteArray("plain text"));
    EXPECT_TRUE(e->contentAsLoaded().isEmpty()) << "only RTF";
}

TEST(RichEditReading, BlankAsThePlainTextHasIt)
{
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"blanks", QByteArray("  \t \r\n ")},
        {"separators", QByteArray("{\\rtf1 \\~\\line\\tab\\par\\par}")},
        {"text", QByteArray("{\\rtf1 \\par x}")},
        {"non-breaking space only", QByteArray("{\\rtf1\\ansi \\'a0}")},
        {"picture", QByteArray("{\\rtf1 {\\pict\\wmetafile8 0100}}")},
        {"object", QByteArray("{\\rtf1 {\\object{\\*\\objdata 01}}}")},
        {"table of blanks", QByteArray("{\\rtf1\\trowd\\cellx1000\\intbl \\cell\\row}")},
        {"text after a long blank start", "{\\rtf1 " + QByteArray("\\tab  \\par ").repeated(4000) + "x}"},
        {"long blank text", "{\\rtf1 " + QByteArray("\\tab  \\par ").repeated(4000) + "}"},
    };
    for (const auto &[name, data] : cases) {
        SCOPED_TRACE(name);
        auto e = shownField();
        // The field is checked without settle, so the long cases are answered while the field may
        // still be reading.
        e->loadContent(data);
        QString text = readAtOnce(data)->plainText();
        // Blank means the trimmed plain text is empty, holds no object replacement character and
        // has only characters up to 0x20; the non-breaking space case is named as such and, being
        // above 0x20, is not blank.
        const bool expected = text.trimmed().isEmpty() && !text.contains(QChar::ObjectReplacementCharacter)
                              && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0x20; });
        EXPECT_EQ(e->isBlank(), expected);
    }
}

namespace {

// RTF with a group nested deeper than the reader follows: the field shows "Anfang  Ende".
QByteArray tooDeepRtf(const QByteArray &inner = "x")
{
    // The outer rtf1 group adds one level to the MaxGroupDepth braces, so the inner group sits at
    // depth MaxGroupDepth + 1; the inner text is not shown, which leaves "Anfang  Ende" with two
    // spaces.
    return "{\\rtf1\\ansi Anfang " + QByteArray(rtf::MaxGroupDepth, '{') + inner + QByteArray(rtf::MaxGroupDepth, '}')
        + " Ende\\par}\r\n";
}

} // namespace

// A field whose RTF could not be shown whole is saved as it was loaded until an edit gives
// that up, and each kind of edit asks first; refused, it changes nothing.
TEST(RichEditUnshownContent, SavedAsLoadedUntilAnEditIsAllowed)
{
    const QByteArray data = tooDeepRtf();
    using Edit = std::function<void(RichEdit &)>;
    // Each kind of edit is tried on a fresh field, first with the question refused and then with
    // it allowed.
    const std::pair<const char *, Edit> edits[] = {
        {"typing", [](RichEdit &e) { QTest::keyClick(&e, Qt::Key_N); }},
        {"input method", [](RichEdit &e) {
             QInputMethodEvent commit(QString(), {});
             commit.setCommitString(QStringLiteral("neu"));
             QApplication::sendEvent(&e, &commit);
         }},
        {"paste", [](RichEdit &e) {
             QGuiApplication::clipboard()->setText(QStringLiteral("neu"));
             e.pasteEdit();
         }},
        {"cut", [](RichEdit &e) {
             e.setSelection(0, 6);
             e.cutEdit();
         }},
        {"bold selection", [](RichEdit &e) {
             e.setSelection(0, 6);
             RichEdit::CharFormat bold;
             bold.style = RichEdit::Bold;
             e.setSelectionCharFormat(bold, RichEdit::FieldStyle);
         }},
        {"centred paragraph", [](RichEdit &e) {
             RichEdit::ParaFormat centred;
             centred.alignment = RichEdit::Alignment::Center;
             e.setParagraphFormat(centred, RichEdit::FieldAlignment);
         }},
        {"selection replaced", [](RichEdit &e) {
             e.setSelection(0, 6);
             e.replaceSelection(QStringLiteral("neu"));
         }},
    };
    for (const bool allowed : {false, true}) {
        for (const auto &[name, edit] : edits) {
            SCOPED_TRACE(std::string(name) + (allowed ? ", allowed" : ", refused"));
            auto e = shownField();
            int asked = 0;
            // The handler counts each question and answers it through the pointer it is given.
            QObject::connect(e.get(), &RichEdit::aboutToDropUnshownContent, [&](bool *allow) {
                ++asked;
                *allow = allowed;
            });
            e->loadContent(data);
            EXPECT_TRUE(e->holdsUnshownContent());
            // Saving gives the loaded bytes unchanged, both while reading and after settle.
            EXPECT_EQ(e->saveContent(), data) << "also while reading";
            settle();
            EXPECT_EQ(e->plainText(), QStringLiteral("Anfang  Ende"));
            EXPECT_EQ(e->saveContent(), data);
            EXPECT_FALSE(e->isBlank());

            edit(*e);
            EXPECT_EQ(asked, 1);
            // A refused edit leaves the text, the undo history and the saved bytes exactly as they
            // were.
            if (!allowed) {
                EXPECT_EQ(e->plainText(), QStringLiteral("Anfang  Ende"));
                EXPECT_FALSE(e->canUndo());
                EXPECT_TRUE(e->holdsUnshownContent());
                EXPECT_EQ(e->saveContent(), data);
                continue;
            }
            EXPECT_TRUE(e->canUndo()) << "the edit was made";
            EXPECT_FALSE(e->holdsUnshownContent());
            const QByteArray saved = e->saveContent();
            // Once allowed, the saved form is written from what the field shows: it no longer
            // nests too deep, and its plain text matches the field's.
            EXPECT_NE(saved, data);
            EXPECT_FALSE(rtf::nestsTooDeep(saved));
            EXPECT_EQ(rtf::plainText(saved), e->plainText());
            // A second edit of the same kind does not ask again, since nothing unshown is left to
            // drop.
            edit(*e);
            EXPECT_EQ(asked, 1) << "asked once";
        }
    }
}

TEST(RichEditUnshownContent, OnlyDataThatNestTooDeep)
{
    const struct {
        const char *name;
        QByteArray data;
        bool kept;
        bool blank;
    } cases[] = {
        {"too deep", tooDeepRtf(), true, false},
        {"nothing shown but the groups", "{\\rtf1 " + QByteArray(rtf::MaxGroupDepth, '{') + "x" + QByteArray(rtf::MaxGroupDepth, '}') + "}",
         true, false},
        {"just deep enough", "{\\rtf1 " + QByteArray(rtf::MaxGroupDepth - 1, '{') + "x" + QByteArray(rtf::MaxGroupDepth - 1, '}') + "}",
         false, false},
        {"plain text of braces", QByteArray(rtf::MaxGroupDepth + 5, '{'), false, false},
        {"short RTF", "{\\rtf1 x}", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = shownField();
        e->loadContent(c.data);
        EXPECT_EQ(e->holdsUnshownContent(), c.kept);
        EXPECT_EQ(e->isBlank(), c.blank);
        EXPECT_EQ(e->saveContent() == c.data, c.kept);
    }
    // Content put in by the program replaces what the field did not show, without a question.
    auto e = shownField();
    int asked = 0;
    QObject::connect(e.get(), &RichEdit::aboutToDropUnshownContent, [&](bool *) { ++asked; });
    // A load, a clear and setPlainText each replace the unshown content without asking, which
    // leaves asked at 0.
    for (const auto &replace : std::initializer_list<std::function<void(RichEdit &)>>{
             [](RichEdit &f) { f.loadContent("{\\rtf1 y}"); }, [](RichEdit &f) { f.clearContent(); },
             [](RichEdit &f) { f.setPlainText(QStringLiteral("y")); }}) {
        e->loadContent(tooDeepRtf());
        ASSERT_TRUE(e->holdsUnshownContent());
        replace(*e);
        EXPECT_FALSE(e->holdsUnshownContent());
        EXPECT_FALSE(rtf::nestsTooDeep(e->saveContent()));
    }
    EXPECT_EQ(asked, 0);
}
