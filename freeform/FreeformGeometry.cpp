/*
 * Holds the widget-free arithmetic of freeform editing. It sorts a press on a handle into a zone,
 * converts between a field's text rectangle, its description line, its handle and its outer box,
 * and finds drag limits from the nearest neighbour on each side. dragStep runs one mouse move
 * through dragAxis and keepMinimum, once per axis, asking for limits again from the handle as it
 * stands, and derives a snapped text rectangle only while the field shrinks. snapOnRelease snaps
 * the final handle. normalisationSwaps, insertPlace, splitField and fitOntoPage serve confirming,
 * inserting, splitting and loading. Every function reads only the grid and the rectangles passed
 * in and returns new values; none touches a widget or keeps state.
 */
#include "freeform/FreeformGeometry.h"

#include "layout/Rounding.h"

#include <algorithm>

namespace Freeform {

using Rounding::roundHalfEven;

// A zone moves an edge when it is that edge or one of the two corners on it. ZoneInside and
// ZoneNone move no edge here; dragStep treats ZoneInside separately, as moving both edges of each
// axis.
bool movesLeft(int zone) { return zone == ZoneTopLeft || zone == ZoneBottomLeft || zone == ZoneLeft; }
bool movesTop(int zone) { return zone == ZoneTopLeft || zone == ZoneTop || zone == ZoneTopRight; }
bool movesRight(int zone) { return zone == ZoneTopRight || zone == ZoneRight || zone == ZoneBottomRight; }
bool movesBottom(int zone) { return zone == ZoneBottomRight || zone == ZoneBottom || zone == ZoneBottomLeft; }

// The left and right checks come first and pick the corner from the top and bottom flags. Since
// left is tested before right, a point near both edges counts as left on a handle 45 pixels wide
// or less. Example: a handle of 100 x 60 and p = (90, 30): |90| > 20, |90 − 100| = 10 ≤ 25, and
// neither |30| ≤ 20 nor |30 − 60| ≤ 20 holds, giving ZoneRight.
int hitTestHandle(QSize handle, QPoint p)
{
    constexpr int Near = 20;
    constexpr int NearRight = 25;
    const int w = handle.width();
    const int h = handle.height();
    const bool top = std::abs(p.y()) <= Near;
    const bool bottom = std::abs(p.y() - h) <= Near;
    if (std::abs(p.x()) <= Near)
        return top ? ZoneTopLeft : bottom ? ZoneBottomLeft : ZoneLeft;
    if (std::abs(p.x() - w) <= NearRight)
        return top ? ZoneTopRight : bottom ? ZoneBottomRight : ZoneRight;
    if (top)
        return ZoneTop;
    if (bottom)
        return ZoneBottom;
    // Away from the edge bands, only points strictly within the handle's size count as inside. The
    // bands themselves reach 20 or 25 pixels past the handle's edges, so a point just outside
    // still grabs an edge.
    return (p.x() >= 0 && p.x() < w && p.y() >= 0 && p.y() < h) ? ZoneInside : ZoneNone;
}

QRect descriptionRect(const TFieldBox &f, const TPageGrid &grid)
{
    // The line shares the text field's left and width. Its top is descLineOffset above the text
    // top, and its height is descLineHeight, a separate grid value.
    return QRect(f.text.x(), f.text.y() - grid.descLineOffset(), f.text.width(), grid.descLineHeight());
}

QRect handleRect(const TFieldBox &f, const TPageGrid &grid)
{
    // With the line shown, the handle runs from the line's top to the text bottom, widened by the
    // margin. Example: text (100, 200, 300, 80) with offset 25 gives y = 200 − 25 − 5 = 170,
    // height = 80 + 25 + 10 = 115, so the handle is (95, 170, 310, 115).
    const int m = HandleMargin;
    if (f.descriptionVisible)
        return QRect(f.text.x() - m, f.text.y() - grid.descLineOffset() - m, f.text.width() + 2 * m,
                     f.text.height() + grid.descLineOffset() + 2 * m);
    return f.text.adjusted(-m, -m, m, m);
}

QRect outerRect(const TFieldBox &f, const TPageGrid &grid)
{
    // Removing the margin again leaves the text field, grown upward by descLineOffset when the
    // line is shown.
    return handleRect(f, grid).adjusted(HandleMargin, HandleMargin, -HandleMargin, -HandleMargin);
}

QSize minimumHandleSize(const TPageGrid &grid)
{
    const TRational gx = grid.gridX();
    const TRational gy = grid.gridY();
    // Computed in TRational and snapped only at the end. Example: areaWidth 800 and gx 4 give (800
    // − 84) / 8 + 4 = 93.5 before snapX.
    return QSize(grid.snapX((grid.areaWidth() - 21 * gx) / 8 + gx), grid.snapY((grid.areaHeight() - 21 * gy) / 8 + gy));
}

TDragLimits dragLimits(const TPageGrid &grid, const QRect &handle, bool descriptionVisible,
                       std::span<const TCandidate> elements)
{
    // The defaults are the page area's edges, pushed out by the margin, so a field can sit flush
    // with the area while its handle reaches past it. A neighbour found on a side then replaces
    // that side's default.
    const int m = HandleMargin;
    const TRational gx = grid.gridX();
    const TRational gy = grid.gridY();
    TDragLimits l;
    l.left = grid.areaLeft() - m;
    l.right = grid.areaRight() + m;
    l.bottom = grid.areaBottom() + m;
    // With the line shown, the text top can go no higher than the snapped row one line height and
    // one grid step below the area top. Subtracting descLineOffset turns that into the line's top,
    // and subtracting the margin turns it into the handle's top.
    l.top = descriptionVisible
        ? roundHalfEven(grid.snapY(grid.areaTop() + grid.descLineHeight() + gy) - grid.descLineOffset()) - m
        : grid.snapY(grid.areaTop() + gy) - m;
    // Neighbours keep three grid steps from the field. The margin is subtracted because the limits
    // bound handle edges, which lie 5 pixels outside the field. Example: gx = 4 gives 12 − 5 = 7
    // pixels between a neighbour's edge and the handle's edge.
    const int gapX = roundHalfEven(3 * gx) - m;
    const int gapY = roundHalfEven(3 * gy) - m;

    // A negative index means nothing lies on that side within the tolerance, and the area default
    // stays.
    if (const int i = nearestOnSide(elements, handle, TSide::Left, handleTolerance(grid, TSide::Left)); i >= 0)
        l.left = rightOf(elements[size_t(i)].rect) + gapX;
    // The index overload searches on from the found element itself, so each title or description
    // line above leads on to whatever lies above it in turn.
    int u = nearestOnSide(elements, handle, TSide::Upper, handleTolerance(grid, TSide::Upper));
    // Title and description lines above are passed over: the page area's top is then the limit.
    while (u >= 0 && elements[size_t(u)].kind != TElementKind::TextField)
        u = nearestOnSide(elements, u, TSide::Upper);
    if (u >= 0)
        l.top = bottomOf(elements[size_t(u)].rect) + gapY;
    if (const int i = nearestOnSide(elements, handle, TSide::Right, handleTolerance(grid, TSide::Right)); i >= 0)
        l.right = elements[size_t(i)].rect.x() - gapX;
    if (const int i = nearestOnSide(elements, handle, TSide::Lower, handleTolerance(grid, TSide::Lower)); i >= 0)
        l.bottom = elements[size_t(i)].rect.y() - gapY;
    return l;
}

namespace {

// Edge form of a rectangle, so one edge can move without the other. rect() converts back with
// width = right − left, as the header defines.
struct TEdges
{
    int left, top, right, bottom;
    QRect rect() const { return QRect(left, top, right - left, bottom - top); }
    static TEdges of(const QRect &r) { return {r.x(), r.y(), rightOf(r), bottomOf(r)}; }
};

// One axis of a drag. lo/hi: the edges; limLo/limHi: their limits; d: the mouse step.
void dragAxis(int &lo, int &hi, bool moveLo, bool moveHi, int limLo, int limHi, int d, int minimum)
{
    // A limit on the wrong side of its edge (neighbours closer than the gap) holds the edge
    // where it is instead of pulling it over.
    const int floorLo = std::min(limLo, lo);
    const int ceilHi = std::max(limHi, hi);
    if (moveLo && moveHi) {
        // floorLo − lo is never positive and ceilHi − hi never negative, so std::clamp always gets
        // an ordered range. Moving both edges keeps the size. Example: lo = 50, hi = 150, limits
        // 40 and 160, d = −30 gives clamp(−30, −10, 10) = −10, so the edges become 40 and 140.
        const int step = std::clamp(d, floorLo - lo, ceilHi - hi);
        lo += step;
        hi += step;
        return;
    }
    if (moveLo) {
        // Outward, the low edge stops at its floor. Inward, it stops at hi − minimum, and the max
        // with lo keeps it from being pulled back out when it is already too close. Example: lo =
        // 50, hi = 120, minimum 100, d = +10 gives min(60, max(50, 20)) = 50, so the edge stays.
        int v = lo + d;
        if (d < 0)
            v = std::max(v, floorLo);
        else
            v = std::min(v, std::max(lo, hi - minimum));
        lo = v;
    }
    if (moveHi) {
        // Mirror of the low edge. Example: lo = 100, hi = 300, minimum 80, d = −150 gives max(150,
        // min(300, 180)) = 180.
        int v = hi + d;
        if (d > 0)
            v = std::min(v, ceilHi);
        else
            v = std::max(v, std::min(hi, lo + minimum));
        hi = v;
    }
}

// The minimum size along one axis, after every move of a drag whatever its direction: a
// handle smaller than the minimum grows to it. The edge of the drag zone's side grows
// (growLo: the low edge), as far as its limit lets it; what the limit withholds the other
// edge gives, as far as its own limit lets it.
void keepMinimum(int &lo, int &hi, bool growLo, int limLo, int limHi, int minimum)
{
    if (hi - lo >= minimum)
        return;
    const int floorLo = std::min(limLo, lo);
    const int ceilHi = std::max(limHi, hi);
    if (growLo) {
        // The low edge takes what its floor allows, and the high edge adds the rest up to its
        // ceiling. Example: lo = 100, hi = 150, minimum 80, floor 90 gives lo = max(70, 90) = 90,
        // then hi = min(170, ceiling) = 170 when the ceiling allows.
        lo = std::max(hi - minimum, floorLo);
        hi = std::max(hi, std::min(lo + minimum, ceilHi));
    } else {
        // The high edge grows first, up to its ceiling. The low edge then moves down only by what
        // is still missing; the min with lo stops it from moving inward.
        hi = std::min(lo + minimum, ceilHi);
        lo = std::min(lo, std::max(hi - minimum, floorLo));
    }
}

} // namespace

TDragStep dragStep(const TPageGrid &grid, const QRect &handle, const TFieldBox &field, int zone, int dx, int dy,
                   QSize minimum, std::span<const TCandidate> elements)
{
    TDragStep out;
    TEdges r = TEdges::of(handle);
    const bool inside = zone == ZoneInside;
    // The limits are recomputed on demand from r as it currently stands, never cached for the
    // call.
    const auto limits = [&] { return dragLimits(grid, r.rect(), field.descriptionVisible, elements); };
    // An axis moves only when the mouse moved along it and the zone holds an edge on that axis;
    // ZoneInside moves both edges.
    if (dx != 0 && (inside || movesLeft(zone) || movesRight(zone))) {
        const TDragLimits l = limits();
        dragAxis(r.left, r.right, inside || movesLeft(zone), inside || movesRight(zone), l.left, l.right, dx,
                 minimum.width());
    }
    // This runs even when dx is 0, so a handle starting below the minimum grows on any move. For
    // ZoneInside and the purely vertical zones movesLeft is false, so the right edge grows first.
    if (r.right - r.left < minimum.width()) {
        const TDragLimits l = limits();
        keepMinimum(r.left, r.right, movesLeft(zone), l.left, l.right, minimum.width());
    }
    if (dy != 0 && (inside || movesTop(zone) || movesBottom(zone))) {
        // The limits of the handle as it stands after the horizontal step.
        const TDragLimits l = limits();
        dragAxis(r.top, r.bottom, inside || movesTop(zone), inside || movesBottom(zone), l.top, l.bottom, dy,
                 minimum.height());
    }
    // For ZoneInside and the bottom zones movesTop is false, so the bottom edge grows first.
    if (r.bottom - r.top < minimum.height()) {
        const TDragLimits l = limits();
        keepMinimum(r.top, r.bottom, movesTop(zone), l.top, l.bottom, minimum.height());
    }
    out.handle = r.rect();

    const int m = HandleMargin;
    QRect text = field.text;
    bool follows = false;
    // Shrinking is read from the zone and the sign of the step: a right edge moving left or a left
    // edge moving right. A corner may shrink one axis while growing the other; then only the
    // shrinking axis is written into text, and the other keeps the field's values.
    if ((dx < 0 && movesRight(zone)) || (dx > 0 && movesLeft(zone))) {
        text.setX(grid.snapX(r.left + m)); // keeps the right edge until the width is set
        // The width is snapped from the handle width less both margins, separately from the left.
        // Example: handle edges 95 and 405 give x = snapX(100) and width = snapX(300).
        text.setWidth(grid.snapX(r.right - r.left - 2 * m));
        follows = true;
    }
    if ((dy < 0 && movesBottom(zone)) || (dy > 0 && movesTop(zone))) {
        // The description line keeps to the handle's top; the text field below it is snapped.
        const int lineTop = r.top + m;
        // Example: r.top = 170 and offset 25 give lineTop = 175 and a text top of snapY(200).
        const int top = field.descriptionVisible ? grid.snapY(lineTop + grid.descLineOffset()) : grid.snapY(lineTop);
        text.moveTop(top);
        // The height runs from the snapped top to the handle bottom less the margin, and is then
        // snapped.
        text.setHeight(grid.snapY(r.bottom - top - m));
        if (field.descriptionVisible)
            out.descriptionTop = lineTop;
        follows = true;
    }
    // While the field grows or moves, text stays empty, which tells the caller to leave the field
    // widget as it is.
    if (follows)
        out.text = text;
    return out;
}

TFieldBox snapOnRelease(const TPageGrid &grid, const QRect &handle, bool descriptionVisible)
{
    const int m = HandleMargin;
    TFieldBox f;
    f.descriptionVisible = descriptionVisible;
    // This reverses handleRect and then snaps. Left and width are snapped separately from the
    // handle less its margins.
    const int left = grid.snapX(handle.x() + m);
    const int width = grid.snapX(handle.width() - 2 * m);
    if (descriptionVisible) {
        // With the line shown, the line's top is snapped and the text sits exactly descLineOffset
        // below it; dragStep instead snaps the text top. Example: handle (95, 170, 310, 115) with
        // offset 25 gives a line at snapY(175), the text 25 lower, and a height of snapY(80).
        const int descTop = grid.snapY(handle.y() + m);
        f.text = QRect(left, descTop + grid.descLineOffset(), width,
                       grid.snapY(handle.height() - grid.descLineOffset() - 2 * m));
    } else {
        f.text = QRect(left, grid.snapY(handle.y() + m), width, grid.snapY(handle.height() - 2 * m));
    }
    return f;
}

TNormalisation normalisationSwaps(std::span<const bool> visibleIn, std::span<const QRect> rectsIn)
{
    TNormalisation out;
    // Works on copies cut to the shorter input and replays every recorded swap on them, so each
    // pass sees the order the caller ends up with. Swaps are recorded as field numbers, index + 1.
    const int n = int(std::min(visibleIn.size(), rectsIn.size()));
    std::vector<char> visible(visibleIn.begin(), visibleIn.begin() + n);
    std::vector<QRect> rects(rectsIn.begin(), rectsIn.begin() + n);
    auto swap = [&](int a, int b) {
        std::swap(visible[size_t(a)], visible[size_t(b)]);
        std::swap(rects[size_t(a)], rects[size_t(b)]);
        out.swaps.emplace_back(a + 1, b + 1);
    };
    // Compaction: the visible fields take the numbers 1, 2, ... in their order.
    for (bool changed = true; changed;) {
        changed = false;
        // gap is the first hidden index. The first visible field after it is swapped into it and
        // the scan starts again. Example: visible [yes, no, no, yes] records (4, 2), giving [yes,
        // yes, no, no], which has no more gaps.
        int gap = -1;
        for (int i = 0; i < n; ++i) {
            if (!visible[size_t(i)]) {
                if (gap < 0)
                    gap = i;
            } else if (gap >= 0) {
                swap(i, gap);
                changed = true;
                break;
            }
        }
    }
    // Reading order: top to bottom, then left to right, the top weighted ten times.
    auto key = [&](int i) { return qint64(rects[size_t(i)].x()) + 10 * qint64(rects[size_t(i)].y()); };
    // Each scan swaps the first visible field whose key is below the previous visible one's and
    // then restarts. After compaction every hidden field lies behind the visible ones and is never
    // moved. Example: (100, 50) has key 600 and (700, 0) has key 700, so the lower but
    // further-left field comes first.
    for (bool changed = true; changed;) {
        changed = false;
        int previous = -1;
        for (int i = 0; i < n; ++i) {
            if (!visible[size_t(i)])
                continue;
            // The negative check applies to the first visible field of each scan. When it fires,
            // the swaps gathered so far are returned along with the flag.
            if (previous < 0 && key(i) < 0) {
                out.coordinatesError = true;
                return out;
            }
            if (previous >= 0 && key(i) < key(previous)) {
                swap(i, previous);
                changed = true;
                break;
            }
            previous = i;
        }
    }
    return out;
}

bool isPointFree(std::span<const QRect> handles, int x, int y)
{
    // A handle blocks the point only when it reaches strictly past the 5 x 5 square on every side.
    // Example: the square 95..100 x 45..50 is blocked by the handle (90, 40, 20, 20) but not by
    // one whose left is 96.
    for (const QRect &h : handles) {
        if (h.x() < x - 5 && rightOf(h) > x && h.y() < y - 5 && bottomOf(h) > y)
            return false;
    }
    return true;
}

TFieldBox fitOntoPage(const TPageGrid &grid, const TFieldBox &field, QSize minimum)
{
    const QRect outer = outerRect(field, grid);
    const QRect page(0, 0, grid.containerWidth(), grid.containerHeight());
    // A field whose outer box has a size and lies within the container is returned untouched.
    if (outer.width() > 0 && outer.height() > 0 && page.contains(outer))
        return field;
    const int line = field.descriptionVisible ? grid.descLineOffset() : 0;
    const int m = 2 * HandleMargin;
    // The width lies between the minimum handle width less both margins and the area width, each
    // at least 1. The max calls keep the clamp range ordered when the minimum is 10 pixels or
    // less.
    const int width = std::clamp(field.text.width(), std::max(1, minimum.width() - m), std::max(1, grid.areaWidth()));
    // outerHeight includes the description line. Its lower bound of line + 1 leaves the text at
    // least 1 pixel high.
    const int outerHeight = std::clamp(field.text.height() + line, std::max(line + 1, minimum.height() - m),
                                       std::max(line + 1, grid.areaHeight()));
    // The max keeps the upper bound no lower than areaLeft, so a field wider than the area starts
    // at areaLeft. Example: areaLeft 20 and text x −300 give left = 20.
    const int left = std::clamp(field.text.x(), grid.areaLeft(), std::max(grid.areaLeft(), grid.areaRight() - width));
    const int top = std::clamp(outer.y(), grid.areaTop(), std::max(grid.areaTop(), grid.areaBottom() - outerHeight));
    // The text starts one line offset below the fitted outer top.
    return {QRect(left, top + line, width, outerHeight - line), field.descriptionVisible};
}

std::optional<QRect> insertPlace(const TPageGrid &grid, QSize minimum, std::span<const QRect> fields)
{
    const TRational gx = grid.gridX();
    const TRational gy = grid.gridY();
    // A zero grid step would never advance the loops below.
    if (gx.isZero() || gy.isZero())
        return std::nullopt;
    const int minW = minimum.width();
    const int minH = minimum.height();
    const int dlo = grid.descLineOffset();
    // The text height is the minimum handle height less the line offset, but never below one
    // snapped grid step.
    const int textHeight = std::max(minH - dlo, grid.snapY(gy));
    std::vector<QRect> handles;
    handles.reserve(fields.size());
    for (const QRect &f : fields)
        handles.push_back(f.normalized().adjusted(-HandleMargin, -HandleMargin, HandleMargin, HandleMargin));
    // Inside the page: below the title line, within the field area.
    const QRect page(grid.areaLeft(), grid.titleTop() + grid.titleHeight(), grid.areaWidth(),
                     grid.areaBottom() - grid.titleTop() - grid.titleHeight());
    const int halfW = roundHalfEven(TRational::fraction(minW, 2));
    const int halfH = roundHalfEven(TRational::fraction(minH, 2));
    // Rows advance by one grid step while a minimum-height place still fits, allowing one extra
    // step past the area's last full fit.
    for (TRational y = grid.areaTop(); y < grid.areaTop() + grid.areaHeight() - minH + gy; y += gy) {
        // firstRow compares the absolute y with the minimum height, so it depends on where areaTop
        // lies.
        const bool firstRow = y < minH;
        const int y1 = grid.snapY(y);
        // The place is tested with the minimum height plus 3 grid steps in the first row, and plus
        // 6 elsewhere. This covers the extra offset of its field.
        const int y2 = grid.snapY(y + minH + (firstRow ? 3 : 6) * gy);
        const int ym = grid.snapY(y + halfH);
        // Outside the first row the text moves three further steps down, on top of the description
        // offset.
        const int top = firstRow ? grid.snapY(y + dlo) : grid.snapY(y + dlo + 3 * gy);
        for (TRational x = grid.areaLeft(); x < grid.areaLeft() + grid.areaWidth() - minW + gx; x += gx) {
            const bool firstColumn = x < minW;
            const int x1 = grid.snapX(x);
            // Columns test the minimum width plus 2 steps in the first column, plus 4 elsewhere.
            const int x2 = grid.snapX(x + minW + (firstColumn ? 2 : 4) * gx);
            const int xm = grid.snapX(x + halfW);
            // Nine points of the place: its corners, its middle and the middles of its sides,
            // each taken as the 5 x 5 square that ends at it, clear of every handle.
            const QPoint points[] = {{x1, y1}, {x2, y2}, {x1, y2}, {x2, y1}, {xm, ym},
                                     {x1, ym}, {x2, ym}, {xm, y1}, {xm, y2}};
            const bool free = std::all_of(std::begin(points), std::end(points),
                                          [&](QPoint p) { return isPointFree(handles, p.x(), p.y()); });
            if (!free)
                continue;
            const QRect text(firstColumn ? grid.snapX(x) : grid.snapX(x + 2 * gx), top, minW, textHeight);
            // The points do not see a field thin enough to pass between them, nor the page's
            // edges: a place whose field would cover another field or reach past the page is
            // passed over.
            const QRect outer = outerRect({text, true}, grid);
            if (!page.contains(outer)
                || std::any_of(fields.begin(), fields.end(), [&](const QRect &f) { return outer.intersects(f.normalized()); }))
                continue;
            // The first place passing every test in row-major order is returned.
            return text;
        }
    }
    return std::nullopt;
}

std::optional<TSplit> splitField(const TPageGrid &grid, const TFieldBox &field, QSize minimum)
{
    const TRational gx = grid.gridX();
    const TRational gy = grid.gridY();
    const int dlo = grid.descLineOffset();
    const QRect t = field.text;
    const bool d = field.descriptionVisible;
    // With the line shown, the height counts the line offset and one rounded grid step on top of
    // the text.
    const int h = d ? t.height() + dlo + roundHalfEven(gy) : t.height();
    const int w = t.width();
    // Returns none only when neither direction reaches twice the minimum; each direction is still
    // checked on its own below.
    if (h < 2 * minimum.height() && w < 2 * minimum.width())
        return std::nullopt;

    auto stacked = [&]() -> std::optional<TSplit> {
        // Two halves, a three-step gap and the second field's line fill the original text height.
        // Example: height 300, gy = 4, offset 20 gives half = 150 − 16 = 134; the second field
        // starts at y + 166 and ends at y + 300.
        const int half = d ? roundHalfEven(TRational::fraction(t.height(), 2) - (3 * gy + dlo) / 2)
                           : roundHalfEven(TRational::fraction(t.height(), 2) - 3 * gy / 2);
        // The new handle's height counts the line offset and both margins on top of the half.
        const int handleHeight = half + (d ? dlo : 0) + 2 * HandleMargin;
        if (half < 1 || handleHeight < minimum.height())
            return std::nullopt;
        TSplit s;
        s.stacked = true;
        s.first = QRect(t.x(), t.y(), w, half);
        s.second = QRect(t.x(), t.y() + half + roundHalfEven(3 * gy) + (d ? dlo : 0), w, half);
        return s;
    };
    auto sideBySide = [&]() -> std::optional<TSplit> {
        // Example: w = 400 and gx = 4 give half = 200 − 6 = 194; the second field starts at x +
        // 206 and ends at x + 400.
        const int half = roundHalfEven(TRational::fraction(w, 2)) - roundHalfEven(3 * gx / 2);
        if (half < 1 || half + 2 * HandleMargin < minimum.width())
            return std::nullopt;
        TSplit s;
        s.first = QRect(t.x(), t.y(), half, t.height());
        s.second = QRect(t.x() + half + roundHalfEven(3 * gx), t.y(), half, t.height());
        return s;
    };
    // Stacked when the field is the taller one in units of the minimum size; a field too
    // small for that direction is split the other way when it can be.
    const bool preferStacked =
        double(h) / std::max(1, minimum.height()) + 1 > double(w) / std::max(1, minimum.width());
    // The +1 tilts the choice toward stacked. Example: h = 300 with minimum 100 scores 4, and w =
    // 500 with minimum 100 scores 5, so side by side is tried first.
    if (preferStacked) {
        if (auto s = stacked())
            return s;
        return sideBySide();
    }
    if (auto s = sideBySide())
        return s;
    return stacked();
}

} // namespace Freeform
