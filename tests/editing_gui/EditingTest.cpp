// Text editing on a real main window (offscreen): the element menu's state, colours, formats,
// Copy/Paste Format, keys as the window and the fields receive them (including AltGr and input
// method text), moving between the fields of a four-field page, the change test, word wrap,
// paste as text and protected text.
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "layout/FullPageView.h"
#include "freeform/FreeformSession.h"
#include "navigation/CategorySearch.h"
#include "navigation/FindInAllDialog.h"
#include "navigation/HistoryBox.h"
#include "storage/CategorySession.h"
#include "editing/RichTextCommands.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "storage/CategoryFiles.h"
#include "storage/CategoryFormat.h"
#include "tests/support/CategoryWindowHelpers.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace storage;

// The addresses handed to the desktop.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    // Collects the URLs handed to it, in order, once it is registered as the https handler.
    QList<QUrl> urls;
public Q_SLOTS:
    // setUrlHandler calls the handler by its method name, so open has to be a slot.
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

// Field 1: "plain " then "red words" in red, 12 points. Field 2: "second field". Field 3 and 4
// hold two lines, the last of field 3 a single blank.
const QByteArray kField1 = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
                           "\\f0\\fs24 plain \\cf1 red words\\cf0\\par}";
// \fs24 is RTF's font size in half-points, so each field is 12 points; the font size test starts
// from that.
const QByteArray kField2 = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 second field\\par}";
// The fields read "one", "two" and an empty paragraph: three lines, the last blank, with nothing
// below field 3.
const QByteArray kField3 = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 one\\par two\\par \\par}";
// "open " is five characters, so "locked" (RTF \protect) covers offsets 5 to 10.
const QByteArray kProtected = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 open {\\protect locked} text\\par}";

// Two pages, each with page design 11, descriptions d1 to d4 and four non-empty fields holding
// kField1, kField2, kField3 and fourth. Passing kProtected as fourth puts protected text into
// field 4.
Category fourFields(const QByteArray &fourth = kField3)
{
    Category c;
    for (int p = 1; p <= 2; ++p) {
        CategoryPage page;
        page.caption = QStringLiteral("Page %1").arg(p);
        page.titleText = QStringLiteral("Title %1").arg(p);
        page.design = 11; // FOUR_FIELDS_SQUARES
        const QByteArray contents[] = {kField1, kField2, kField3, fourth};
        for (int f = 1; f <= 4; ++f) {
            CategoryField field;
            field.descriptionText = QStringLiteral("d%1").arg(f);
            field.isEmpty = false;
            field.content = contents[f - 1];
            page.fields.push_back(field);
        }
        c.pages.push_back(page);
    }
    return c;
}

class Editing : public ::testing::Test
{
protected:
    void SetUp() override { open(fourFields()); }

    // Can be called again while a window is open: assigning form destroys the old window.
    // XDG_STATE_HOME points into the temporary directory. Write protection is cleared before the
    // file is written, so the same path can be rewritten on a reopen. The waits for exposure and
    // activation, and leaving a pending size move, let focus and key events behave as for a user.
    // Clearing shown lets a test see only its own dialogs.
    void open(const Category &category)
    {
        dialogs = ScriptedDialogs::install();
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
        path = dir.filePath(QStringLiteral("Notes.qlw"));
        clearWriteProtection(path);
        ASSERT_TRUE(testfiles::writeAll(path, serializeCategory(category)));
        form = windowtest::openCategoryWindow(path);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        if (form->part<PageStack>().isSizing())
            WindowTestPeer(*form).exitSizeMove();
        ASSERT_FALSE(form->part<CategorySession>().isModified());
        dialogs->shown.clear();
    }

    // The window is destroyed before the protection is cleared, the same order the per-case loop
    // below uses before it reopens the file.
    void TearDown() override
    {
        form.reset();
        clearWriteProtection(path);
    }

    // The field, line and title helpers all address page 1. Fields are numbered from 1.
    RichEdit *field(int n) const { return form->part<PageStack>().getTextField(1, n); }
    SingleLineEdit *description(int n) const { return form->part<PageStack>().getDescriptionLine(1, n); }
    SingleLineEdit *title() const { return form->part<PageStack>().getTitleLine(1); }
    QAction *act(const char *name) const { return form->part<RichTextCommands>().action(name); }

