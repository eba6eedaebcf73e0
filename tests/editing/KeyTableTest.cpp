// The key tables as data: key + modifiers + state -> command, consumed, character dropped.
#include "editing/KeyTable.h"

#include <gtest/gtest.h>

using namespace keys;

namespace {

// Short names for the modifier flags keep every table row on one line. In the rows below, CtrlAlt
// stands for AltGr: with a letter (E, S) the decision must be no action, but with an arrow it
// moves the page or goes forward in the history.
constexpr auto None = Qt::NoModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Keypad = Qt::KeypadModifier;
// The combined masks are built once here so the rows can name them like the single flags above.
const Qt::KeyboardModifiers CtrlAlt = Ctrl | Alt;
const Qt::KeyboardModifiers CtrlShift = Ctrl | Shift;

// One row of the window key table: the input (key, modifiers, state) and the full expected
// decision. The name is streamed into every failed expectation, so a failure points at its row.
struct WindowCase
{
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // The window's modes and the clipboard and search-box facts the decision depends on. Most rows
    // use idle(); the rest change one flag through with().
    WindowKeyState state;
    WindowAction action;
    // consumed, swallow and keepSwallow are checked one by one. For example, Alt+Left must give
    // PreviousTab yet stay unconsumed, while Ctrl+W and Ctrl+S must set all three.
    bool consumed;
    bool swallow;
    bool keepSwallow;
};

// The default-constructed state is the baseline for rows that vary only the key and the modifiers.
WindowKeyState idle()
{
    return {};
}

// Takes any callable, including the generic lambdas with an auto& parameter used in the table. It
// applies the callable to a default state and returns that state, so each row writes only the flag
// it changes.
WindowKeyState with(auto change)
{
    WindowKeyState s;
    change(s);
    return s;
}

using A = WindowAction;

// Some rows pin the priority between entries. Ctrl+Shift+V with a page on the clipboard must give
// pastePage, not PasteTextOnly. Ctrl+S in rename mode must give nothing instead of Save. Any key
// while starting must give nothing. Pairs such as Ctrl+C against Ctrl+Shift+C, and Ctrl+F against
// Ctrl+Shift+F, show which combinations the window leaves to the field.
const WindowCase windowCases[] = {
    {"starting: nothing", Qt::Key_S, Ctrl, with([](auto &s) { s.starting = true; }), A::None, false, false, false},
    {"AltGr+E types the euro sign", Qt::Key_E, CtrlAlt, idle(), A::None, false, false, false},
    {"group switch (AltGr) + Q", Qt::Key_Q, Qt::GroupSwitchModifier, idle(), A::None, false, false, false},
    {"AltGr+S is not save", Qt::Key_S, CtrlAlt, idle(), A::None, false, false, false},
    {"dead acute", Qt::Key_Dead_Acute, None, idle(), A::None, false, false, false},
    {"a German letter", Qt::Key_Adiaeresis, None, idle(), A::None, false, false, false},
    {"Ctrl+Alt+Left moves the page", Qt::Key_Left, CtrlAlt, idle(), A::MovePageLeft, true, false, false},
    {"Ctrl+Alt+Right moves the page", Qt::Key_Right, CtrlAlt, idle(), A::MovePageRight, true, false, false},
    {"Ctrl+Alt+Up is history forward", Qt::Key_Up, CtrlAlt, idle(), A::HistoryForward, true, false, false},
    {"rename: ESC", Qt::Key_Escape, None, with([](auto &s) { s.renameMode = RenameMode::PageName; }), A::RenameCancel, true, true, false},
    {"rename: F12", Qt::Key_F12, None, with([](auto &s) { s.renameMode = RenameMode::PageName; }), A::RenameFinish, true, false, false},
    {"rename: Enter", Qt::Key_Return, None, with([](auto &s) { s.renameMode = RenameMode::CategoryName; }), A::RenameFinish, true, false, false},
    {"rename: keypad Enter", Qt::Key_Enter, Keypad, with([](auto &s) { s.renameMode = RenameMode::CategoryName; }), A::RenameFinish, true, false, false},
    {"rename: Ctrl+S inactive", Qt::Key_S, Ctrl, with([](auto &s) { s.renameMode = RenameMode::PageName; }), A::None, false, false, false},
    {"rename: F5 inactive", Qt::Key_F5, None, with([](auto &s) { s.renameMode = RenameMode::PageName; }), A::None, false, false, false},
    {"freeform takes every key", Qt::Key_A, None, with([](auto &s) { s.freeformMode = true; }), A::FreeformKey, true, false, false},
    {"row 1 Alt+1", Qt::Key_1, Alt, idle(), A::FirstTabOrHome, true, false, false},
    {"row 1 Ctrl+1", Qt::Key_1, Ctrl, idle(), A::FirstTabOrHome, true, false, false},
    {"row 1 not on the keypad", Qt::Key_1, Ctrl | Keypad, idle(), A::None, false, false, false},
    {"row 2 Alt+Up", Qt::Key_Up, Alt, idle(), A::HistoryForward, true, false, false},
    {"row 2 Ctrl+Up", Qt::Key_Up, Ctrl, idle(), A::HistoryForward, true, false, false},
    {"row 3 Alt+Down", Qt::Key_Down, Alt, idle(), A::HistoryBack, true, false, false},
    {"row 6 Alt+Left", Qt::Key_Left, Alt, idle(), A::PreviousTab, false, false, false},
    {"row 7 Alt+Right", Qt::Key_Right, Alt, idle(), A::NextTab, false, false, false},
    {"Ctrl+Left is the field's", Qt::Key_Left, Ctrl, idle(), A::None, false, false, false},
    {"row 8 Alt+Enter", Qt::Key_Return, Alt, idle(), A::ToggleMaximized, true, true, false},
    {"row 9 Ctrl+W", Qt::Key_W, Ctrl, idle(), A::DeletePage, true, true, true},
    {"row 10 Ctrl+T", Qt::Key_T, Ctrl, idle(), A::InsertPage, true, true, false},
    {"row 10 Ctrl+Shift+T", Qt::Key_T, CtrlShift, idle(), A::InsertPage, true, true, false},
    {"row 11 F2", Qt::Key_F2, None, idle(), A::RenamePage, false, false, false},
    {"row 12 Ctrl+S", Qt::Key_S, Ctrl, idle(), A::Save, true, true, true},
    {"row 13 F5 (consumed: freeform mode would take it)", Qt::Key_F5, None, idle(), A::StartFreeform, true, false, false},
    {"row 14 Ctrl+I", Qt::Key_I, Ctrl, idle(), A::ItalicInField, true, true, false},
    {"row 15 Ctrl+Shift+C", Qt::Key_C, CtrlShift, idle(), A::CopyPage, true, true, false},
    {"Ctrl+C is the field's copy", Qt::Key_C, Ctrl, idle(), A::None, false, false, false},
    {"row 16 Ctrl+V, category", Qt::Key_V, Ctrl, with([](auto &s) { s.clipboardHoldsCategory = true; }), A::pasteCategory, true, true, false},
    {"row 16 Ctrl+V, page", Qt::Key_V, Ctrl, with([](auto &s) { s.clipboardHoldsPage = true; }), A::pastePage, true, true, false},
    {"row 16 Ctrl+V, text: the field's paste", Qt::Key_V, Ctrl, idle(), A::None, false, false, false},
    {"row 16 before 17: Ctrl+Shift+V with a page", Qt::Key_V, CtrlShift, with([](auto &s) { s.clipboardHoldsPage = true; }), A::pastePage, true, true, false},
    {"row 17 Ctrl+Shift+V", Qt::Key_V, CtrlShift, idle(), A::PasteTextOnly, true, true, false},
    {"row 18 Alt+T", Qt::Key_T, Alt, idle(), A::StayOnTop, true, false, false},
    {"row 19 F1", Qt::Key_F1, None, idle(), A::OnlineHelp, false, false, false},
    {"row 20 F3 with text", Qt::Key_F3, None, with([](auto &s) { s.searchBoxHasText = true; }), A::Search, true, false, false},
    {"row 20 Alt+F with text", Qt::Key_F, Alt, with([](auto &s) { s.searchBoxHasText = true; }), A::Search, true, false, false},
    {"row 21 Alt+F4", Qt::Key_F4, Alt, idle(), A::Exit, true, false, false},
    {"row 21 Ctrl+F4", Qt::Key_F4, Ctrl, with([](auto &s) { s.searchBoxHasText = true; }), A::Exit, true, false, false},
    {"row 22 F4", Qt::Key_F4, None, with([](auto &s) { s.searchBoxHasText = true; }), A::FocusSearchBox, false, false, false},
    {"row 22 F3, empty box", Qt::Key_F3, None, idle(), A::FocusSearchBox, false, false, false},
    {"row 22 Alt+F, empty box", Qt::Key_F, Alt, idle(), A::FocusSearchBox, false, false, false},
    {"row 23 F12", Qt::Key_F12, None, idle(), A::Minimize, false, false, false},
    {"row 24 ESC", Qt::Key_Escape, None, idle(), A::Escape, false, true, true},
    {"Ctrl+Shift+F searches all categories", Qt::Key_F, CtrlShift, idle(), A::FindInAllCategories, true, true, false},
    {"Ctrl+F is the field's bold", Qt::Key_F, Ctrl, idle(), A::None, false, false, false},
    {"plain letter", Qt::Key_A, None, idle(), A::None, false, false, false},
    {"Shift+letter", Qt::Key_A, Shift, idle(), A::None, false, false, false},
};

// An empty fixture: TestWithParam supplies GetParam() for each element of windowCases.
class WindowKeys : public ::testing::TestWithParam<WindowCase>
{
};

// Runs decideWindowKey once per row and compares all four outputs. The action is compared as an
// int, so a mismatch prints as a number.
TEST_P(WindowKeys, Row)
{
    const WindowCase &c = GetParam();
    const WindowKeyDecision d = decideWindowKey({c.key, c.modifiers}, c.state);
    EXPECT_EQ(int(d.action), int(c.action)) << c.name;
    EXPECT_EQ(d.consumed, c.consumed) << c.name;
    EXPECT_EQ(d.swallow, c.swallow) << c.name;
    EXPECT_EQ(d.keepSwallow, c.keepSwallow) << c.name;
}

// Creates one test per element of windowCases. gtest names them by index: Table/WindowKeys.Row/0,
// Table/WindowKeys.Row/1 and so on.
INSTANTIATE_TEST_SUITE_P(Table, WindowKeys, ::testing::ValuesIn(windowCases));

// Only Ctrl+V and Ctrl+Shift+V count as reading the clipboard; plain V, AltGr+V (CtrlAlt) and
// Ctrl+C do not. This matches the table, where only the V rows depend on the clipboard flags.
TEST(WindowKeysClipboard, OnlyCtrlVReadsTheClipboard)
{
    EXPECT_TRUE(readsClipboard({Qt::Key_V, Ctrl}));
    EXPECT_TRUE(readsClipboard({Qt::Key_V, CtrlShift}));
    EXPECT_FALSE(readsClipboard({Qt::Key_V, None}));
    EXPECT_FALSE(readsClipboard({Qt::Key_V, CtrlAlt}));
    EXPECT_FALSE(readsClipboard({Qt::Key_C, Ctrl}));
}

// ------------------------------------------------------------------ element keys

struct ElementCase
{
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    ElementKeyState state;
    // Apart from a field's bold shortcuts, Ctrl+B in a description line gives nothing; the other
    // formatting rows each name an element kind of their own.
    ElementAction action;
    bool consumed;
    bool swallow;
    // endSearch is false only in the two AltGr rows. Every other key is expected to end a shown
    // hit, whether or not it is handled, down to a plain letter.
    bool endSearch;
};

using E = ElementAction;

ElementKeyState field(int caretLine = 1, int caretColumn = 3, int lineCount = 3, int lineLength = 10,
                      bool lastBlank = false)
{
    ElementKeyState s;
    s.kind = ElementKind::TextField;
    s.caretLine = caretLine;
    s.caretColumn = caretColumn;
    s.lineCount = lineCount;
    s.caretLineLength = lineLength;
    s.lastLineBlank = lastBlank;
    return s;
}

// A single-line element with the caret at column 2 of 5 characters; the line fields keep their
// default values. lineOf(kind, 0) puts the caret at the start, where Left leaves. lineOf(kind, 5,
// 5) puts it at the end, where Right leaves.
ElementKeyState lineOf(ElementKind kind, int caretColumn = 2, int length = 5)
{
    ElementKeyState s;
    s.kind = kind;
    s.caretColumn = caretColumn;
    s.caretLineLength = length;
    return s;
}

// Returns a copy of s with the search state changed. A row can then show that a shown hit (Found)
// changes nothing about Enter: a line break in a field, a move down in a description line.
ElementKeyState searching(ElementKeyState s, SearchState state)
{
    s.searchState = state;
    return s;
}

const ElementCase elementCases[] = {
    {"Ctrl+B bold", Qt::Key_B, Ctrl, field(), E::ToggleBold, true, false, true},
    {"Ctrl+Shift+B bold too", Qt::Key_B, CtrlShift, field(), E::ToggleBold, true, false, true},
    {"Ctrl+F bold", Qt::Key_F, Ctrl, field(), E::ToggleBold, true, false, true},
    {"Ctrl+D strike", Qt::Key_D, Ctrl, field(), E::ToggleStrikeOut, true, false, true},
    {"Ctrl+K italic", Qt::Key_K, Ctrl, field(), E::ToggleItalic, true, false, true},
    {"Ctrl+U underline", Qt::Key_U, Ctrl, field(), E::ToggleUnderline, true, false, true},
    {"Alt+I italic", Qt::Key_I, Alt, field(), E::ToggleItalic, true, false, true},
    {"Ctrl+minus", Qt::Key_Minus, Ctrl, field(), E::FontSmaller, true, false, true},
    {"Ctrl+keypad minus", Qt::Key_Minus, Ctrl | Keypad, field(), E::FontSmaller, true, false, true},
    {"Ctrl+plus", Qt::Key_Plus, CtrlShift, field(), E::FontBigger, true, false, true},
    {"Ctrl+keypad plus", Qt::Key_Plus, Ctrl | Keypad, field(), E::FontBigger, true, false, true},
    {"Ctrl+Tab indent", Qt::Key_Tab, Ctrl, field(), E::Indent, true, false, true},
    {"Ctrl+Shift+Tab (Backtab) un-indent", Qt::Key_Backtab, CtrlShift, field(), E::UnIndent, true, false, true},
    {"Ctrl+B on a line: nothing", Qt::Key_B, Ctrl, lineOf(ElementKind::DescriptionLine), E::None, false, false, true},
    {"AltGr+E: ignored", Qt::Key_E, CtrlAlt, field(), E::None, false, false, false},
    {"AltGr+Q as group switch: ignored", Qt::Key_Q, Qt::GroupSwitchModifier, field(), E::None, false, false, false},
    {"Ctrl+Space full page", Qt::Key_Space, Ctrl, field(), E::ToggleFullPage, true, true, true},
    {"Ctrl+Shift+R light red background", Qt::Key_R, CtrlShift, lineOf(ElementKind::TitleLine), E::LightRedBackground, true, false, true},
    {"Ctrl+Shift+G silver background", Qt::Key_G, CtrlShift, field(), E::SilverBackground, true, false, true},
    {"Ctrl+R red", Qt::Key_R, Ctrl, lineOf(ElementKind::DescriptionLine), E::RedText, true, false, true},
    {"Ctrl+G silver", Qt::Key_G, Ctrl, field(), E::SilverText, true, false, true},
    {"Ctrl+N standard", Qt::Key_N, Ctrl, field(), E::StandardFormat, true, false, true},
    {"Ctrl+A select all, passed on", Qt::Key_A, Ctrl, field(), E::SelectAll, false, true, true},
    {"Shift+Enter up", Qt::Key_Return, Shift, field(), E::FocusUpper, true, true, true},
    {"Up on line 0", Qt::Key_Up, None, field(0), E::FocusUpper, true, true, true},
    {"Up on line 1 stays", Qt::Key_Up, None, field(1), E::None, false, false, true},
    {"Up in a description line", Qt::Key_Up, None, lineOf(ElementKind::DescriptionLine), E::FocusUpper, true, true, true},
    {"Enter in a description line", Qt::Key_Return, None, lineOf(ElementKind::DescriptionLine), E::FocusLower, true, true, true},
    {"Enter in a title line", Qt::Key_Enter, Keypad, lineOf(ElementKind::TitleLine), E::FocusLower, true, true, true},
    {"Enter in a text field breaks the line", Qt::Key_Return, None, field(), E::None, false, false, true},
    {"Down on the last line", Qt::Key_Down, None, field(2), E::FocusLower, true, true, true},
    {"Down before a blank last line", Qt::Key_Down, None, field(1, 0, 3, 10, true), E::FocusLower, true, true, true},
    {"Down before a last line with text", Qt::Key_Down, None, field(1), E::None, false, false, true},
    {"Shift+Down on the last line selects", Qt::Key_Down, Shift, field(2), E::None, false, false, true},
    {"Left at the very start", Qt::Key_Left, None, field(0, 0), E::FocusLeft, true, true, true},
    {"Left at column 0 of line 1", Qt::Key_Left, None, field(1, 0), E::None, false, false, true},
    {"Left in a line at 0", Qt::Key_Left, None, lineOf(ElementKind::TitleLine, 0), E::FocusLeft, true, true, true},
    {"Right at the end", Qt::Key_Right, None, field(2, 10, 3, 10), E::FocusRight, true, true, true},
    {"Right inside the last line", Qt::Key_Right, None, field(2, 9, 3, 10), E::None, false, false, true},
    {"Shift+Right at the end selects", Qt::Key_Right, Shift, field(2, 10, 3, 10), E::None, false, false, true},
    {"Right at the end of a line", Qt::Key_Right, None, lineOf(ElementKind::DescriptionLine, 5, 5), E::FocusRight, true, true, true},
    {"PageUp on line 0", Qt::Key_PageUp, None, field(0), E::Stay, true, false, true},
    {"PageDown on the last line", Qt::Key_PageDown, None, field(2), E::Stay, true, false, true},
    {"PageDown in the middle", Qt::Key_PageDown, None, field(1), E::None, false, false, true},
    {"Enter in a field with a hit shown breaks the line", Qt::Key_Return, None, searching(field(), SearchState::Found), E::None, false, false, true},
    {"Enter in a description line with a hit shown moves down", Qt::Key_Return, None, searching(lineOf(ElementKind::DescriptionLine), SearchState::Found), E::FocusLower, true, true, true},
    {"a letter ends the search", Qt::Key_X, None, searching(field(), SearchState::Found), E::None, false, false, true},
    {"a letter", Qt::Key_X, None, field(), E::None, false, false, true},
};

// An empty fixture, parameterized by elementCases.
class ElementKeys : public ::testing::TestWithParam<ElementCase>
{
};

TEST_P(ElementKeys, Row)
{
    const ElementCase &c = GetParam();
    // The action is compared as an int, as in the window rows, and endSearch takes the place of
    // keepSwallow.
    const ElementKeyDecision d = decideElementKey({c.key, c.modifiers}, c.state);
    EXPECT_EQ(int(d.action), int(c.action)) << c.name;
    EXPECT_EQ(d.consumed, c.consumed) << c.name;
    EXPECT_EQ(d.swallow, c.swallow) << c.name;
    EXPECT_EQ(d.endSearch, c.endSearch) << c.name;
}

// Creates one test per element of elementCases, named Table/ElementKeys.Row/ followed by the
// index.
INSTANTIATE_TEST_SUITE_P(Table, ElementKeys, ::testing::ValuesIn(elementCases));

// Each of starting, freeform mode and rename mode must make the element decision ignore Ctrl+B, a
// key that toggles bold on a plain field. The unary + turns each captureless lambda into a
// function pointer, so the three share one type and can form the braced list.
TEST(ElementKeysGuard, ModesAndStartIgnoreEveryKey)
{
    for (auto change : {+[](ElementKeyState &s) { s.starting = true; }, +[](ElementKeyState &s) { s.freeformMode = true; },
                        +[](ElementKeyState &s) { s.renameMode = RenameMode::PageName; }}) {
        ElementKeyState s = field();
        change(s);
        const ElementKeyDecision d = decideElementKey({Qt::Key_B, Ctrl}, s);
        // ignored is checked together with consumed and endSearch: an ignored key neither uses up
        // the event nor ends a search.
        EXPECT_TRUE(d.ignored);
        EXPECT_FALSE(d.consumed);
        EXPECT_FALSE(d.endSearch);
    }
}

} // namespace
