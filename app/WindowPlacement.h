#pragma once
// Window placement from the stored settings, pulled back onto the desktop when the stored
// position lies outside it (a monitor was removed, the resolution changed).
#include <QList>
#include <QRect>

struct WindowPlacementInput {
    int left = 20;             // stored left edge, pixels
    int top = 20;              // stored top edge, pixels
    int zoomHorizontal = 9000; // width in ten-thousandths of the screen width
    int zoomVertical = 9000;   // height in ten-thousandths of the screen height
    QSize screen;              // primary screen size
    QList<QRect> monitors;     // every monitor, desktop coordinates
};

struct WindowPlacement {
    QRect window;
    bool leftCorrected = false;
    bool topCorrected = false;
};

WindowPlacement placeWindow(const WindowPlacementInput &in);

// The monitor nearest to rect: the one it overlaps most, else the closest one.
QRect nearestMonitor(const QRect &rect, const QList<QRect> &monitors);

// Window size in ten-thousandths of the screen, integer division (what is stored on exit).
int windowZoomFromPixels(int pixels, int screenPixels);
