#pragma once
// The catalogue of page designs and the placement of a page's elements.
//
// planPageDesign() computes, without touching any widget, where the title
// line, every text field and every description line of a page go for a
// design and a page grid. The main window's makePageDesign applies the result
// to the elements; everything it decides beyond "does this element exist" is
// decided here:
//
//   layouts[page - 1].Design = design;
//   planPageDesign(grid, design, layouts[page - 1], plan);
//   title line: bounds plan.titleRect, visible
//   for each row of plan.placements():
//       Freeform: look the field up; stop at the first one that does not exist
//       Fixed:    get the field (created if missing)
//       fieldVisible ? bounds fieldRect, show : hide
//       showDescription ? description line bounds descriptionRect, show : hide it
//       copyDescriptionToTitle: copyDescriptionLineToTitleLineInSpecialCases(page, field)
//   if plan.hideFrom: makeAllFollowingPageElementsInvisible(page, plan.hideFrom)
#include "layout/PageGrid.h"
#include "model/PageLayout.h"

#include <QRect>
#include <QString>
#include <QStringView>

#include <array>
#include <span>

namespace PageDesigns {

// Design numbers as stored in TPageLayout::Design.
enum TPageDesign : quint8 {
    DESIGN_UNDEFINED = 0,
    FREEFORM = 1,
    ONE_FIELD = 2,
    TWO_FIELDS_HORIZONTAL = 3,
    TWO_FIELDS_VERTICAL = 4,
    THREE_FIELDS_VERTICAL = 5,
    THREE_FIELDS_HORIZONTAL = 6,
    THREE_FIELDS_BIG_LEFT = 7,
    THREE_FIELDS_BIG_RIGHT = 8,
    THREE_FIELDS_BIG_TOP = 9,
    THREE_FIELDS_BIG_BOTTOM = 10,
    FOUR_FIELDS_SQUARES = 11,
    FOUR_FIELDS_BIG_RIGHT = 12,
    FOUR_FIELDS_BIG_LEFT = 13,
    FOUR_FIELDS_THREE_TOP = 14,
    FOUR_FIELDS_ONE_BIG_TOP = 15,
    FIVE_FIELDS_THREE_TOP = 16,
    FIVE_FIELDS_TWO_TOP = 17,
    FIVE_FIELDS_SQUARES_BIG_RIGHT = 18,
    FIVE_FIELDS_TWO_BIG_LEFT = 19,
    FIVE_FIELDS_TWO_LEFT_TOP_BIG = 20,
    FIVE_FIELDS_TWO_RIGHT_BOTTOM_BIG = 21,
    FIVE_FIELDS_BIG_LEFT = 22,
    SIX_FIELDS_TWO_COLUMNS = 23,
    SEVEN_FIELDS_WEEK = 24,
    NINE_FIELDS_THREE_COLUMNS = 25,
};
inline constexpr int LastPageDesign = NINE_FIELDS_THREE_COLUMNS;

// Name written to the category file; "Error! DESIGN_UNDEFINED" for 0,
// "Error Design!" for any other number outside the catalogue.
QString getPageDesignName(int design);
// Design of an exact, case-sensitive name; 0 for anything else.
int getPageDesignByName(QStringView name);
// Number of text fields a design shows: 64 for FREEFORM, 0 outside 1..25.
int getNumberOfFields(int design);
// 2..25: a design whose fields are computed from the grid.
inline bool isFixedDesign(int design) { return design >= ONE_FIELD && design <= LastPageDesign; }

// How the main window walks the rows of a TPagePlacement.
enum class TPlacementKind : quint8 {
    TitleOnly, // design 0 or unknown: only the title line; fields keep their state
    Fixed,     // get (create if missing) each row's field, in row order
    Freeform,  // rows are fields 1..64; stop at the first field that does not exist
};

// One text field with its description line.
struct TFieldPlacement
{
    int field = 0;               // field number 1..64
    bool fieldVisible = false;   // show the text field at fieldRect, else hide it
    bool showDescription = false; // show the description line at descriptionRect, else hide it
    // After placing: call copyDescriptionLineToTitleLineInSpecialCases(page, this field)
    bool copyDescriptionToTitle = false;
    QRect fieldRect;
    QRect descriptionRect;       // valid when showDescription
};

struct TPagePlacement
{
    TPlacementKind kind = TPlacementKind::TitleOnly;
    int design = DESIGN_UNDEFINED;
    QRect titleRect;             // the title line is always shown here
    int rowCount = 0;
    std::array<TFieldPlacement, MaxFieldCount> rows{};
    // First field number to pass to makeAllFollowingPageElementsInvisible after
    // the rows, or 0 when nothing is to be hidden.
    int hideFrom = 0;

    std::span<const TFieldPlacement> placements() const { return {rows.data(), size_t(rowCount)}; }
};

// The placement of a page laid out in `design` on `grid`. `layout` supplies the
// slots of a FREEFORM page (converted with the clamp on against the grid's
// container size); other designs ignore it.
void planPageDesign(const TPageGrid &grid, int design, const TPageLayout &layout, TPagePlacement &out);
inline TPagePlacement planPageDesign(const TPageGrid &grid, int design, const TPageLayout &layout)
{
    TPagePlacement p;
    planPageDesign(grid, design, layout, p);
    return p;
}

// Where showDescriptionLine puts the description line of a text field with
// the given bounds: same left and width, descLineOffset above it, descLineHeight high.
QRect descriptionLineRect(const QRect &textField, const TPageGrid &grid);

// Whether copyDescriptionLineToTitleLineInSpecialCases moves the description
// into the title line: the description is not blank, the title line is
// visible and blank. The mover then gives the title line the description's
// text and colours and leaves the description empty, black on white.
bool shouldCopyDescriptionToTitle(QStringView description, bool titleVisible, QStringView title);

// Whether makeAllFollowingPageElementsInvisible has anything to do for this
// first field number (1..64). It then hides every existing text field from
// `from` to 64 with its description line and clears both visibility flags of
// the slot (TFieldLayout::FieldVisible, DescriptionVisible).
inline bool isValidFollowingStart(int from) { return from >= 1 && from <= MaxFieldCount; }

} // namespace PageDesigns
