// The keys of the main window and of its page elements, and the element change test.
#include "editing/KeyboardCommands.h"

#include "layout/FullPageView.h"
#include "layout/PageModes.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "editing/EditingSession.h"
#include "editing/KeyTable.h"
#include "editing/RichTextCommands.h"
#include "editing/TextFormatRules.h"
#include "editing/clipboard/PageClipboard.h"
#include "navigation/CategorySearch.h"
#include "platform/EditMenu.h"
#include "platform/Messages.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "settings/UserSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>


namespace {

// The %s is replaced by kMaxPages through a plain text replace rather than printf formatting.
const QString kPageLimitText = QStringLiteral(
    "It is not possible to insert a new page because\r\nthe maximum of %s pages has been reached.");
const QString kFieldFullText = QStringLiteral("Text field is full! Delete some lines or use another one!");
// A text field holds at most this many characters; lines have no limit.
constexpr qint64 kTextFieldMaxLength = 2147483645;

keys::KeyStroke strokeOf(const QKeyEvent *event)
{
    return {event->key(), event->modifiers()};
}

// These are the keys for which the caret position is read before the element decision is made.
bool isCaretKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    default: return false;
    }
}

} // namespace

KeyboardCommands::KeyboardCommands(QWidget &window, const WindowControls &controls, PageStack &pages,
                                   CategorySession &session, UserSettings &settings, Messages &messages,
                                   PageModes &modes, CategorySearch &search, EditingSession &editing,
                                   RichTextCommands &richText, PageClipboard &clipboard,
                                   std::function<bool()> isStarting)
    : m_window(window),
      m_controls(controls),
      m_pages(pages),
      m_session(session),
      m_settings(settings),
      m_messages(messages),
      m_modes(modes),
      m_search(search),
      m_editing(editing),
      m_richText(richText),
      m_clipboard(clipboard),
      m_isStarting(std::move(isStarting))
{
    // The filter is application-wide, so every key press of every widget passes through
    // eventFilter first. The destructor removes it again.
    qApp->installEventFilter(this);
}

KeyboardCommands::~KeyboardCommands()
{
    qApp->removeEventFilter(this);
}

// Only text fields and lines get a keyDown handler. The element decision runs first because it may
// set swallowChar, which handleWindowCharacter then checks. The key counts as handled if either of
// the two claims it.
void KeyboardCommands::wireElement(QWidget *element)
{
    if (auto *t = qobject_cast<RichEdit *>(element)) {
        connect(t, &RichEdit::keyDown, this, [this, t](QKeyEvent *e, bool *handled) {
            const bool consumed = elementKeyPressed(t, e);
            const bool dropped = handleWindowCharacter(e);
            *handled = consumed || dropped;
        });
    } else if (auto *l = qobject_cast<SingleLineEdit *>(element)) {
        connect(l, &SingleLineEdit::keyDown, this, [this, l](QKeyEvent *e, bool *handled) {
            const bool consumed = elementKeyPressed(l, e);
            const bool dropped = handleWindowCharacter(e);
            *handled = consumed || dropped;
        });
    }
}

// An element is a field or line that the page stack finds under that widget's own object name. A
// widget of the right type whose name leads elsewhere does not count.
bool KeyboardCommands::isElement(const QWidget *w) const
{
    return (qobject_cast<const RichEdit *>(w) || qobject_cast<const SingleLineEdit *>(w))
        && m_pages.findElement(w->objectName()) == w;
}

// Runs the window shortcuts for key presses inside the main window, and only on the widget that
// receives the key first.
bool KeyboardCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != &m_window)
        return false;
    // Only the first delivery: a key the control ignores travels on to its parents.
    QWidget *focus = QApplication::focusWidget();
    // With nothing focused, the key is taken only when the window itself is the target.
    if (w != (focus ? focus : &m_window))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // A consumed window key eats the event. The call that follows clears any swallow flag it set.
    if (handleWindowKey(key)) {
        handleWindowCharacter(key);
        return true;
    }
    // An element runs its own key handler first and then takes the character.
    if (isElement(w))
        return false;
    // For controls that are not elements, the pending swallow is settled here: the event is eaten
    // only if it would type text.
    return handleWindowCharacter(key);
}

// ------------------------------------------------------------------ window keys