    // Opens the element menu on e and leaves it open for a look at its items.
    void openMenu(QWidget *e)
    {
        // The popup sets each item's visibility and enabled state for e. Hiding the menu right
        // away leaves those states to read without running a menu loop.
        form->part<RichTextCommands>().popup(e, e->mapToGlobal(QPoint(5, 5)), false);
        form->part<RichTextCommands>().menu()->hide();
    }

    // A key as the user presses it: through the window first, then the focused control.
    void press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
    {
        // Focus is set and its events are processed first, so the window's key handling sees the
        // right focused element. text is the character the key would produce, for example QChar(2)
        // for Ctrl+B, which a handled key must not type.
        target->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key(key), text, modifiers);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key(key), text, modifiers);
    }

    // A QTextCursor reports the format of the character before it, hence position + 1. Text
    // without a foreground brush counts as black.
    static QColor colorAt(RichEdit *t, int position)
    {
        QTextCursor c(t->document());
        c.setPosition(position + 1);
        const QBrush b = c.charFormat().foreground();
        return b.style() == Qt::NoBrush ? QColor(Qt::black) : b.color();
    }

    ScriptedDialogs *dialogs = nullptr;
    // Holds the category file and the state directory of the run.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<MainWindow> form;
};

// ------------------------------------------------------------------ the element menu

TEST_F(Editing, MenuStateFollowsTheElementAndTheModes)
{
    // Each row sets a mode and names an element. Its flags say whether the field-only items and
    // the full-page item are visible, whether the shrink item is visible, and whether the two
    // design items are enabled.
    struct Row {
        const char *name;
        std::function<QWidget *()> element;
        std::function<void()> mode;
        bool fieldItems, view, shrink, designs;
    };
    const Row rows[] = {
        {"text field", [this] { return field(1); }, [] {}, true, true, false, true},
        {"description line", [this] { return description(1); }, [] {}, false, true, false, true},
        {"title line", [this] { return title(); }, [] {}, false, false, false, true},
        {"full-page view", [this] { return field(1); }, [this] { form->part<FullPageView>().setActive(true); }, true, false, true, false},
        {"freeform mode", [this] { return field(1); }, [this] { form->part<FreeformSession>().enter(); }, true, false, false, false},
    };
    for (const Row &r : rows) {
        // The mode is set before the element is fetched, since the full-page view and freeform
        // mode can change which element r.element() reaches.
        r.mode();
        openMenu(r.element());
        EXPECT_EQ(act("mnuFormat")->isVisible(), r.fieldItems) << r.name;
        EXPECT_EQ(act("mnuRedo")->isVisible(), r.fieldItems) << r.name;
        EXPECT_EQ(act("mnuCopyFormat")->isVisible(), r.fieldItems) << r.name;
        EXPECT_EQ(act("mnuPasteFormat")->isVisible(), r.fieldItems) << r.name;
        EXPECT_EQ(act("mnuMaximizeField")->isVisible(), r.view) << r.name;
        // In freeform mode the shrink item's visibility is not checked.
        if (!form->part<FreeformSession>().isActive())
            EXPECT_EQ(act("mnuMinimizeField")->isVisible(), r.shrink) << r.name;
        EXPECT_EQ(act("mnuFreeformDesignRichEdit")->isEnabled(), r.designs) << r.name;
        EXPECT_EQ(act("mnuPageDesignRichEdit")->isEnabled(), r.designs) << r.name;
        // Only the English bold item shows, whatever the element or mode.
        EXPECT_TRUE(act("mnuBoldEnglish")->isVisible());
        EXPECT_FALSE(act("mnuBoldGerman")->isVisible());
        // Both modes are switched off after every row, even ones that never set them, so the next
        // row starts from the plain window.
        form->part<FullPageView>().setActive(false);
        form->part<FreeformSession>().leave();
    }
}

TEST_F(Editing, MenuEnablesByClipboardSelectionAndCopiedFormat)
{
    QGuiApplication::clipboard()->clear();
    field(1)->setSelection(0, 0);
    openMenu(field(1));
    EXPECT_FALSE(act("mnuPaste")->isEnabled());
    EXPECT_FALSE(act("mnuPastePlainText")->isEnabled());
    EXPECT_FALSE(act("mnuCut")->isEnabled());
    // With no selection, an empty clipboard and no Copy Format yet, the paste, cut, paste-format
    // and undo items are all disabled.
    EXPECT_FALSE(act("mnuPasteFormat")->isEnabled()); // nothing copied yet
    EXPECT_FALSE(act("mnuUndo")->isEnabled());

    QGuiApplication::clipboard()->setText(QStringLiteral("some text"));
    // A five-character selection enables Cut and Copy. The clipboard text enables both pastes, and
    // Copy Format stores a format, which enables Paste Format.
    field(1)->setSelection(0, 5);
    act("mnuCopyFormat")->trigger();
    openMenu(field(1));
    EXPECT_TRUE(act("mnuPaste")->isEnabled());
    EXPECT_TRUE(act("mnuPastePlainText")->isEnabled());
    EXPECT_TRUE(act("mnuCut")->isEnabled());
    EXPECT_TRUE(act("mnuCopy")->isEnabled());
    EXPECT_TRUE(act("mnuPasteFormat")->isEnabled());
}

