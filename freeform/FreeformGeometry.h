#pragma once
// The arithmetic of freeform editing, free of widgets: handles around fields, the zones a
// press can grab, the drag with its limits and minimum size, snapping on release, the field
// order after confirming, and where insert and split put fields.
//
// Rectangles are page pixels; right = left + width, bottom = top + height.
#include "freeform/NeighbourSearch.h"
#include "layout/PageGrid.h"

#include <QRect>
#include <QSize>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Freeform {

// A handle reaches this far beyond its field on every side.
inline constexpr int HandleMargin = 5;

// What a press on a handle grabs. The numbers are the drag zones of the editor.
enum TZone : int {
    ZoneNone = 0,
    ZoneTopLeft = 1,
    ZoneTop = 2,
    ZoneTopRight = 3,
    ZoneRight = 4,
    ZoneBottomRight = 5,
    ZoneBottom = 6,
    ZoneBottomLeft = 7,
    ZoneLeft = 8,
    ZoneInside = 9,
};

bool movesLeft(int zone);
bool movesTop(int zone);
bool movesRight(int zone);
bool movesBottom(int zone);

// Zone of point p in a handle of the given size (p relative to the handle): 20 pixels of
// tolerance at the left, top and bottom edges, 25 at the right edge; left before right and
// top before bottom.
int hitTestHandle(QSize handle, QPoint p);

// A field: its text field and, when shown, the description line above it.
struct TFieldBox
{
    QRect text;
    bool descriptionVisible = false;
};

// The description line of a field sits descLineOffset above its text field.
QRect descriptionRect(const TFieldBox &f, const TPageGrid &grid);
// The handle around a field: 5 pixels beyond the text field and its description line.
QRect handleRect(const TFieldBox &f, const TPageGrid &grid);

// The smallest handle: an eighth of the area less seven gaps of three grid steps, plus a step.
QSize minimumHandleSize(const TPageGrid &grid);

// Page coordinates that the edges of the dragged handle do not pass.
struct TDragLimits
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const TDragLimits &, const TDragLimits &) = default;
};

// The limits of handle `handle` among the page's elements. `elements` lists the page's
// elements in search order with the dragged field's own text field and description line
// excluded; their neighbours above that are not text fields are passed over.
TDragLimits dragLimits(const TPageGrid &grid, const QRect &handle, bool descriptionVisible,
                       std::span<const TCandidate> elements);

struct TDragStep
{
    QRect handle;               // the handle's new rectangle
    std::optional<QRect> text;  // set when the field follows at once (it shrinks)
    // Set when the field shrinks vertically with its description line shown: the line's top,
    // 5 pixels inside the handle's top (the line takes the text field's left and width).
    std::optional<int> descriptionTop;
};

// One mouse move of a drag: the edges of `zone` follow (dx, dy), each axis within the limits
// of the handle as it stands at that moment, so no speed of the mouse carries the field over
// a neighbour; an edge whose limit already lies on its wrong side stays where it is. After
// every move the handle has at least the minimum size on both axes, whichever axis moved,
// where the limits leave room for it. While the field shrinks it follows at once, snapped to
// the grid; growing and moving change only the handle.
TDragStep dragStep(const TPageGrid &grid, const QRect &handle, const TFieldBox &field, int zone, int dx, int dy,
                   QSize minimum, std::span<const TCandidate> elements);

// The field under a released handle, snapped to the grid.
TFieldBox snapOnRelease(const TPageGrid &grid, const QRect &handle, bool descriptionVisible);

// Field order after confirming. `visible[i]` and `rects[i]` describe field i + 1. Returns the
// swaps of field numbers (1-based pairs) in the order to apply them: first the visible fields
// close their gaps, then they follow the reading order (left + 10 x top). `coordinatesError`
// is set when a field lies above or left of the page (a negative key); that pass then ends.
struct TNormalisation
{
    std::vector<std::pair<int, int>> swaps;
    bool coordinatesError = false;
};
TNormalisation normalisationSwaps(std::span<const bool> visible, std::span<const QRect> rects);

// Whether the 5 x 5 square that ends at (x, y) touches none of the handles.
bool isPointFree(std::span<const QRect> handles, int x, int y);

// Where insert puts a new field (with its description line): the first free place, row by row
// from the top, each row from the left, in grid steps. `fields` are the outer rectangles of
// the visible fields (description line included); their handles reach 5 pixels beyond. A
// place is free when nine points of it (corners, middle, middles of the sides) lie clear of
// every handle, the field placed there covers no field and it lies inside the page's field
// area. The field starts at the place in the first column and row and two (columns) or three
// (rows) grid steps in elsewhere; its text starts a description line's offset lower. None
// when there is no such place.
std::optional<QRect> insertPlace(const TPageGrid &grid, QSize minimum, std::span<const QRect> fields);

// Split of a field in two, keeping the field's top-left corner and a gap of three grid steps.
struct TSplit
{
    QRect first;  // the field that was split (text field)
    QRect second; // the new field (text field)
    bool stacked = false;
};
// None when a half would fall below the minimum handle size in either direction.
std::optional<TSplit> splitField(const TPageGrid &grid, const TFieldBox &field, QSize minimum);

// A field from a file may lie partly or wholly off the page, where its stored rectangle was
// cut to nothing. Such a field is brought onto the field area with at least the minimum size,
// as close to where it was as the area allows; a field on the page is returned unchanged.
TFieldBox fitOntoPage(const TPageGrid &grid, const TFieldBox &field, QSize minimum);

// Outer rectangle of a field: its text field and, when shown, its description line.
QRect outerRect(const TFieldBox &f, const TPageGrid &grid);

} // namespace Freeform
