/*
 * Finds the nearest visible, non-excluded candidate lying strictly on one side of a reference
 * rectangle whose cross-axis span overlaps the reference's span widened by a tolerance. Both
 * public lookups run the same linear scan. The element version uses the candidate's own rectangle
 * with no widening and skips that index, so it never returns itself.
 */
#include "freeform/NeighbourSearch.h"

#include "layout/Rounding.h"

#include <cstdlib>

namespace Freeform {

namespace {

// A span on the cross axis, with end = start + extent, as rightOf and bottomOf give.
struct TSpan
{
    int start;
    int end;
    // Integer division rounds toward start: span 3..8 has centre 5.
    int centre() const { return start + (end - start) / 2; }
    bool covers(const TSpan &s) const { return start <= s.start && end >= s.end; }
};

bool isHorizontalCross(TSide side) { return side == TSide::Upper || side == TSide::Lower; }

TSpan crossSpan(const QRect &r, TSide side)
{
    return isHorizontalCross(side) ? TSpan{r.x(), rightOf(r)} : TSpan{r.y(), bottomOf(r)};
}

// The test is strict, so a candidate whose bottom is 100 is not above a reference whose top is
// 100.
bool isOnSide(const QRect &e, const QRect &x, TSide side)
{
    switch (side) {
    case TSide::Upper: return bottomOf(e) < x.y();
    case TSide::Lower: return e.y() > bottomOf(x);
    case TSide::Left: return rightOf(e) < x.x();
    case TSide::Right: return e.x() > rightOf(x);
    }
    return false;
}

// Negative: a is nearer than b; 0: equally near; positive: a is farther.
int compareNearness(const QRect &a, const QRect &b, TSide side)
{
    switch (side) {
    case TSide::Upper: return bottomOf(b) - bottomOf(a);
    case TSide::Lower: return a.y() - b.y();
    case TSide::Left: return rightOf(b) - rightOf(a);
    case TSide::Right: return a.x() - b.x();
    }
    return 0;
}

// Overlap means either end of the span lies inside [lo, hi], or the span reaches past both bounds.
bool overlapsWindow(const TSpan &e, int lo, int hi)
{
    return (lo <= e.start && e.start <= hi) || (lo <= e.end && e.end <= hi) || (e.start < lo && e.end > hi);
}

int nearest(std::span<const TCandidate> candidates, const QRect &reference, TSide side, int tolerance, int skip)
{
    const TSpan ref = crossSpan(reference, side);
    const int lo = ref.start - tolerance;
    const int hi = ref.end + tolerance;
    int best = -1;
    for (int i = 0; i < int(candidates.size()); ++i) {
        const TCandidate &c = candidates[size_t(i)];
        if (i == skip || !c.visible || c.excluded || !isOnSide(c.rect, reference, side))
            continue;
        const TSpan cs = crossSpan(c.rect, side);
        if (!overlapsWindow(cs, lo, hi))
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const QRect &b = candidates[size_t(best)].rect;
        const int cmp = compareNearness(c.rect, b, side);
        if (cmp < 0) {
            best = i;
        } else if (cmp == 0) {
            const TSpan bs = crossSpan(b, side);
            if (bs.covers(ref))
                continue;
            if (cs.covers(ref) || std::abs(cs.centre() - ref.centre()) < std::abs(bs.centre() - ref.centre()))
                best = i;
        }
    }
    return best;
}

} // namespace

int nearestOnSide(std::span<const TCandidate> candidates, const QRect &reference, TSide side, int tolerance)
{
    return nearest(candidates, reference, side, tolerance, -1);
}

int nearestOnSide(std::span<const TCandidate> candidates, int reference, TSide side)
{
    if (reference < 0 || reference >= int(candidates.size()))
        return -1;
    return nearest(candidates, candidates[size_t(reference)].rect, side, 0, reference);
}

int handleTolerance(const TPageGrid &grid, TSide side)
{
    const TRational step = isHorizontalCross(side) ? grid.gridX() : grid.gridY();
    // A grid step of 10 gives roundHalfEven(20) - 5 = 15 pixels.
    return Rounding::roundHalfEven(2 * step) - 5;
}

} // namespace Freeform
