/*
 * Computes the main window's rectangle from the stored position and zoom, and pulls it back onto
 * the desktop. placeWindow scales the primary screen size by the zoom, joins the monitors into one
 * desktop rectangle (or uses the screen size when there are none), and picks the monitor nearest
 * the stored rectangle. If the window lies outside the desktop, it snaps that edge to this
 * monitor.
 */
#include "app/WindowPlacement.h"
#include "layout/Rounding.h"

#include <limits>

namespace {
long long distanceSquared(const QRect &a, const QRect &b)
{
    // Horizontal gap between the rectangles, 0 when they overlap in x: a at 0 width 100 and b at
    // 150 give 50.
    const long long dx = std::max({0, b.left() - (a.left() + a.width()), a.left() - (b.left() + b.width())});
    const long long dy = std::max({0, b.top() - (a.top() + a.height()), a.top() - (b.top() + b.height())});
    return dx * dx + dy * dy;
}
} // namespace

QRect nearestMonitor(const QRect &rect, const QList<QRect> &monitors)
{
    QRect best;
    long long bestArea = 0;
    for (const QRect &m : monitors) {
        const QRect i = m.intersected(rect);
        const long long area = i.isEmpty() ? 0 : (long long)i.width() * i.height();
        // The strict comparison keeps the first monitor on equal overlap.
        if (area > bestArea) {
            bestArea = area;
            best = m;
        }
    }
    // With no overlap, the monitor with the smallest squared gap wins; an empty list returns a
    // null QRect.
    if (bestArea > 0)
        return best;
    long long bestDist = std::numeric_limits<long long>::max();
    for (const QRect &m : monitors) {
        const long long d = distanceSquared(rect, m);
        if (d < bestDist) {
            bestDist = d;
            best = m;
        }
    }
    return best;
}

WindowPlacement placeWindow(const WindowPlacementInput &in)
{
    WindowPlacement out;
    // Zoom is in ten-thousandths, so 1920 * 9000 / 10000 gives 1728.
    const int width = int(Rounding::roundHalfEvenDiv(qint64(in.screen.width()) * in.zoomHorizontal, 10000));
    const int height = int(Rounding::roundHalfEvenDiv(qint64(in.screen.height()) * in.zoomVertical, 10000));
    int left = in.left;
    int top = in.top;

    QRect desktop;
    for (const QRect &m : in.monitors)
        desktop = desktop.united(m);
    if (desktop.isEmpty())
        desktop = QRect(QPoint(0, 0), in.screen);
    const QRect monitor = in.monitors.isEmpty() ? desktop
                                                : nearestMonitor(QRect(left, top, width, height), in.monitors);
    // Edges as the windowing system counts them: right and bottom are exclusive.
    const int deskLeft = desktop.left(), deskRight = desktop.left() + desktop.width();
    const int deskTop = desktop.top(), deskBottom = desktop.top() + desktop.height();

    // On a desktop spanning 0..1920, a left edge of 1900 (past 1880) is corrected.
    if (left > deskRight - 40 || left + width < deskLeft + 10) {
        // A full-width window (zoom 10000) sits flush; any other is inset by 20 pixels.
        left = monitor.left() + (in.zoomHorizontal == 10000 ? 0 : 20);
        out.leftCorrected = true;
    }
    if (top > deskBottom - 40 || top + height < deskTop + 10) {
        top = monitor.top() + (in.zoomVertical == 10000 ? 0 : 20);
        out.topCorrected = true;
    }
    out.window = QRect(left, top, width, height);
    return out;
}

int windowZoomFromPixels(int pixels, int screenPixels)
{
    // Truncates, so 1728 of 1920 gives 9000; a zero screen size gives 10000.
    return screenPixels > 0 ? pixels * 10000 / screenPixels : 10000;
}
