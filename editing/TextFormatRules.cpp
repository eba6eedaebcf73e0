/*
 * Defines the text colour and background colour tables of the element menu. Each table is a
 * function-local static, built on the first call and returned by reference, so the names and
 * captions stay valid for the whole run. RichTextCommands reads these tables in order to build its
 * two colour submenus and name each action.
 */
#include "editing/TextFormatRules.h"

namespace textformat {

const std::array<ColorItem, 14> &textColors()
{
    // The array length must equal the number of entries. A shorter list would leave trailing items
    // with a null name and caption, and RichTextCommands uses the name as an action name.
    static const std::array<ColorItem, 14> items{{
        {"mnuColorRed", "&Red", 0xFF0000},
        {"mnuColorBlue", "&Blue", 0x0000FF},
        {"mnuColorLime", "&Lime", 0x00FF00},
        {"mnuColorYellow", "&Yellow", 0xFFFF00},
        {"mnuColorPink", "&Pink", 0xFF00FF},
        {"mnuColorSilver", "&Silver", 0xC0C0C0},
        {"mnuColorBlack", "Bla&ck", 0x000000},
        {"mnuColorMaroon", "&Dark Red", 0x800000},
        {"mnuColorNavy", "Dark Bl&ue", 0x000080},
        {"mnuColorGreen", "&Green", 0x008000},
        {"mnuColorAqua", "A&qua", 0x00FFFF},
        {"mnuColorPurple", "&Purple", 0x800080},
        {"mnuColorGray", "Gr&ay", 0x808080},
        {"mnuColorWhite", "&White", 0xFFFFFF},
    }};
    return items;
}

const std::array<ColorItem, 16> &backgroundColors()
{
    // The same length rule applies here: sixteen entries for the array of sixteen, in menu order.
    static const std::array<ColorItem, 16> items{{
        {"mnuNormalBackgroundColor", "&None (White)", 0xFFFFFF},
        {"mnuLightRedBackgroundColor", "Light Re&d", 0xFFE0E0},
        {"mnuLightGreenBackgroundColor", "L&ight Green", 0xDFFFDF},
        {"mnuLightBlueBackgroundColor", "Light Bl&ue", 0xC9E3FD},
        {"mnuLightYellowBackgroundColor", "Light Yello&w", 0xFFFFD3},
        {"mnuLightOrangeBackgroundColor", "Light Oran&ge", 0xFFE3BC},
        {"mnuLightPurpleBackgroundColor", "&Light Purple", 0xE5CCFD},
        {"mnuLightAquaBackgroundColor", "Light A&qua", 0xC8FFF9},
        {"mnuSilverBackgroundColor", "&Silver", 0xE8E8E8},
        {"mnuRedBackgroundColor", "&Red", 0xFE7070},
        {"mnuGreenBackgroundColor", "&Green", 0x70FE70},
        {"mnuBlueBackgroundColor", "&Blue", 0x99CCFF},
        {"mnuYellowBackgroundColor", "&Yellow", 0xFFFF66},
        {"mnuOrangeBackgroundColor", "&Orange", 0xFDA424},
        {"mnuPurpleBackgroundColor", "&Purple", 0xCEA0FC},
        {"mnuAquaBackgroundColor", "A&qua", 0x78F4E7},
    }};
    return items;
}

} // namespace textformat