// ------------------------------------------------------------------ colours and formats

TEST_F(Editing, RedOnRedChangesNothingAndLocksNothing)
{
    RichEdit *t = field(1);
    // "plain " is six characters, so offsets 6 to 14 are the red words. Making red text red must
    // neither mark the category nor leave an undo step.
    t->setSelection(6, 9); // "red words"
    form->part<RichTextCommands>().setTextColor(t, Qt::red);
    EXPECT_FALSE(form->part<CategorySession>().isModified());
    EXPECT_FALSE(t->canUndo());

    t->setSelection(3, 0); // no selection
    form->part<RichTextCommands>().setTextColor(t, Qt::blue);
    EXPECT_FALSE(form->part<CategorySession>().isModified());

    // Offsets 2 to 7 are "ain re": four black characters and two red. Colouring them changes text,
    // so the category is marked, all six end up red, and offset 0 stays black.
    t->setSelection(2, 6); // "ain re": partly red
    form->part<RichTextCommands>().setTextColor(t, Qt::red);
    EXPECT_TRUE(form->part<CategorySession>().isModified());
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(colorAt(t, i), QColor(Qt::red)) << i;
    EXPECT_EQ(colorAt(t, 0), QColor(Qt::black));
}

TEST_F(Editing, CtrlRColoursAWholeDescriptionLine)
{
    SingleLineEdit *d = description(2);
    // One character is selected, yet Ctrl+R colours the whole line. The text must stay "d2": the
    // key must not type a character.
    d->setSelection(0, 1);
    press(d, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(d->fontColor(), QColor(Qt::red));
    EXPECT_TRUE(form->part<CategorySession>().isModified());
    EXPECT_EQ(d->text(), QStringLiteral("d2"));
}

TEST_F(Editing, ColoursOfAWriteProtectedCategoryChangeNothing)
{
    // The scripted dialog gets one answer, false. Neither the colour nor the background may
    // change, and the category stays unmarked.
    ASSERT_TRUE(setWriteProtection(path)); // as another instance holding changes does
    dialogs->ignoreAnswers = {false};
    SingleLineEdit *d = description(1);
    form->part<RichTextCommands>().setTextColor(d, Qt::red);
    EXPECT_EQ(d->fontColor(), QColor(Qt::black));
    form->part<RichTextCommands>().setBackgroundColor(field(2), Qt::yellow);
    EXPECT_EQ(field(2)->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_FALSE(form->part<CategorySession>().isModified());
}

TEST_F(Editing, BackgroundColourRemovesHighlights)
{
    RichEdit *t = field(2);
    // A yellow character background on "second" is set first. The field background must then
    // remove that highlight and restore the caret at 3 with no selection.
    t->setSelection(0, 6);
    RichEdit::CharFormat f;
    f.backColor = QColor(Qt::yellow);
    t->setSelectionCharFormat(f, RichEdit::FieldBackColor);
    t->setSelection(3, 0);
    form->part<RichTextCommands>().setBackgroundColor(t, QColor(0xE8, 0xE8, 0xE8));
    EXPECT_EQ(t->palette().color(QPalette::Base), QColor(0xE8, 0xE8, 0xE8));
    QTextCursor c(t->document());
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().background().style(), Qt::NoBrush);
    EXPECT_EQ(t->selLength(), 0);
    EXPECT_EQ(t->selStart(), 3);
}

TEST_F(Editing, IndentsAndBullets)
{
    RichEdit *t = field(2);
    struct Step {
        const char *name;
        std::function<void()> command;
        double firstIndent;
        bool bullets;
    };
    auto setIndent = [t](double v) {
        RichEdit::ParaFormat p;
        p.firstIndent = v;
        t->setParagraphFormat(p, RichEdit::FieldFirstIndent);
    };
    // Indents move in steps of 10 and un-indent stops at 0: from 7 it goes to 0, not to -3.
    // Bullets set a first indent of 5, and toggling them again removes both the bullets and the
    // indent. A decimal list is also switched off by the toggle.
    const Step steps[] = {
        {"indent", [&] { form->part<RichTextCommands>().changeFirstIndent(t, true); }, 10, false},
        {"indent again", [&] { form->part<RichTextCommands>().changeFirstIndent(t, true); }, 20, false},
        {"un-indent", [&] { form->part<RichTextCommands>().changeFirstIndent(t, false); }, 10, false},
        {"un-indent at 7", [&] { setIndent(7); form->part<RichTextCommands>().changeFirstIndent(t, false); }, 0, false},
        {"bullets on", [&] { form->part<RichTextCommands>().toggleBullets(t); }, 5, true},
        {"bullets off", [&] { form->part<RichTextCommands>().toggleBullets(t); }, 0, false},
        {"numbering off too", [&] {
             QTextListFormat lf;
             lf.setStyle(QTextListFormat::ListDecimal);
             t->textCursor().createList(lf);
             form->part<RichTextCommands>().toggleBullets(t);
         }, 0, false},
    };
    for (const Step &s : steps) {
        s.command();
        EXPECT_DOUBLE_EQ(t->paragraphFormat().firstIndent, s.firstIndent) << s.name;
        EXPECT_EQ(t->paragraphFormat().bullets, s.bullets) << s.name;
    }
}

TEST_F(Editing, FontSizeKeysOnMainKeyboardAndKeypad)
{
    RichEdit *t = field(2);
    t->setSelection(0, 6);
    ASSERT_DOUBLE_EQ(t->selectionCharFormat().size, 12);
    // Key_Plus arrives with Shift from the main keyboard and with Keypad from the keypad, and each
    // adds one point: 12, 13, 14. The two minus keys take it back to 12.
    press(t, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("+"));
    EXPECT_DOUBLE_EQ(t->selectionCharFormat().size, 13);
    press(t, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, QStringLiteral("+"));
    EXPECT_DOUBLE_EQ(t->selectionCharFormat().size, 14);
    press(t, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, QStringLiteral("-"));
    press(t, Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
    EXPECT_DOUBLE_EQ(t->selectionCharFormat().size, 12);
    press(t, Qt::Key_Tab, Qt::ControlModifier, QStringLiteral("\t"));
    EXPECT_DOUBLE_EQ(t->paragraphFormat().firstIndent, 10);
    press(t, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\t"));
    EXPECT_DOUBLE_EQ(t->paragraphFormat().firstIndent, 0);
    // The text is unchanged and focus stays in the field: neither "+", "-" nor the tab character
    // was typed.
    EXPECT_EQ(t->plainText(), QStringLiteral("second field"));
    EXPECT_EQ(QApplication::focusWidget(), t);
}

TEST_F(Editing, LongTitlesAndDescriptionsKeepEveryCharacter)
{
    // 40000 characters must survive both single-line elements without being cut.
    const QString text(40000, u'x');
    title()->setText(text);
    description(1)->setText(text);
    EXPECT_EQ(title()->text().size(), text.size());
    EXPECT_EQ(description(1)->text().size(), text.size());
}

TEST_F(Editing, CopyFormatThenPasteFormat)
{
    RichEdit *from = field(1);
    from->setFocus();
    // Offsets 6 to 8 are "red", already red. Bold and centring are added, so Copy Format takes
    // colour, style, size and alignment together.
    from->setSelection(6, 3);
    form->part<RichTextCommands>().toggleStyle(from, RichEdit::Bold);
    RichEdit::ParaFormat centred;
    centred.alignment = RichEdit::Alignment::Center;
    from->setParagraphFormat(centred, RichEdit::FieldAlignment);
    openMenu(from);
    act("mnuCopyFormat")->trigger();

    RichEdit *to = field(2);
    to->setSelection(0, 6);
    openMenu(to);
    act("mnuPasteFormat")->trigger();
    // Colour, bold, size and the paragraph's alignment all reach "second".
    const RichEdit::CharFormat f = to->selectionCharFormat();
    EXPECT_EQ(f.color, QColor(Qt::red));
    EXPECT_EQ(f.style, int(RichEdit::Bold));
    EXPECT_DOUBLE_EQ(f.size, 12);
    EXPECT_EQ(to->paragraphFormat().alignment, RichEdit::Alignment::Center);
}

TEST_F(Editing, RestoreStandardFormat)
{
    RichEdit *t = field(1);
    // Offsets 0 to 14 cover the whole first field. Afterwards there is no style, the font and size
    // come from the settings and the page, and there is no background colour.
    t->setSelection(0, 15);
    form->part<RichTextCommands>().toggleStyle(t, RichEdit::Bold);
    form->part<RichTextCommands>().restoreStandardFormat(t);
    const RichEdit::CharFormat f = t->selectionCharFormat();
    EXPECT_EQ(f.style, 0);
    EXPECT_EQ(f.name, form->part<UserSettings>().values().userFontMain);
    EXPECT_DOUBLE_EQ(f.size, form->part<PageStack>().textFontSize());
    EXPECT_FALSE(f.backColor.has_value());
}

// ------------------------------------------------------------------ keys

TEST_F(Editing, CtrlBThroughTheWindowMakesBoldAndMarksTheCategory)
{
    RichEdit *t = field(2);
    t->setSelection(0, 6);
    // QChar(2) is what Ctrl+B produces. The format must change while the text keeps every
    // character.
    press(t, Qt::Key_B, Qt::ControlModifier, QString(QChar(2)));
    EXPECT_EQ(t->selectionCharFormat().style, int(RichEdit::Bold));
    EXPECT_TRUE(form->part<CategorySession>().isModified());
    EXPECT_EQ(t->plainText(), QStringLiteral("second field"));
    // Ctrl+I is the window's (row 14) and reaches the focused field.
    press(t, Qt::Key_I, Qt::ControlModifier, QString(QChar(9)));
    EXPECT_EQ(t->selectionCharFormat().style, int(RichEdit::Bold | RichEdit::Italic));
    EXPECT_EQ(t->plainText(), QStringLiteral("second field"));
}

TEST_F(Editing, AltGrAndInputMethodTextArriveAndAskForTheLock)
{
    RichEdit *t = field(2);
    t->setSelection(0, 0);
    // AltGr as Ctrl+Alt, the group-switch modifier and an input-method commit each insert their
    // character at the caret, which advances. So the field ends with "€@é" before the old text.
    press(t, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("€"));
    press(t, Qt::Key_Q, Qt::GroupSwitchModifier, QStringLiteral("@"));
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("é"));
    QCoreApplication::sendEvent(t, &composed);
    EXPECT_EQ(t->plainText(), QStringLiteral("€@ésecond field"));
    EXPECT_TRUE(form->part<CategorySession>().isModified());

    // Another instance holds the file: AltGr text is refused like any typing.
    open(fourFields());
    ASSERT_TRUE(setWriteProtection(path));
    RichEdit *u = field(2);
    u->setSelection(0, 0);
    press(u, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("€"));
    EXPECT_EQ(u->plainText(), QStringLiteral("second field"));
    EXPECT_FALSE(form->part<CategorySession>().isModified());
}

TEST_F(Editing, AHandledKeyDoesNotEatTheNextCharacter)
{
    // Up on the first line moves to the element above and sets the character to drop; no
    // character follows an arrow, so the next key typed elsewhere must arrive.
    RichEdit *t = field(3);
    t->setSelection(0, 0);
    press(t, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), description(3));
    testsupport::control<QLineEdit>(*form, "edtSearchBox")->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(testsupport::control<QLineEdit>(*form, "edtSearchBox"), Qt::Key_X, Qt::NoModifier);
    EXPECT_EQ(testsupport::control<QLineEdit>(*form, "edtSearchBox")->text(), QStringLiteral("x"));
}

TEST_F(Editing, MovingBetweenTheFieldsOfAFourFieldPage)
{
    // from gives the element that starts, caret places the caret after the loop has put a field's
    // caret at 0, and expected gives the element focus must reach. A null result from expected
    // means there is no element to go to.
    struct Move {
        const char *name;
        std::function<QWidget *()> from;
        std::function<void()> caret;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<QWidget *()> expected;
    };
    // Builds a lambda that asks PageStack, at run time, for the neighbour of an element found by
    // the given search method. The expected element therefore follows the page layout instead of
    // being fixed here.
    auto neighbour = [this](QWidget *(PageStack::*search)(QWidget *), std::function<QWidget *()> of) {
        return [this, search, of] { return (form->part<PageStack>().*search)(of()); };
    };
    const Move moves[] = {
        {"Enter in a description line", [this] { return description(1); }, [] {}, Qt::Key_Return, Qt::NoModifier,
         [this] { return field(1); }},
        {"Shift+Enter in a field", [this] { return field(1); }, [] {}, Qt::Key_Return, Qt::ShiftModifier,
         [this] { return description(1); }},
        {"Up in a description line", [this] { return description(1); }, [] {}, Qt::Key_Up, Qt::NoModifier,
         [this] { return title(); }},
        {"Down on the last line", [this] { return field(1); }, [] {}, Qt::Key_Down, Qt::NoModifier,
         neighbour(&PageStack::getLowerQuilloryElement, [this] { return field(1); })},
        {"Down before a blank last line, nothing below", [this] { return field(3); },
         [this] { field(3)->setSelection(4, 0); }, Qt::Key_Down, Qt::NoModifier, [] { return nullptr; }},
        {"Right at the end", [this] { return field(1); }, [this] { field(1)->setSelection(15, 0); }, Qt::Key_Right,
         Qt::NoModifier, neighbour(&PageStack::getRightQuilloryElement, [this] { return field(1); })},
        {"Left at the start", [this] { return field(2); }, [] {}, Qt::Key_Left, Qt::NoModifier,
         neighbour(&PageStack::getLeftQuilloryElement, [this] { return field(2); })},
    };
    // The "nothing below" row depends on field 3 having no lower element.
    ASSERT_EQ(form->part<PageStack>().getLowerQuilloryElement(field(3)), nullptr);
    for (const Move &m : moves) {
        QWidget *from = m.from();
        from->setFocus();
        if (auto *f = qobject_cast<RichEdit *>(from))
            f->setSelection(0, 0);
        m.caret();
        // No element there: the key is used up and the caret stays.
        QWidget *expected = m.expected() ? m.expected() : from;
        auto *t = qobject_cast<RichEdit *>(from);
        // The caret is recorded before the key, so a row that stays can show it did not move.
        const int caret = t ? t->selStart() : -1;
        press(from, m.key, m.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), expected) << m.name << " went to "
                                                         << qPrintable(QApplication::focusWidget()->objectName());
        if (expected == from)
            EXPECT_EQ(t->selStart(), caret) << m.name;
    }
    // Enter inside a field breaks the line; Down inside the text moves the caret.
    RichEdit *t = field(3);
    t->setSelection(0, 0);
    press(t, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), t);
    press(t, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), t);
    EXPECT_EQ(t->document()->blockCount(), 4);
}