bool KeyboardCommands::handleWindowKey(QKeyEvent *event)
{
    using A = keys::WindowAction;
    EditingSession::KeyFlags &flags = m_editing.keyFlags();
    // The character of an earlier key that never came (arrows, function keys) must not take
    // this key's character with it.
    flags.swallowChar = false;

    const keys::KeyStroke stroke = strokeOf(event);
    keys::WindowKeyState state;
    state.starting = m_isStarting();
    state.renameMode = m_pages.renameMode();
    state.freeformMode = m_modes.isFreeformActive();
    state.searchBoxHasText = !m_controls.searchBox->text().isEmpty();
    // The clipboard is queried only for Ctrl+V. A category wins over a page, so at most one of the
    // two flags is set.
    if (keys::readsClipboard(stroke)) {
        state.clipboardHoldsCategory = PageClipboard::holdsCategory();
        state.clipboardHoldsPage = !state.clipboardHoldsCategory && PageClipboard::holdsPage();
    }
    const keys::WindowKeyDecision d = keys::decideWindowKey(stroke, state);
    // Example: Alt+Left yields passed(PreviousTab). The tab changes below, yet false is returned,
    // so the control still sees the arrow.
    if (d.action == A::None)
        return false;
    if (d.swallow)
        flags.swallowChar = true;
    if (d.keepSwallow)
        flags.keepSwallow = true;

    // The tab index is read before the switch. showTab both selects the tab and shows its page.
    const int tab = m_pages.tabs()->tabIndex();
    auto showTab = [this](int t) {
        m_pages.tabs()->setTabIndex(t);
        m_pages.showSelectedPage();
    };
    switch (d.action) {
    case A::None:
        break;
    case A::RenameCancel:
    case A::RenameFinish:
        // The in-place editor puts the old text back on ESC and ends the edit itself.
        if (QApplication::focusWidget() == m_pages.renameEditor())
            return false;
        // This is reached while a rename is pending but the focus is not on the in-place editor.
        // The rename is finished and the key still returns its decision.
        m_pages.finishRename();
        break;
    case A::FreeformKey:
        break;
    case A::FirstTabOrHome:
        // Ctrl+1 on another tab goes to the first tab. When already on it, or with no pages, it
        // asks for home instead.
        if (tab != 0 && m_pages.pageCount() > 0)
            showTab(0);
        else
            Q_EMIT homeRequested();
        break;
    case A::HistoryForward:
        if (m_controls.forwardButton->isEnabled())
            Q_EMIT forwardRequested();
        break;
    case A::HistoryBack:
        if (m_controls.backButton->isEnabled())
            Q_EMIT backRequested();
        break;
    case A::MovePageLeft:
        m_pages.movePageLeft();
        break;
    case A::MovePageRight:
        m_pages.movePageRight();
        break;
    case A::PreviousTab:
        if (tab > 0 && m_pages.pageCount() > 1)
            showTab(tab - 1);
        break;
    case A::NextTab:
        // A negative tab index never moves, and neither does the last tab.
        if (tab >= 0 && tab + 1 < m_pages.pageCount())
            showTab(tab + 1);
        break;
    case A::ToggleMaximized:
        m_modes.leave();
        Q_EMIT maximizeToggleRequested();
        break;
    case A::DeletePage: {
        QWidget *focus = QApplication::focusWidget();
        QComboBox *history = m_controls.historyBox;
        // If the history box or anything inside it has the focus, the focus moves to the search
        // box and pending events are processed before the page is deleted.
        if (focus && (focus == history || history->isAncestorOf(focus))) {
            m_controls.searchBox->setFocus();
            QCoreApplication::processEvents();
        }
        // The last remaining page is never deleted, and no page is deleted in full-page mode.
        if (!m_modes.isFullPageActive() && m_pages.pageCount() > 1)
            m_pages.deletePage();
        break;
    }
    case A::InsertPage:
        if (m_modes.isFullPageActive())
            break;
        // At the page limit no page is added. The limit message is shown instead.
        if (m_pages.pageCount() < kMaxPages)
            m_pages.insertPage();
        else // the new-page button is greyed; the key tells why nothing happens
            m_messages.showErrorMessage(QString(kPageLimitText).replace(QLatin1String("%s"), QString::number(kMaxPages)));
        break;
    case A::RenamePage:
        m_pages.startPageRename();
        break;
    case A::Save:
        m_session.saveCategory();
        break;
    case A::StartFreeform:
        Q_EMIT freeformRequested();
        break;
    case A::ItalicInField:
        if (auto *t = qobject_cast<RichEdit *>(QApplication::focusWidget()); t && m_pages.findElement(t->objectName()) == t)
            m_richText.toggleStyle(t, RichEdit::Italic);
        break;
    case A::CopyPage:
        m_modes.leave();
        m_clipboard.copyPageToClipboard();
        break;
    case A::pasteCategory:
        m_modes.leave();
        m_search.stop();
        m_clipboard.pasteCategory();
        break;
    case A::pastePage:
        // At the page limit the paste shows the limit message, and the modes and the search are
        // left as they are.
        if (m_pages.pageCount() >= kMaxPages) {
            m_messages.showErrorMessage(QString(kPageLimitText).replace(QLatin1String("%s"), QString::number(kMaxPages)));
        } else {
            m_modes.leave();
            m_search.stop();
            m_clipboard.pastePage();
        }
        break;
    case A::PasteTextOnly:
        m_richText.pasteTextOnly();
        break;
    case A::StayOnTop:
        Q_EMIT stayOnTopToggleRequested();
        break;
    case A::OnlineHelp:
        Q_EMIT onlineHelpRequested();
        break;
    case A::Search:
        // A search that is already running is not started again.
        if (m_search.state() != SearchState::Running)
            Q_EMIT searchRequested();
        break;
    case A::Exit:
        Q_EMIT exitRequested();
        break;
    case A::FocusSearchBox:
        // The search box gets the focus with all its text selected and the focused background
        // colour. None of this happens while a search runs or the window is hidden.
        if (m_search.state() != SearchState::Running && m_window.isVisible()) {
            QLineEdit *box = m_controls.searchBox;
            box->setFocus();
            box->selectAll();
            QPalette p = box->palette();
            p.setColor(QPalette::Base, QColor::fromRgb(textformat::kSearchBoxFocused));
            box->setPalette(p);
        }
        break;
    case A::Minimize:
        Q_EMIT minimizeRequested();
        break;
    case A::Escape:
        // Escape stops a running search first. Otherwise the user setting decides between exiting
        // and minimizing.
        if (m_search.state() == SearchState::Running)
            m_search.stop();
        else if (m_settings.values().userClosingWithESC)
            Q_EMIT exitRequested();
        else
            Q_EMIT minimizeRequested();
        break;
    case A::FindInAllCategories:
        Q_EMIT findInAllCategoriesRequested();
        break;
    }
    // Passed actions have already run here but return false, so the event goes on to the control.
    return d.consumed;
}

