#pragma once
// The nearest visible page element on one side of a reference rectangle. Pure geometry: the
// caller lists the page's elements as candidates, in the order title line, description lines
// 1, 2, ..., text fields 1, 2, ...; that order decides exact ties.
//
// Rectangles are in page pixels with right = left + width and bottom = top + height (not
// QRect::right(), which is one less).
#include "layout/PageGrid.h"

#include <QRect>

#include <span>

namespace Freeform {

enum class TSide : quint8 { Upper, Lower, Left, Right };

enum class TElementKind : quint8 { TitleLine, DescriptionLine, TextField };

struct TCandidate
{
    QRect rect;
    TElementKind kind = TElementKind::TextField;
    bool visible = true;
    bool excluded = false; // the reference itself, or the selected field's own elements
};

inline int rightOf(const QRect &r) { return r.x() + r.width(); }
inline int bottomOf(const QRect &r) { return r.y() + r.height(); }

// Index of the nearest qualifying candidate on `side` of `reference`, or -1. A candidate
// qualifies when it is visible, not excluded, lies strictly on that side and overlaps the
// reference's span on the cross axis widened by `tolerance` at both ends (the bounds belong
// to the window). Equally near candidates: one that covers the reference's span wins, then
// the one whose centre is strictly closer, then the earlier one.
int nearestOnSide(std::span<const TCandidate> candidates, const QRect &reference, TSide side, int tolerance = 0);

// The widening of a freeform handle's span: roundEven(2 x grid step) - 5 pixels, horizontal
// for the upper and lower searches, vertical for the left and right ones.
int handleTolerance(const TPageGrid &grid, TSide side);

// The element versions take a candidate as the reference (it is never returned).
int nearestOnSide(std::span<const TCandidate> candidates, int reference, TSide side);

} // namespace Freeform