TEST_F(Editing, WindowKeysReachTheWindowFromAnyField)
{
    RichEdit *t = field(1);
    ASSERT_EQ(form->part<PageStack>().pageCount(), 2);
    // Ctrl+T inserts a page after the current one, Alt+Left and Alt+Right change the page,
    // Alt+Right on the last page does nothing.
    press(t, Qt::Key_T, Qt::ControlModifier, QString(QChar(20)));
    EXPECT_EQ(form->part<PageStack>().pageCount(), 3);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 1);
    // Focus may be nowhere after the insert, so the key falls back to the window.
    press(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 0);
    // Three Alt+Right presses from index 0 reach 1 and then 2. The third does nothing on the last
    // page.
    for (int i = 0; i < 3; ++i)
        press(field(1), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 2);
    // Ctrl+S saves: the change mark goes.
    ASSERT_TRUE(form->part<CategorySession>().isModified());
    // The key goes to the current page's first field, wherever the page changes left the window.
    // QChar(19) is what Ctrl+S produces.
    press(form->part<PageStack>().getTextField(form->part<PageStack>().currentPage(), 1), Qt::Key_S, Qt::ControlModifier, QString(QChar(19)));
    EXPECT_FALSE(form->part<CategorySession>().isModified());
}

// The window keys whose commands belong to the window itself or to another part of the program
// (history, search, the window's size, staying on top, help, the end) do what their buttons and
// menu items do, pressed in a field.
TEST_F(Editing, WindowKeysRunTheCommandsOfTheWindowAndOtherParts)
{
    const QString second = dir.filePath(QStringLiteral("Second.qlw"));
    ASSERT_TRUE(testfiles::writeAll(second, serializeCategory(fourFields())));
    // opened is registered for https here and removed at the end, before it goes out of scope.
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    bool stayOnTop = false;
    auto currentField = [this] { return form->part<PageStack>().getTextField(form->part<PageStack>().currentPage(), 1); };
    // Adds the category on screen to the history first, so going back from the second file has
    // somewhere to go.
    auto openSecond = [&] {
        // The category on screen is in the history, as after start-up.
        form->part<HistoryBox>().addActualCategoryToHistory(form->part<PageStack>().currentPage());
        ASSERT_TRUE(form->openCategoryFile(second));
        ASSERT_EQ(form->part<CategorySession>().currentCategoryPath(), second);
    };
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> before;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"Alt+Enter maximizes", Qt::Key_Return, Qt::AltModifier, {},
         [&] { return bool(form->windowState() & Qt::WindowMaximized); }},
        {"F12 minimizes", Qt::Key_F12, Qt::NoModifier, {}, [&] { return bool(form->windowState() & Qt::WindowMinimized); }},
        {"Alt+T switches staying on top", Qt::Key_T, Qt::AltModifier,
         [&] { stayOnTop = form->part<UserSettings>().values().userWindowStayOnTop; },
         [&] { return form->part<UserSettings>().values().userWindowStayOnTop != stayOnTop; }},
        {"F1 opens the online manual", Qt::Key_F1, Qt::NoModifier, [&] { opened.urls.clear(); },
         [&] { return opened.urls == QList<QUrl>{QUrl(QStringLiteral("https://quillory.org/files/en/manual/"))}; }},
        {"F3 searches the word of the search box", Qt::Key_F3, Qt::NoModifier,
         [&] { testsupport::control<QLineEdit>(*form, "edtSearchBox")->setText(QStringLiteral("field")); },
         [&] { return form->part<CategorySearch>().state() == SearchState::Found; }},
        {"Ctrl+Shift+F finds in all categories", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, {},
         [&] { return form->part<FindInAllDialog>().isVisible(); }},
        {"Ctrl+Down goes back", Qt::Key_Down, Qt::ControlModifier, openSecond,
         [&] { return form->part<CategorySession>().currentCategoryPath() == path; }},
        {"Ctrl+Up goes forward", Qt::Key_Up, Qt::ControlModifier,
         [&] {
             // Goes to the second file and back with Ctrl+Down, so Ctrl+Up has a step forward to
             // take.
             openSecond();
             press(currentField(), Qt::Key_Down, Qt::ControlModifier);
             ASSERT_EQ(form->part<CategorySession>().currentCategoryPath(), path);
         },
         [&] { return form->part<CategorySession>().currentCategoryPath() == second; }},
        {"Ctrl+1 on the first page goes home", Qt::Key_1, Qt::ControlModifier,
         [&] { form->part<UserSettings>().update([&](TUser &u) { u.userHomeFileAndPath = second; }); },
         [&] { return form->part<CategorySession>().currentCategoryPath() == second; }},
        {"Ctrl+F4 ends the program", Qt::Key_F4, Qt::ControlModifier, {}, [&] { return form->hasQuit(); }},
    };
    // Every case reopens the file in a new window, so no case sees the state of another. Every
    // case must finish without showing any dialog.
    for (const Case &c : cases) {
        form.reset();
        clearWriteProtection(path);
        open(fourFields());
        if (c.before)
            c.before();
        press(currentField(), c.key, c.modifiers);
        EXPECT_TRUE(c.done()) << c.name;
        EXPECT_TRUE(dialogs->shown.isEmpty()) << c.name << ": " << dialogs->texts().join(u'|').toStdString();
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// The element menu's items of the modes and of the page design.
TEST_F(Editing, MenuItemsRunTheModesAndThePageDesign)
{
    openMenu(field(1));
    act("mnuMaximizeField")->trigger();
    EXPECT_TRUE(form->part<FullPageView>().isActive());
    openMenu(field(1));
    act("mnuMinimizeField")->trigger();
    EXPECT_FALSE(form->part<FullPageView>().isActive());

    // The page design command runs: its chooser opens (and is closed here).
    QSignalSpy design(form->part<Commands>().action(u"mnuPageDesign"), &QAction::triggered);
    // Triggering the design item runs the chooser modally and does not return until it closes. The
    // timer fires inside that loop every 10 ms and closes whatever modal widget is active.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *chooser = QApplication::activeModalWidget())
            chooser->close();
    });
    closer.start(10);
    openMenu(field(1));
    act("mnuPageDesignRichEdit")->trigger();
    closer.stop();
    // The page design command ran exactly once through the element menu.
    EXPECT_EQ(design.count(), 1);

    openMenu(field(1));
    act("mnuFreeformDesignRichEdit")->trigger();
    EXPECT_TRUE(form->part<FreeformSession>().isActive()) << dialogs->texts().join(u'|').toStdString();
    // Freeform mode, entered from the menu, is cancelled before the test ends.
    form->part<FreeformSession>().cancel();
}

