/*
 * Converts between pixels and positions stored in ten-thousandths of a container extent, in both
 * directions. Each conversion multiplies in 64 bits and divides once with round-half-even, so no
 * intermediate precision is lost. The rectangle functions convert each edge on its own. They raise
 * width and height to a floor of a twentieth of the container, and with clamp they trim the result
 * back inside the container.
 */
#include "layout/Coordinates.h"

#include "layout/Rounding.h"

#include <algorithm>

namespace Coordinates {

using Rounding::roundHalfEvenDiv;

namespace {
// The stored value for the whole extent. Positions and sizes are scaled against it in both
// directions.
constexpr qint64 Whole = 10000;

int twentieth(int extent)
{
    // Rounds half to even, so extent 400 gives 20 and extent 410 gives 20.5, which rounds to 20.
    return int(roundHalfEvenDiv(extent, 20));
}
} // namespace

// Worked example: v 2500 of extent 400 gives 400 * 2500 / 10000 = 100 pixels.
int relativeToPixels(qint32 v, int extent, bool clamp)
{
    if (v == 0)
        return 0;
    if (clamp) {
        if (v < 1)
            return 0;
        if (v > Whole)
            return extent;
    }
    // extent / (10000 / v), computed exactly
    return int(roundHalfEvenDiv(qint64(extent) * v, Whole));
}

qint32 pixelsToRelative(int x, int extent, bool clamp)
{
    if (x == 0)
        return 0;
    if (clamp) {
        if (x < 1)
            return 0;
        if (x > extent)
            return qint32(Whole);
    }
    // Only reached without clamp, because with clamp every nonzero x has already returned. The
    // check keeps the division from using a zero divisor.
    if (extent == 0)
        return 0; // no container to measure against
    return qint32(roundHalfEvenDiv(qint64(x) * Whole, extent));
}

QRect relativeToPixelRect(const TRelativeRect &r, int w, int h, bool clamp)
{
    const int left = relativeToPixels(r.Left, w, clamp);
    const int top = relativeToPixels(r.Top, h, clamp);
    // With w 400, a stored width of 300 gives 12 pixels, which is raised to the floor of 20. The
    // height follows the same rule against h.
    int width = std::max(relativeToPixels(r.Width, w, clamp), twentieth(w));
    int height = std::max(relativeToPixels(r.Height, h, clamp), twentieth(h));
    // The trim runs after the floor is applied, so it can cut a rectangle near the right or bottom
    // edge below a twentieth.
    if (clamp) {
        if (left + width > w)
            width = w - left;
        if (top + height > h)
            height = h - top;
    }
    return QRect(left, top, width, height);
}

TRelativeRect pixelToRelativeRect(const QRect &bounds, int w, int h, bool clamp)
{
    TRelativeRect r;
    r.Left = pixelsToRelative(bounds.left(), w, clamp);
    r.Top = pixelsToRelative(bounds.top(), h, clamp);
    r.Width = std::max(pixelsToRelative(bounds.width(), w, clamp), qint32(twentieth(w)));
    r.Height = std::max(pixelsToRelative(bounds.height(), h, clamp), qint32(twentieth(h)));
    if (clamp) {
        if (r.Left + r.Width > Whole)
            r.Width = qint32(Whole - r.Left);
        if (r.Top + r.Height > Whole)
            r.Height = qint32(Whole - r.Top);
    }
    return r;
}

} // namespace Coordinates