// Drops the character only if a swallow is pending and the event types text. The flag is cleared
// either way, so each swallow covers one key.
bool KeyboardCommands::handleWindowCharacter(QKeyEvent *event)
{
    EditingSession::KeyFlags &flags = m_editing.keyFlags();
    const bool drop = flags.swallowChar && EditMenu::typesText(event);
    flags.swallowChar = false;
    return drop;
}

// ------------------------------------------------------------------ element keys

bool KeyboardCommands::elementKeyPressed(QWidget *element, QKeyEvent *event)
{
    using A = keys::ElementAction;
    auto *field = qobject_cast<RichEdit *>(element);
    auto *line = qobject_cast<SingleLineEdit *>(element);
    if (!field && !line)
        return false;
    const keys::KeyStroke stroke = strokeOf(event);
    keys::ElementKeyState state;
    state.starting = m_isStarting();
    state.freeformMode = m_modes.isFreeformActive();
    state.renameMode = m_pages.renameMode();
    state.kind = ElementKind(m_pages.getKindOfQuilloryElement(element));
    state.searchState = m_search.state();
    // Where the caret stands is read only for the keys that move it.
    if (isCaretKey(event->key())) {
        if (field) {
            state.lineCount = field->lineCount();
            state.caretLine = field->caretLine();
            state.caretColumn = field->caretColumn();
            state.caretLineLength = int(field->lineText(state.caretLine).size());
            const QString last = field->lineText(state.lineCount - 1);
            // A last line holding a single space counts as blank, just as an empty one does.
            state.lastLineBlank = last.isEmpty() || last == QLatin1String(" ");
        } else {
            state.lineCount = 1;
            state.caretLine = 0;
            // A line has a single row, and its caret column is taken from the selection start.
            state.caretColumn = line->selStart();
            state.caretLineLength = int(line->text().size());
        }
    }
    const keys::ElementKeyDecision d = keys::decideElementKey(stroke, state);
    if (d.ignored)
        return false;

    EditingSession::KeyFlags &flags = m_editing.keyFlags();
    // keepSwallow lets a swallow set by the window handler survive this one element handler, being
    // spent here while swallowChar stays set. Example: Ctrl+W sets both flags; here keepSwallow is
    // cleared, and the wiring lambda's handleWindowCharacter then drops the typed character.
    // Without keepSwallow, the pending swallow is cleared before the element's own decision.
    if (flags.swallowChar && flags.keepSwallow)
        flags.keepSwallow = false;
    else
        flags.swallowChar = false;
    // The element's own row may start a fresh swallow for this key.
    if (d.swallow)
        flags.swallowChar = true;

    switch (d.action) {
    case A::None:
    case A::Stay:
        break;
    case A::ToggleBold: m_richText.toggleStyle(field, RichEdit::Bold); break;
    case A::ToggleStrikeOut: m_richText.toggleStyle(field, RichEdit::StrikeOut); break;
    case A::ToggleItalic: m_richText.toggleStyle(field, RichEdit::Italic); break;
    case A::ToggleUnderline: m_richText.toggleStyle(field, RichEdit::Underline); break;
    case A::FontSmaller: m_richText.changeFontSize(field, false); break;
    case A::FontBigger: m_richText.changeFontSize(field, true); break;
    case A::UnIndent: m_richText.changeFirstIndent(field, false); break;
    case A::Indent: m_richText.changeFirstIndent(field, true); break;
    // Ctrl+Space toggles full-page mode, turning it on for this element.
    case A::ToggleFullPage:
        if (m_modes.isFullPageActive())
            m_modes.fullPage().turnOff();
        else
            m_modes.fullPage().turnOn(element);
        break;
    case A::LightRedBackground: m_richText.setBackgroundColor(element, QColor::fromRgb(textformat::kLightRedBackground)); break;
    case A::SilverBackground: m_richText.setBackgroundColor(element, QColor::fromRgb(textformat::kSilverBackground)); break;
    case A::RedText: m_richText.setTextColor(element, QColor::fromRgb(textformat::kRed)); break;
    case A::SilverText: m_richText.setTextColor(element, QColor::fromRgb(textformat::kSilver)); break;
    case A::StandardFormat:
        // In a line, the standard format only sets the font colour to black, and only when
        // lockActualCategory returns true.
        if (field)
            m_richText.restoreStandardFormat(field);
        else if (m_session.lockActualCategory())
            line->setFontColor(Qt::black);
        break;
    case A::SelectAll:
        if (field)
            field->selectAll();
        else
            line->selectAll();
        break;
    case A::FocusUpper: focusElement(m_pages.getUpperQuilloryElement(element)); break;
    case A::FocusLower: focusElement(m_pages.getLowerQuilloryElement(element)); break;
    case A::FocusLeft: focusElement(m_pages.getLeftQuilloryElement(element)); break;
    case A::FocusRight: focusElement(m_pages.getRightQuilloryElement(element)); break;
    }
    // Every key that was not ignored stops the search, whether or not a row matched.
    if (d.endSearch)
        m_search.stop();
    return d.consumed;
}

