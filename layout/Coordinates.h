#pragma once
// Conversion between pixel positions on a page and the stored positions in
// ten-thousandths of the page container (FREEFORM fields, category files).
#include "model/PageLayout.h"

#include <QRect>

namespace Coordinates {

// Ten-thousandths v of extent in pixels. 0 for v = 0; with clamp, 0 below 1
// and extent above 10000.
int relativeToPixels(qint32 v, int extent, bool clamp);
// Pixels x as ten-thousandths of extent. 0 for x = 0 or an empty extent; with
// clamp, 0 below 1 and 10000 beyond extent.
qint32 pixelsToRelative(int x, int extent, bool clamp);

// Pixel bounds of a stored rectangle on a container w x h. Width and height
// are at least a twentieth of w and h; with clamp, the rectangle is cut at
// the container's right and bottom edges.
QRect relativeToPixelRect(const TRelativeRect &r, int w, int h, bool clamp);
inline QRect relativeToPixelRect(const TFieldLayout &slot, int w, int h, bool clamp)
{
    return relativeToPixelRect(slot.rect(), w, h, clamp);
}

// Stored rectangle of pixel bounds on a container w x h. The relative width
// and height are raised to at least the pixel counts w / 20 and h / 20 (as
// stored values); with clamp, the rectangle is cut at 10000.
TRelativeRect pixelToRelativeRect(const QRect &bounds, int w, int h, bool clamp);

} // namespace Coordinates
