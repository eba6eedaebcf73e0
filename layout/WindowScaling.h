#pragma once
// Window scaling: the size classes of the main window, the layout values
// computed from the window size, the rectangles of the main window's
// controls, the font sizes and the text zoom, and the tab strip height drag.
// Everything here is computed from numbers; the main window applies it.
#include "layout/PageGrid.h"

#include <QRect>
#include <QStringView>

namespace WindowScaling {

// Constants of one size class.
struct TSizeClassConstants
{
    int iconBarHeight;          // height of the icon bar at the top
    int buttonSize;             // width of an icon-bar button
    int buttonGap;              // gap between icon-bar buttons
    int panelOffset;            // full-page panel below the field area's top
    int titleFontBase;
    int descriptionFontBase;
    int tabFontSize;            // when no tab font size is set
    int searchFontSize;         // search box and history box
    int freeformLabelFontSize;
    int searchBoxHeight;
    int searchBoxTopAdjustment;
    int historyBoxHeight;       // history box and category rename box
    int historyBoxTopAdjustment;
    bool largeIcons;            // the 60 x 64 icon pictures, else 30 x 32
};

// Size class of a window of outer height windowHeight: 0 above 750, 1 above 450, else 2.
int sizeClassFor(int windowHeight);
// Constants of size class 0, 1 or 2 (others give class 1).
const TSizeClassConstants &sizeClassConstants(int sizeClass);

// Inputs of a layout pass.
struct TScalingInput
{
    int windowHeight = 0;   // outer height of the window (Hf)
    int clientWidth = 0;    // CW
    int clientHeight = 0;   // CH
    int screenHeight = 0;   // Hs
    int tabStripHeight = 0; // TabH, from userZoomPagesHeight
};

// Result of computeScaling. Default-constructed it is the state before the
// first layout pass: size class 1, factors 1.0, zoom 100 %.
struct TWindowScaling
{
    int sizeClass = 1;
    int windowHeight = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    int tabStripHeight = 0;
    int containerWidth = 0;  // page container
    int containerHeight = 0;
    int tabTop = 0;          // top of the tab strip
    TPageGrid grid;          // page grid of the container
    int windowFactorPercent = 100; // windowFactor x 100
    int screenFactorPercent = 100; // screenFactor x 100
    int textZoom = 100;      // zoom of the text fields in percent

    const TSizeClassConstants &constants() const { return sizeClassConstants(sizeClass); }
    double windowFactor() const { return windowFactorPercent / 100.0; }
    double screenFactor() const { return screenFactorPercent / 100.0; }
};

// Size class, container size, page grid, scaling factors and text zoom of a window.
TWindowScaling computeScaling(const TScalingInput &in);

// Scaling factor of a height as used for fonts: height / 1024 rounded to
// hundredths, returned in hundredths.
int scalingFactorPercent(int height);

// Zoom of the text fields for a window of windowHeight on a screen of
// screenHeight: halfway between the window's share of the screen and 100 %;
// in size class 0 anything above 90 % becomes 100 %.
int textZoom(int windowHeight, int screenHeight, int sizeClass);

// Rectangle (left, top, width, height) of a main window control by its name.
// The freeform tool controls are relative to pnlFreeform. Unknown names give
// 100, 100, 100, 100.
QRect getControlRect(QStringView name, const TWindowScaling &s);

// Font size of a kind of element ("TextField", "Title", "Description",
// "AdvTabSet", "edtSearchBox", "sttFreeformLabel"); userSize above 0 is a size
// fixed in the settings. 0 for other names.
int fontSizeFor(QStringView name, int userSize, const TWindowScaling &s);

// Lowest and highest height of the tab strip while its top edge is dragged (the range the
// settings file accepts for it).
inline constexpr int MinTabStripHeight = 30;
inline constexpr int MaxTabStripHeight = 150;
// The strip's top edge stays at least this far above the window's bottom.
inline constexpr int TabStripTopLimitFromBottom = 180;

struct TTabStripDrag
{
    QRect strip;         // new bounds of the tab strip
    int containerHeight; // new height of the page container
};

// One mouse move of the tab strip height drag: the strip's top edge follows
// the mouse by dy pixels, no higher than windowHeight - 180, and the strip
// keeps at least 30 pixels; its bottom stays. The page container ends at the
// strip's top, below the icon bar of height iconBarHeight.
TTabStripDrag dragTabStripEdge(const QRect &strip, int dy, int windowHeight, int iconBarHeight);

// Value stored in userZoomPagesHeight for a strip of this height (30..150).
quint8 tabStripHeightSetting(int stripHeight);

} // namespace WindowScaling
