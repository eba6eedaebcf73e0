#pragma once
// The formatting rules of the page elements that do not need a widget: the colours of the
// element menu, the indent steps and the font size steps.
#include <QRgb>

#include <array>

namespace textformat {

// A colour item of the element menu: its action name, its caption and its colour.
struct ColorItem
{
    const char *name;
    const char *caption;
    QRgb rgb;
};

// Text colours in menu order, and the item from which the submenu forms its second column.
const std::array<ColorItem, 14> &textColors();
inline constexpr int kTextColorsSecondColumn = 7;     // "&Dark Red"
// Background colours in menu order.
const std::array<ColorItem, 16> &backgroundColors();
inline constexpr int kBackgroundColorsSecondColumn = 8; // "&Silver"

inline constexpr QRgb kRed = 0xFF0000;
inline constexpr QRgb kSilver = 0xC0C0C0;
inline constexpr QRgb kBlack = 0x000000;
inline constexpr QRgb kLightRedBackground = 0xFFE0E0;
inline constexpr QRgb kSilverBackground = 0xE8E8E8;
inline constexpr QRgb kSearchBoxFocused = 0xA6CAF0;

// First-line indent steps, in the paragraph indent units of the text field.
inline constexpr int kIndentStep = 10;
inline constexpr int kBulletIndent = 5;
inline int indented(int firstIndent) { return firstIndent + kIndentStep; }
inline int unindented(int firstIndent) { return firstIndent < kIndentStep ? 0 : firstIndent - kIndentStep; }

// One point bigger or smaller; a negative size (a character height) moves the other way.
inline double biggerFont(double size) { return size >= 0 ? size + 1 : size - 1; }
inline double smallerFont(double size) { return size >= 0 ? size - 1 : size + 1; }

// The style with flag removed when it has it, added otherwise.
inline int toggled(int style, int flag) { return (style & flag) ? (style & ~flag) : (style | flag); }

} // namespace textformat
