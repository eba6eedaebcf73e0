// The keys of the main window and of its page elements, the element change test and word wrap.
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "layout/FullPageView.h"
#include "layout/SpecialModes.h"
#include "layout/PageStack.h"
#include "freeform/FreeformSession.h"
#include "storage/CategorySession.h"
#include "editing/EditingSession.h"
#include "editing/KeyTable.h"
#include "editing/TextFormatRules.h"
#include "navigation/CategorySearch.h"
#include "platform/EditMenu.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>


namespace {

const QString kPageLimitText = QStringLiteral(
    "It is not possible to insert a new page because\r\nthe maximum of %s pages has been reached.");
const QString kFieldFullText = QStringLiteral("Text field is full! Delete some lines or use another one!");
// A text field holds at most this many characters; lines have no limit.
constexpr qint64 kTextFieldMaxLength = 2147483645;

keys::KeyStroke strokeOf(const QKeyEvent *event)
{
    return {event->key(), event->modifiers()};
}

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

EditingSession &MainWindow::editing()
{
    return *m_editing;
}

void MainWindow::createEditingControls()
{
    m_editing = std::make_unique<EditingSession>(*this);
    // A click on a tab forgets the element that last had the focus.
    connect(m_pages->tabs(), &TabSet::tabClicked, this, [this] { m_editing->clearLastElements(); });
}

// ------------------------------------------------------------------ window keys

bool MainWindow::handleWindowKey(QKeyEvent *event)
{
    using A = keys::WindowAction;
    EditingSession::KeyFlags &flags = editing().keyFlags();
    // The character of an earlier key that never came (arrows, function keys) must not take
    // this key's character with it.
    flags.swallowChar = false;

    const keys::KeyStroke stroke = strokeOf(event);
    keys::WindowKeyState state;
    state.starting = isStarting;
    state.renameMode = m_pages->renameMode();
    state.freeformMode = m_modes->isFreeformActive();
    state.searchBoxHasText = !edtSearchBox->text().isEmpty();
    if (keys::readsClipboard(stroke)) {
        state.clipboardHoldsCategory = clipboardHoldsCategory();
        state.clipboardHoldsPage = !state.clipboardHoldsCategory && clipboardHoldsPage();
    }
    const keys::WindowKeyDecision d = keys::decideWindowKey(stroke, state);
    if (d.action == A::None)
        return false;
    if (d.swallow)
        flags.swallowChar = true;
    if (d.keepSwallow)
        flags.keepSwallow = true;

    const int tab = m_pages->tabs()->tabIndex();
    auto showTab = [this](int t) {
        m_pages->tabs()->setTabIndex(t);
        m_pages->showSelectedPage();
    };
    switch (d.action) {
    case A::None:
        break;
    case A::RenameCancel:
    case A::RenameFinish:
        // The in-place editor puts the old text back on ESC and ends the edit itself.
        if (QApplication::focusWidget() == m_pages->renameEditor())
            return false;
        m_pages->finishRename();
        break;
    case A::FreeformKey:
        break;
    case A::FirstTabOrHome:
        if (tab != 0 && m_pages->pageCount() > 0)
            showTab(0);
        else
            goHome();
        break;
    case A::HistoryForward:
        if (forwardButton->isEnabled())
            goForward();
        break;
    case A::HistoryBack:
        if (backButton->isEnabled())
            goBack();
        break;
    case A::MovePageLeft:
        m_pages->movePageLeft();
        break;
    case A::MovePageRight:
        m_pages->movePageRight();
        break;
    case A::PreviousTab:
        if (tab > 0 && m_pages->pageCount() > 1)
            showTab(tab - 1);
        break;
    case A::NextTab:
        if (tab >= 0 && tab + 1 < m_pages->pageCount())
            showTab(tab + 1);
        break;
    case A::ToggleMaximized:
        m_modes->leave();
        if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
            showNormal();
            raise();
            activateWindow();
        } else {
            showMaximized();
        }
        break;
    case A::DeletePage: {
        QWidget *focus = QApplication::focusWidget();
        if (focus && (focus == ComboBoxBrowserHistory || ComboBoxBrowserHistory->isAncestorOf(focus))) {
            edtSearchBox->setFocus();
            QCoreApplication::processEvents();
        }
        if (!m_modes->isFullPageActive() && m_pages->pageCount() > 1)
            m_pages->deletePage();
        break;
    }
    case A::InsertPage:
        if (m_modes->isFullPageActive())
            break;
        if (m_pages->pageCount() < kMaxPages)
            m_pages->insertPage();
        else // the new-page button is greyed; the key tells why nothing happens
            showErrorMessage(QString(kPageLimitText).replace(QLatin1String("%s"), QString::number(kMaxPages)));
        break;
    case A::RenamePage:
        m_pages->startPageRename();
        break;
    case A::Save:
        m_session->saveCategory();
        break;
    case A::StartFreeform:
        m_freeform->enter();
        break;
    case A::ItalicInField:
        if (auto *t = qobject_cast<RichEdit *>(QApplication::focusWidget()); t && m_pages->findElement(t->objectName()) == t)
            toggleStyle(t, RichEdit::Italic);
        break;
    case A::CopyPage:
        m_modes->leave();
        copyPageToClipboard();
        break;
    case A::pasteCategory:
        m_modes->leave();
        m_search->stop();
        pasteCategory();
        break;
    case A::pastePage:
        if (m_pages->pageCount() >= kMaxPages) {
            showErrorMessage(QString(kPageLimitText).replace(QLatin1String("%s"), QString::number(kMaxPages)));
        } else {
            m_modes->leave();
            m_search->stop();
            pastePage();
        }
        break;
    case A::PasteTextOnly:
        pasteTextOnly();
        break;
    case A::StayOnTop:
        toggleStayOnTop();
        break;
    case A::OnlineHelp:
        openOnlineHelp();
        break;
    case A::Search:
        if (m_search->state() != SearchState::Running)
            startSearch();
        break;
    case A::Exit:
        exitApplication();
        break;
    case A::FocusSearchBox:
        if (m_search->state() != SearchState::Running && isVisible()) {
            edtSearchBox->setFocus();
            edtSearchBox->selectAll();
            QPalette p = edtSearchBox->palette();
            p.setColor(QPalette::Base, QColor::fromRgb(textformat::kSearchBoxFocused));
            edtSearchBox->setPalette(p);
        }
        break;
    case A::Minimize:
        minimizeApplication();
        break;
    case A::Escape:
        if (m_search->state() == SearchState::Running)
            m_search->stop();
        else if (user().userClosingWithESC)
            exitApplication();
        else
            minimizeApplication();
        break;
    case A::FindInAllCategories:
        findInAllCategories();
        break;
    }
    return d.consumed;
}