TEST_F(Editing, F5EntersFreeformModeWhoseKeysComeFirst)
{
    press(field(1), Qt::Key_F5);
    ASSERT_TRUE(form->part<FreeformSession>().isActive()) << dialogs->texts().join(u'|').toStdString();
    // ESC now cancels freeform mode instead of minimizing the window.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
    // The key goes to the focused widget, or to the window if nothing has focus.
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(form->part<FreeformSession>().isActive());
    EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);
}

TEST_F(Editing, EnterInAFieldEditsWhileAHitIsShown)
{
    // Searching "field" shows a five-character hit in field 2, with the hit selected.
    testsupport::control<QLineEdit>(*form, "edtSearchBox")->setText(QStringLiteral("field"));
    form->part<CategorySearch>().startSearch();
    ASSERT_EQ(form->part<CategorySearch>().state(), SearchState::Found);
    RichEdit *hit = field(2);
    ASSERT_EQ(hit->selLength(), 5);
    const QString before = hit->plainText();
    // The user goes into the field with the hit and presses Enter: a line break, not the next hit.
    press(hit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), hit);
    // One more line break, focus still in the field, and the search back to Idle: Enter edited the
    // text instead of going to the next hit.
    EXPECT_EQ(hit->plainText().count(u'\n'), before.count(u'\n') + 1) << hit->plainText().toStdString();
    EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Idle);
}

