/*
 * Builds a page's layout grid once per container size. The grid step on each side is 1/200 of the
 * container, kept as an exact rational. The constructor derives the title line, the field area
 * below it and the widths, lefts and heights the fixed designs use, rounding half-even and
 * snapping positions to whole grid steps.
 */
#include "layout/PageGrid.h"

using Rounding::roundHalfEven;

namespace {

// Snaps x to a multiple of step: at least one step, and with an upper bound
// at most 200 steps. A step of 0 (empty container) snaps everything to 0.
int snapToGrid(TRational x, TRational step, bool upperBound)
{
    // k is the nearest whole number of steps. A zero step or zero input skips the division and
    // yields 0.
    const int k = (x.isZero() || step.isZero()) ? 0 : roundHalfEven(x / step);
    int v = roundHalfEven(k * step);
    // At least one step. With step 0 the result stays 0.
    if (v <= 0)
        v = roundHalfEven(step);
    if (upperBound) {
        // The cap of 200 steps is the full container side.
        const int maxV = roundHalfEven(200 * step);
        if (v >= maxV)
            v = maxV;
    }
    return v;
}

} // namespace

TPageGrid::TPageGrid(int containerWidth, int containerHeight)
    : m_width(containerWidth)
    , m_height(containerHeight)
    , m_gridX(containerWidth > 0 ? TRational::fraction(containerWidth, 200) : TRational())
    , m_gridY(containerHeight > 0 ? TRational::fraction(containerHeight, 200) : TRational())
{
    const TRational gx = m_gridX;
    const TRational gy = m_gridY;

    m_areaLeft = roundHalfEven(gx);
    m_titleTop = roundHalfEven(gy);
    m_titleHeight = roundHalfEven(10 * gy);
    m_descLineHeight = roundHalfEven(9 * gy);
    m_descLineOffset = roundHalfEven(11 * gy);
    // The area loses one step of margin on each side.
    m_areaWidth = snapX(containerWidth - 2 * gx);
    m_areaTop = snapY(m_titleTop + m_titleHeight + 4 * gy);
    m_areaHeight = snapY(snapY(containerHeight - m_titleTop) - m_areaTop);

    TDesignValues &d = m_design;
    d.halfW = (m_areaWidth - 3 * gx) / 2;
    d.thirdW = (m_areaWidth - 6 * gx) / 3;
    d.halfH = (m_areaHeight - 3 * gy) / 2;
    d.thirdH = (m_areaHeight - 6 * gy) / 3;
    d.quarterH = (m_areaHeight - 9 * gy) / 4;
    d.firstTop = snapY(snapY(m_areaTop + m_descLineHeight + gy));

    const int right = areaRight();
    d.wL2 = snapX(d.halfW);
    d.xR2 = snapX(m_areaLeft + d.halfW + 3 * gx);
    // The right half takes whatever remains up to areaRight, so it ends there exactly despite
    // snapping.
    d.wR2 = right - d.xR2;
    d.xR2s = snapX(m_areaLeft + d.wL2 + 3 * gx);
    d.wR2s = right - d.xR2s;
    d.wL3 = snapX(d.thirdW);
    d.xM3 = snapX(m_areaLeft + d.thirdW + 3 * gx);
    d.xR3 = snapX(m_areaLeft + m_areaWidth - d.thirdW);
    d.wR3 = right - d.xR3;
    // Chosen so the gap left of the middle third (xM3 - areaLeft - wL3) equals the gap right of it
    // (xR3 - xM3 - wM3).
    d.wM3 = d.xR3 + m_areaLeft + d.wL3 - 2 * d.xM3;

    d.hA = snapY(d.halfH + 3 * gy - m_descLineHeight);
    d.hB = snapY(d.halfH - 2 * gy - m_descLineHeight);
    d.hC = snapY(d.thirdH + gy - m_descLineHeight);
    d.hD = snapY(d.thirdH - 3 * gy - m_descLineHeight);
    d.hE = snapY(2 * d.thirdH + gy - m_descLineHeight);
    d.hQ = snapY(d.quarterH - 3 * gy - m_descLineHeight);
}

int TPageGrid::snapX(TRational x) const
{
    return snapToGrid(x, m_gridX, true);
}

int TPageGrid::snapY(TRational y) const
{
    return snapToGrid(y, m_gridY, false);
}
