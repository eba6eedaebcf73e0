#pragma once
// The keyboard shortcuts of the main window and of the page elements as data: for a key, its
// modifiers and the state that selects a row, which command runs, whether the key is consumed
// (the focused control does not see it) and whether the character it would type is dropped.
// The main window carries the commands out (editing/KeyboardCommands.cpp).
#include "model/ElementNames.h"
#include "model/WindowModes.h"

#include <Qt>

namespace keys {

// A key press with its modifiers, as the window receives it.
struct KeyStroke
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;
};

// The modifiers as the tables read them. AltGr counts as Ctrl and Alt together, whether it
// arrives as both or as the group-switch modifier.
struct Modifiers
{
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool keypad = false;
};
Modifiers modifiersOf(const KeyStroke &k);

// The key with Shift+Tab (Backtab) read as Tab and the keypad's Enter as Enter.
int normalizedKey(const KeyStroke &k);
bool isMinusKey(const KeyStroke &k); // main keyboard or keypad
bool isPlusKey(const KeyStroke &k);

// ------------------------------------------------------------------ window keys

enum class WindowAction {
    None,
    RenameCancel,    // ESC while a name is edited in place: the old text back, the edit ends
    RenameFinish,    // F12 or Enter while a name is edited in place
    FreeformKey,     // every key while freeform mode is on goes to that mode
    FirstTabOrHome,  // row 1
    HistoryForward,  // row 2
    HistoryBack,     // row 3
    MovePageLeft,    // row 4
    MovePageRight,   // row 5
    PreviousTab,     // row 6
    NextTab,         // row 7
    ToggleMaximized, // row 8
    DeletePage,      // row 9
    InsertPage,      // row 10
    RenamePage,      // row 11
    Save,            // row 12
    StartFreeform,   // row 13
    ItalicInField,   // row 14
    CopyPage,        // row 15
    pasteCategory,   // row 16, a category text on the clipboard
    pastePage,       // row 16, a page text on the clipboard
    PasteTextOnly,   // row 17
    StayOnTop,       // row 18
    OnlineHelp,      // row 19
    Search,          // row 20
    Exit,            // row 21
    FocusSearchBox,  // row 22
    Minimize,        // row 23
    Escape,          // row 24
    FindInAllCategories, // Ctrl+Shift+F, after the rows
};

struct WindowKeyState
{
    bool starting = false;
    RenameMode renameMode = RenameMode::None;
    bool freeformMode = false;
    // Read only for Ctrl+V (see readsClipboard).
    bool clipboardHoldsPage = false;
    bool clipboardHoldsCategory = false;
    bool searchBoxHasText = false;
};

struct WindowKeyDecision
{
    WindowAction action = WindowAction::None;
    bool consumed = false;
    bool swallow = false;     // sets swallowChar
    bool keepSwallow = false; // sets keepSwallow too
};

// True for the one key whose row depends on the clipboard (Ctrl+V).
bool readsClipboard(const KeyStroke &k);
WindowKeyDecision decideWindowKey(const KeyStroke &k, const WindowKeyState &s);

// ------------------------------------------------------------------ element keys

enum class ElementAction {
    None,
    ToggleBold,
    ToggleStrikeOut,
    ToggleItalic,
    ToggleUnderline,
    FontSmaller,
    FontBigger,
    UnIndent,
    Indent,
    ToggleFullPage,
    LightRedBackground,
    SilverBackground,
    RedText,
    SilverText,
    StandardFormat,
    SelectAll,
    FocusUpper,
    FocusLower,
    FocusLeft,
    FocusRight,
    Stay,            // consumed, nothing happens (PageUp on the first line, ...)
};

struct ElementKeyState
{
    bool starting = false;
    bool freeformMode = false;
    RenameMode renameMode = RenameMode::None;
    ElementKind kind = ElementKind::TextField;
    int caretLine = 0;        // from 0
    int caretColumn = 0;
    int lineCount = 1;
    int caretLineLength = 0;  // length of the caret's line
    bool lastLineBlank = false; // the last line is empty or a single blank
    // No key of an element depends on it: Enter in a field edits and in a line moves down even
    // while a hit is shown.
    SearchState searchState = SearchState::Idle;
};

struct ElementKeyDecision
{
    bool ignored = false;     // the element's handler does nothing at all for this key
    ElementAction action = ElementAction::None;
    bool consumed = false;
    bool swallow = false;
    bool endSearch = false;   // the search goes idle
};

ElementKeyDecision decideElementKey(const KeyStroke &k, const ElementKeyState &s);

} // namespace keys