bool MainWindow::handleWindowCharacter(QKeyEvent *event)
{
    EditingSession::KeyFlags &flags = editing().keyFlags();
    const bool drop = flags.swallowChar && EditMenu::typesText(event);
    flags.swallowChar = false;
    return drop;
}

// ------------------------------------------------------------------ element keys

bool MainWindow::elementKeyPressed(QWidget *element, QKeyEvent *event)
{
    using A = keys::ElementAction;
    auto *field = qobject_cast<RichEdit *>(element);
    auto *line = qobject_cast<SingleLineEdit *>(element);
    if (!field && !line)
        return false;
    const keys::KeyStroke stroke = strokeOf(event);
    keys::ElementKeyState state;
    state.starting = isStarting;
    state.freeformMode = m_modes->isFreeformActive();
    state.renameMode = m_pages->renameMode();
    state.kind = ElementKind(m_pages->getKindOfQuilloryElement(element));
    state.searchState = m_search->state();
    // Where the caret stands is read only for the keys that move it.
    if (isCaretKey(event->key())) {
        if (field) {
            state.lineCount = field->lineCount();
            state.caretLine = field->caretLine();
            state.caretColumn = field->caretColumn();
            state.caretLineLength = int(field->lineText(state.caretLine).size());
            const QString last = field->lineText(state.lineCount - 1);
            state.lastLineBlank = last.isEmpty() || last == QLatin1String(" ");
        } else {
            state.lineCount = 1;
            state.caretLine = 0;
            state.caretColumn = line->selStart();
            state.caretLineLength = int(line->text().size());
        }
    }
    const keys::ElementKeyDecision d = keys::decideElementKey(stroke, state);
    if (d.ignored)
        return false;

    EditingSession::KeyFlags &flags = editing().keyFlags();
    if (flags.swallowChar && flags.keepSwallow)
        flags.keepSwallow = false;
    else
        flags.swallowChar = false;
    if (d.swallow)
        flags.swallowChar = true;

    switch (d.action) {
    case A::None:
    case A::Stay:
        break;
    case A::ToggleBold: toggleStyle(field, RichEdit::Bold); break;
    case A::ToggleStrikeOut: toggleStyle(field, RichEdit::StrikeOut); break;
    case A::ToggleItalic: toggleStyle(field, RichEdit::Italic); break;
    case A::ToggleUnderline: toggleStyle(field, RichEdit::Underline); break;
    case A::FontSmaller: changeFontSize(field, false); break;
    case A::FontBigger: changeFontSize(field, true); break;
    case A::UnIndent: changeFirstIndent(field, false); break;
    case A::Indent: changeFirstIndent(field, true); break;
    case A::ToggleFullPage:
        if (m_modes->isFullPageActive())
            m_fullPageView->turnOff();
        else
            m_fullPageView->turnOn(element);
        break;
    case A::LightRedBackground: setBackgroundColor(element, QColor::fromRgb(textformat::kLightRedBackground)); break;
    case A::SilverBackground: setBackgroundColor(element, QColor::fromRgb(textformat::kSilverBackground)); break;
    case A::RedText: setTextColor(element, QColor::fromRgb(textformat::kRed)); break;
    case A::SilverText: setTextColor(element, QColor::fromRgb(textformat::kSilver)); break;
    case A::StandardFormat:
        if (field)
            restoreStandardFormat(field);
        else if (m_session->lockActualCategory())
            line->setFontColor(Qt::black);
        break;
    case A::SelectAll:
        if (field)
            field->selectAll();
        else
            line->selectAll();
        break;
    case A::FocusUpper: focusElement(m_pages->getUpperQuilloryElement(element)); break;
    case A::FocusLower: focusElement(m_pages->getLowerQuilloryElement(element)); break;
    case A::FocusLeft: focusElement(m_pages->getLeftQuilloryElement(element)); break;
    case A::FocusRight: focusElement(m_pages->getRightQuilloryElement(element)); break;
    }
    if (d.endSearch)
        m_search->stop();
    return d.consumed;
}

void MainWindow::focusElement(QWidget *element)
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

// ------------------------------------------------------------------ change test and word wrap

void MainWindow::elementChanged(QWidget *element)
{
    if (m_session->isLoading() || m_pages->isApplyingFonts() || isStarting)
        return;
    if (!m_session->isModified())
        m_session->lockActualCategory();
    qint64 length = 0;
    qint64 maximum = 0;
    if (auto *field = qobject_cast<RichEdit *>(element)) {
        length = field->textLength();
        maximum = kTextFieldMaxLength;
    }
    if (maximum > 0 && length >= maximum)
        showErrorMessage(kFieldFullText);
}
