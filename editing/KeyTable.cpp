/*
 * Turns a key press and a snapshot of window or element state into a decision: which action runs,
 * whether the key is consumed and whether its character is dropped. No widget is touched here.
 * Callers fill WindowKeyState or ElementKeyState and then carry out the returned action. Both
 * deciders first fold the modifiers through modifiersOf and the key through normalizedKey. They
 * then test their rows in a fixed order, so the first matching row wins and shadows any later row
 * for the same key.
 */
#include "editing/KeyTable.h"

#include <algorithm>

namespace keys {

namespace {

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

bool isEnter(int key)
{
    return key == Qt::Key_Return;
}

// Builds a decision whose key the focused control does not see. passed below builds the same
// decision but lets the key travel on.
WindowKeyDecision consumed(WindowAction a, bool swallow = false, bool keepSwallow = false)
{
    return {a, true, swallow, keepSwallow};
}

WindowKeyDecision passed(WindowAction a, bool swallow = false, bool keepSwallow = false)
{
    return {a, false, swallow, keepSwallow};
}

} // namespace

Modifiers modifiersOf(const KeyStroke &k)
{
    Modifiers m;
    m.ctrl = k.modifiers.testFlag(Qt::ControlModifier);
    m.alt = k.modifiers.testFlag(Qt::AltModifier);
    m.shift = k.modifiers.testFlag(Qt::ShiftModifier);
    m.keypad = k.modifiers.testFlag(Qt::KeypadModifier);
    // AltGr arrives either as the group-switch modifier or as a key of its own. Both are folded
    // into Ctrl+Alt so the tables need no third case.
    if (k.modifiers.testFlag(Qt::GroupSwitchModifier) || k.key == Qt::Key_AltGr)
        m.ctrl = m.alt = true;
    return m;
}

int normalizedKey(const KeyStroke &k)
{
    switch (k.key) {
    case Qt::Key_Backtab: return Qt::Key_Tab;
    case Qt::Key_Enter: return Qt::Key_Return;
    default: return k.key;
    }
}

bool isMinusKey(const KeyStroke &k)
{
    return k.key == Qt::Key_Minus;
}

bool isPlusKey(const KeyStroke &k)
{
    return k.key == Qt::Key_Plus;
}

bool readsClipboard(const KeyStroke &k)
{
    const Modifiers m = modifiersOf(k);
    // Ctrl+Shift+V also counts. Ctrl+Alt+V does not, because decideWindowKey returns no action for
    // Ctrl+Alt on any key other than an arrow.
    return k.key == Qt::Key_V && m.ctrl && !m.alt;
}

WindowKeyDecision decideWindowKey(const KeyStroke &k, const WindowKeyState &s)
{
    using A = WindowAction;
    // During startup no key is taken. The empty decision has action None, so the caller does
    // nothing.
    if (s.starting)
        return {};
    const Modifiers m = modifiersOf(k);
    const int key = normalizedKey(k);
    // Ctrl+Alt is also AltGr: its characters belong to the focused control.
    if (m.ctrl && m.alt && !isArrow(key))
        return {};
    // While a name is edited in place, only Escape, F12 and Enter are handled, and every other key
    // goes to the editor. Escape also swallows its character.
    if (s.renameMode != RenameMode::None) {
        if (key == Qt::Key_Escape)
            return consumed(A::RenameCancel, true);
        if (key == Qt::Key_F12 || isEnter(key))
            return consumed(A::RenameFinish);
        return {};
    }
    // Freeform mode claims every key that got this far, ahead of all the shortcut rows below.
    if (s.freeformMode)
        return consumed(A::FreeformKey);

    const bool ctrlOrAlt = m.ctrl || m.alt;
    // The !m.keypad test means the keypad's 1 does not jump to the first tab.
    if (key == Qt::Key_1 && !m.keypad && ctrlOrAlt)
        return consumed(A::FirstTabOrHome);
    // ctrlOrAlt lets Ctrl+Alt+Up and Ctrl+Alt+Down reach these history rows, since arrows passed
    // the Ctrl+Alt check above.
    if (key == Qt::Key_Up && ctrlOrAlt)
        return consumed(A::HistoryForward);
    if (key == Qt::Key_Down && ctrlOrAlt)
        return consumed(A::HistoryBack);
    // Ctrl+Alt+Left must be tested before the Alt-only row below, which would also match it and
    // switch tabs instead of moving the page.
    if (key == Qt::Key_Left && m.ctrl && m.alt)
        return consumed(A::MovePageLeft);
    if (key == Qt::Key_Right && m.ctrl && m.alt)
        return consumed(A::MovePageRight);
    // Tab switching is passed: the tab changes, yet the focused control still receives the arrow.
    if (key == Qt::Key_Left && m.alt)
        return passed(A::PreviousTab);
    if (key == Qt::Key_Right && m.alt)
        return passed(A::NextTab);
    if (isEnter(key) && m.alt)
        return consumed(A::ToggleMaximized, true);
    // Ctrl+W swallows its character and also keeps that swallow through the element handler of the
    // same key.
    if (key == Qt::Key_W && m.ctrl)
        return consumed(A::DeletePage, true, true);
    if (key == Qt::Key_T && m.ctrl)
        return consumed(A::InsertPage, true);
    if (key == Qt::Key_F2)
        return passed(A::RenamePage);
    if (key == Qt::Key_S && m.ctrl)
        return consumed(A::Save, true, true);
    // Freeform mode takes every key of the window once it is on, this one too if it went on.
    if (key == Qt::Key_F5)
        return consumed(A::StartFreeform);
    if (key == Qt::Key_I && m.ctrl)
        return consumed(A::ItalicInField, true);
    if (key == Qt::Key_C && m.ctrl && m.shift)
        return consumed(A::CopyPage, true);
    // When neither clipboard flag is set, this row falls through. Plain Ctrl+V then matches no row
    // and the control pastes normally. With a page or category on the clipboard, Ctrl+Shift+V is
    // taken here instead of by PasteTextOnly.
    if (key == Qt::Key_V && m.ctrl) {
        if (s.clipboardHoldsCategory)
            return consumed(A::pasteCategory, true);
        if (s.clipboardHoldsPage)
            return consumed(A::pastePage, true);
    }
    if (key == Qt::Key_V && m.ctrl && m.shift)
        return consumed(A::PasteTextOnly, true);
    if (key == Qt::Key_T && m.alt)
        return consumed(A::StayOnTop);
    if (key == Qt::Key_F1)
        return passed(A::OnlineHelp);
    // Example: F3 with text in the search box runs Search. F3 with an empty box falls through to
    // the FocusSearchBox row and only focuses the box.
    const bool searchKey = key == Qt::Key_F3 || (key == Qt::Key_F && m.alt);
    if (searchKey && s.searchBoxHasText)
        return consumed(A::Search);
    // Alt+F4 or Ctrl+F4 exits. Plain F4 falls through to the FocusSearchBox row.
    if (key == Qt::Key_F4 && ctrlOrAlt)
        return consumed(A::Exit);
    if (key == Qt::Key_F4 || searchKey)
        return passed(A::FocusSearchBox);
    if (key == Qt::Key_F12)
        return passed(A::Minimize);
    // Escape is passed so the control sees it, but its character is swallowed, and the swallow
    // survives the element handler.
    if (key == Qt::Key_Escape)
        return passed(A::Escape, true, true);
    // Ctrl+Shift+F is not a search key (Alt+F and F3 are), so it only gets here once the rows
    // above have all missed.
    if (key == Qt::Key_F && m.ctrl && m.shift)
        return consumed(A::FindInAllCategories, true);
    return {};
}

ElementKeyDecision decideElementKey(const KeyStroke &k, const ElementKeyState &s)
{
    using A = ElementAction;
    const Modifiers m = modifiersOf(k);
    ElementKeyDecision d;
    // Every key during startup, freeform or rename mode, and every Ctrl+Alt key, skip the element
    // handler entirely. This differs from the window table, where Ctrl+Alt arrows still count.
    if (s.starting || s.freeformMode || s.renameMode != RenameMode::None || (m.ctrl && m.alt)) {
        d.ignored = true;
        return d;
    }
    const int key = normalizedKey(k);
    // Every key in an element ends the search; the search's own keys belong to the search box,
    // which keeps the focus while a hit is shown.
    d.endSearch = true;
    // take fills the shared decision and returns a copy of it, so endSearch stays set from the
    // line above.
    auto take = [&d](A a, bool swallow = false) {
        d.action = a;
        d.consumed = true;
        d.swallow = swallow;
        return d;
    };

    // The style rows apply only in text fields. In a line, these keys fall through to the shared
    // rows, so Ctrl+Tab in a line gets no action.
    if (s.kind == ElementKind::TextField) {
        if (m.ctrl && (key == Qt::Key_B || key == Qt::Key_F))
            return take(A::ToggleBold);
        if (m.ctrl && key == Qt::Key_D)
            return take(A::ToggleStrikeOut);
        if (m.ctrl && key == Qt::Key_K)
            return take(A::ToggleItalic);
        if (m.ctrl && key == Qt::Key_U)
            return take(A::ToggleUnderline);
        if (m.alt && key == Qt::Key_I)
            return take(A::ToggleItalic);
        if (m.ctrl && isMinusKey(k))
            return take(A::FontSmaller);
        if (m.ctrl && isPlusKey(k))
            return take(A::FontBigger);
        // Ctrl+Shift+Tab must come before Ctrl+Tab, which would also match it, because Backtab has
        // already been read as Tab.
        if (m.ctrl && m.shift && key == Qt::Key_Tab)
            return take(A::UnIndent);
        if (m.ctrl && key == Qt::Key_Tab)
            return take(A::Indent);
    }

    if (m.ctrl && key == Qt::Key_Space)
        return take(A::ToggleFullPage, true);
    // The Ctrl+Shift background rows must come before the Ctrl-only text-colour rows, which would
    // otherwise catch Ctrl+Shift+R and Ctrl+Shift+G too.
    if (m.ctrl && m.shift && key == Qt::Key_R)
        return take(A::LightRedBackground);
    if (m.ctrl && m.shift && key == Qt::Key_G)
        return take(A::SilverBackground);
    if (m.ctrl && key == Qt::Key_R)
        return take(A::RedText);
    if (m.ctrl && key == Qt::Key_G)
        return take(A::SilverText);
    if (m.ctrl && key == Qt::Key_N)
        return take(A::StandardFormat);
    // Select all swallows the character but is not consumed, so the element still receives Ctrl+A
    // itself.
    if (m.ctrl && key == Qt::Key_A) {
        d.action = A::SelectAll;
        d.swallow = true;
        return d;
    }

    const int lastLine = std::max(0, s.lineCount - 1);
    const bool onFirstLine = s.caretLine == 0;
    const bool onLastLine = s.caretLine >= lastLine;
    const bool beforeBlankLastLine = s.lineCount >= 2 && s.caretLine == lastLine - 1 && s.lastLineBlank;
    // Shift+Enter always moves up. Plain Enter stays in a text field, where it edits, but moves
    // down from a line.
    if ((isEnter(key) && m.shift) || (key == Qt::Key_Up && onFirstLine))
        return take(A::FocusUpper, true);
    if (isEnter(key) && s.kind != ElementKind::TextField)
        return take(A::FocusLower, true);
    if (key == Qt::Key_Down && !m.ctrl && !m.alt && !m.shift && (onLastLine || beforeBlankLastLine))
        return take(A::FocusLower, true);
    // Left at column 0 of the first line moves to the element on the left even with Shift held.
    // Right, by contrast, ignores the key when Shift is held.
    if (key == Qt::Key_Left && !m.alt && onFirstLine && s.caretColumn == 0)
        return take(A::FocusLeft, true);
    if (key == Qt::Key_Right && !m.alt && !m.shift && onLastLine && s.caretColumn >= s.caretLineLength)
        return take(A::FocusRight, true);
    // PageUp on the first line, or PageDown at the bottom, is consumed with no action, so the
    // control never sees it.
    if (key == Qt::Key_PageUp && onFirstLine)
        return take(A::Stay);
    if (key == Qt::Key_PageDown && !m.shift && (onLastLine || beforeBlankLastLine))
        return take(A::Stay);

    // No row matched, so the key is not consumed, but endSearch is still set.
    return d;
}

} // namespace keys
