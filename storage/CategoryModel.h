#pragma once
// The category as stored: pages in tab order with their title line, design and fields.
// Widget-free; the main window converts between this model and its page elements, and a
// page that was never put on screen is written back from here unchanged.
#include "model/PageLayout.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <vector>

namespace storage {

// A colour as the file stores it: 00BBGGRR (blue, green, red bytes), the value of a
// TColor. Values with a non-zero high byte (system colours) are kept as they are.
using TColorValue = quint32;

inline constexpr TColorValue clBlack = 0x000000;
inline constexpr TColorValue clWhite = 0xFFFFFF;

inline TColorValue colorValueFromQColor(const QColor &c)
{
    return TColorValue(c.red()) | (TColorValue(c.green()) << 8) | (TColorValue(c.blue()) << 16);
}
inline QColor qColorFromColorValue(TColorValue v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Colour text as written: a colour name (clBlack, clMaroon, ..., clWhite) where the colour
// has one, otherwise "$" + eight upper-case hexadecimal digits.
QString colorToText(TColorValue colour);
// Colour names (any case, "ClBlack" too), decimal numbers and "$" hexadecimal numbers;
// false for anything else.
bool colorFromText(QStringView text, TColorValue &colour);

struct CategoryField {
    bool descriptionVisible = true;
    QString descriptionText;
    TColorValue descriptionTextColor = clBlack;
    TColorValue descriptionBackgroundColor = clWhite;
    TColorValue backgroundColor = clWhite; // the text field's background
    // FREEFORM: position and size in ten-thousandths of the page container.
    TRelativeRect rect;
    // The field's block in the file had its own position block (FREEFORM pages only).
    bool hasPosition = false;
    // The text field is empty; written as FieldIsEmpty "TRUE" and no content lines.
    bool isEmpty = true;
    // The content as RTF, exactly the file's bytes: every line ended by CR LF.
    QByteArray content;

    friend bool operator==(const CategoryField &, const CategoryField &) = default;
};

struct CategoryPage {
    QString caption = QStringLiteral("-"); // the tab's caption
    bool titleVisible = true;
    QString titleText;
    TColorValue titleTextColor = clBlack;
    TColorValue titleBackgroundColor = clWhite;
    quint8 design = 0; // design number, see layout/PageDesigns.h
    // The loader chose the design: the name in the file was unknown, or the named design shows
    // fewer fields than the page has filled.
    bool designChosenOnLoad = false;
    // The visible text fields of the page in order (field k = fields[k - 1]).
    std::vector<CategoryField> fields;

    friend bool operator==(const CategoryPage &, const CategoryPage &) = default;
};

struct Category {
    // The file said "<QuilloryCategoryIsEmpty> = \"TRUE\"" (pages then holds the one empty
    // page of a fresh category).
    bool loadedEmpty = false;
    // The category's information text (written as categoryName).
    QString information;
    std::vector<CategoryPage> pages; // tab order, at most 50

    friend bool operator==(const Category &, const Category &) = default;
};

// The one page of a fresh or empty category: caption "-", FOUR_FIELDS_SQUARES, four empty
// fields.
CategoryPage freshPage();

// The layout record of a page from its model: its design, and a slot for every field (the
// FREEFORM rectangles with them).
void fillLayoutRecord(TPageLayout &layout, const CategoryPage &page);

// A FREEFORM page keeps the text of a hidden description line (with its colours) in the
// file; fixed designs decide themselves which lines they show, and their hidden lines are
// written without text.
bool keepsHiddenDescription(const CategoryPage &page, const CategoryField &field);

// Emptiness as the save sees it: the title is hidden or blank, the caption is blank or "-",
// and every field is empty with a hidden or blank description (a hidden description whose
// text the page keeps counts when it is not blank).
bool isFieldEmpty(const CategoryField &field);
bool isPageEmpty(const CategoryPage &page);
bool isCategoryEmpty(const Category &category);

} // namespace storage