// A text field gets its caret at the start, scrolled into view. A line gets its caret at the end
// of its text. A null or any other widget is ignored, so moving past an edge with no neighbour
// does nothing.
void KeyboardCommands::focusElement(QWidget *element)
{
    if (auto *field = qobject_cast<RichEdit *>(element)) {
        field->setSelection(0, 1);
        field->setSelection(0, 0);
        field->scrollCaretIntoView();
        field->setFocus(Qt::OtherFocusReason);
    } else if (auto *line = qobject_cast<SingleLineEdit *>(element)) {
        const int end = int(line->text().size());
        line->setSelection(end, 1);
        line->setCursorPosition(end);
        line->setFocus(Qt::OtherFocusReason);
    }
}

// ------------------------------------------------------------------ change test

void KeyboardCommands::elementChanged(QWidget *element)
{
    // Changes made while a category loads, while fonts are applied or during startup are not
    // tested.
    if (m_session.isLoading() || m_pages.isApplyingFonts() || m_isStarting())
        return;
    // The first change to an unmodified session calls lockActualCategory.
    if (!m_session.isModified())
        m_session.lockActualCategory();
    qint64 length = 0;
    qint64 maximum = 0;
    // Only text fields have a maximum. For lines, maximum stays 0 and no message can appear.
    if (auto *field = qobject_cast<RichEdit *>(element)) {
        length = field->textLength();
        maximum = kTextFieldMaxLength;
    }
    // The message appears on every change at or past the limit, not just the first.
    if (maximum > 0 && length >= maximum)
        m_messages.showErrorMessage(kFieldFullText);
}