// ------------------------------------------------------------------ change test, wrap, paste, protection

TEST_F(Editing, WordWrapReachesBuiltFieldsOnly)
{
    RichEdit *t = field(1);
    ASSERT_TRUE(t->wordWrap());
    // Page 2 has not been built yet. Applying the setting reaches the four built fields of page 1
    // and leaves page 2 pending. When page 2's field is fetched, it is built with the new setting.
    ASSERT_TRUE(form->part<PageStack>().isPagePending(2));
    form->part<UserSettings>().update([&](TUser &u) { u.userWordWrap = false; });
    form->part<PageStack>().performWordWrap();
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(field(n)->wordWrap()) << n;
    EXPECT_TRUE(form->part<PageStack>().isPagePending(2));
    EXPECT_FALSE(form->part<PageStack>().getTextField(2, 1)->wordWrap()); // built later with the setting
}

TEST_F(Editing, PasteAsTextTakesTheStandardFormatAndCleansTheText)
{
    RichEdit *t = field(1);
    t->setFocus();
    QCoreApplication::processEvents();
    t->setSelection(6, 3); // red "red"
    // The clipboard holds "a", CR LF, "b", NUL, "c", CR, "d". Pasted as text over "red" (offsets 6
    // to 8), CR LF and the lone CR each become one line break and NUL is dropped. That gives
    // "plain a\nbc\nd words".
    QGuiApplication::clipboard()->setText(QStringLiteral("a\r\nb") + QChar(0) + QStringLiteral("c\rd"));
    press(t, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(22)));
    EXPECT_EQ(t->plainText(), QStringLiteral("plain a\nbc\nd words"));
    QTextCursor c(t->document());
    c.setPosition(8);
    // The pasted text takes the field's standard text colour, not the red it replaced.
    EXPECT_EQ(c.charFormat().foreground().style() == Qt::NoBrush ? QColor(Qt::black) : c.charFormat().foreground().color(),
              t->palette().color(QPalette::WindowText));
    EXPECT_TRUE(form->part<CategorySession>().isModified());
}

TEST_F(Editing, TypingOverProtectedTextUnprotectsTheField)
{
    // The window is destroyed before the file is rewritten with kProtected as field 4.
    form.reset();
    open(fourFields(kProtected));
    RichEdit *t = field(4);
    // Offsets 6 and 7 are "oc", inside "locked". Typing "x" replaces them, giving "lxked".
    t->setSelection(6, 2); // inside "locked"
    press(t, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(t->plainText(), QStringLiteral("open lxked text"));
    // After the edit no fragment of the field, including the rest of "locked", still carries the
    // protected property.
    for (QTextBlock b = t->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            EXPECT_FALSE(it.fragment().charFormat().boolProperty(RichEdit::ProtectedProperty));
}

} // namespace

#include "EditingTest.moc"
