/*
 * Turns the window, client and screen sizes into layout values. computeScaling picks a size class
 * from the window's outer height and looks up that class's row of constants. From these it derives
 * the page container, the tab strip top, the page grid, two scaling factors and the text zoom, all
 * stored in one TWindowScaling. getControlRect and fontSizeFor read only that result, so the value
 * they get must be built by computeScaling (or be the default) for the current sizes. The tab
 * strip drag helpers work on their own, from the strip rectangle and the window height.
 */
#include "layout/WindowScaling.h"

#include "layout/Rounding.h"

#include <algorithm>

namespace WindowScaling {

using Rounding::roundHalfEvenDiv;

namespace {

// One row per size class, indexed by the number sizeClassFor returns: row 0 for the tallest
// windows, row 2 for the smallest. Aggregate initialisation fills the fields in
// TSizeClassConstants member order, so the column order here must follow that struct.
constexpr TSizeClassConstants SizeClasses[3] = {
    // iconBar button gap panel title desc tab search label sbH sbAdj hbH hbAdj large
    {64, 60, 4, 25, 19, 18, 11, 14, 11, 40, +2, 40, +3, true},
    {33, 31, 3, 10, 17, 16, 9, 11, 9, 21, 0, 20, -3, false},
    {27, 26, 2, 3, 15, 14, 7, 6, 8, 16, +1, 16, -1, false},
};

// Other stands for any name not listed in ControlNames and sends getControlRect to its fallback
// rectangle.
enum class TControl {
    Other,
    ntbNotebook,
    AdvTabSet,
    newTabButton,
    deleteTabButton,
    iconBarBackground,
    designButton,
    homeButton,
    backButton,
    forwardButton,
    ComboBoxBrowserHistory,
    edtSearchBox,
    searchButton,
    settingsButton,
    edtRename,
    pnlMinimizeField,
    pnlFreeform,
    imgFreeformInsertField,
    imgFreeformSplitField,
    imgFreeformDeleteField,
    imgFreeformToggleDescription,
    ButtonFreeformOkay,
    ButtonFreeformCancel,
    sttFreeformLabel,
};

// Pairs the name callers pass in with its enum value.
struct TControlName
{
    const char16_t *name;
    TControl control;
};

// A value added to TControl gets its own rectangle only once its name is listed here; until then
// its name maps to Other.
constexpr TControlName ControlNames[] = {
    {u"ntbNotebook", TControl::ntbNotebook},
    {u"AdvTabSet", TControl::AdvTabSet},
    {u"newTabButton", TControl::newTabButton},
    {u"deleteTabButton", TControl::deleteTabButton},
    {u"iconBarBackground", TControl::iconBarBackground},
    {u"designButton", TControl::designButton},
    {u"homeButton", TControl::homeButton},
    {u"backButton", TControl::backButton},
    {u"forwardButton", TControl::forwardButton},
    {u"ComboBoxBrowserHistory", TControl::ComboBoxBrowserHistory},
    {u"edtSearchBox", TControl::edtSearchBox},
    {u"searchButton", TControl::searchButton},
    {u"settingsButton", TControl::settingsButton},
    {u"edtRename", TControl::edtRename},
    {u"pnlMinimizeField", TControl::pnlMinimizeField},
    {u"pnlFreeform", TControl::pnlFreeform},
    {u"imgFreeformInsertField", TControl::imgFreeformInsertField},
    {u"imgFreeformSplitField", TControl::imgFreeformSplitField},
    {u"imgFreeformDeleteField", TControl::imgFreeformDeleteField},
    {u"imgFreeformToggleDescription", TControl::imgFreeformToggleDescription},
    {u"ButtonFreeformOkay", TControl::ButtonFreeformOkay},
    {u"ButtonFreeformCancel", TControl::ButtonFreeformCancel},
    {u"sttFreeformLabel", TControl::sttFreeformLabel},
};

// Linear search with an exact, case-sensitive match. The first match wins, and unknown or empty
// names give Other.
TControl controlByName(QStringView name)
{
    for (const TControlName &c : ControlNames) {
        if (name == QStringView(c.name))
            return c.control;
    }
    return TControl::Other;
}

} // namespace

// The thresholds are strict: a height of exactly 750 is class 1, exactly 450 is class 2, and zero
// or negative heights also fall to class 2.
int sizeClassFor(int windowHeight)
{
    if (windowHeight > 750)
        return 0;
    if (windowHeight > 450)
        return 1;
    return 2;
}

const TSizeClassConstants &sizeClassConstants(int sizeClass)
{
    // Out-of-range classes fall back to the middle row instead of indexing past the three-row
    // table.
    if (sizeClass < 0 || sizeClass > 2)
        sizeClass = 1;
    return SizeClasses[sizeClass];
}

int scalingFactorPercent(int height)
{
    // Widened to 64 bits before the multiply. Example: 768 gives 76800 / 1024 = 75 exactly, and
    // 1080 gives 108000 / 1024 = 105.47, rounded to 105.
    return int(roundHalfEvenDiv(qint64(height) * 100, 1024));
}

int textZoom(int windowHeight, int screenHeight, int sizeClass)
{
    // A zero or negative screen height would divide by zero below.
    if (screenHeight <= 0)
        return 100; // no screen to compare with
    // d is the window's share of the screen height in percent; 900 of 1080 gives 83.33, rounded to
    // 83.
    const qint64 d = roundHalfEvenDiv(qint64(windowHeight) * 100, screenHeight);
    // Moves d halfway towards 100 and rounds half to even: with d = 83, 17 / 2 = 8.5 rounds to 8,
    // so zoom = 92.
    const int zoom = int(100 - roundHalfEvenDiv(100 - d, 2));
    // Only the largest class snaps near-full zooms to 100. The 92 from the example becomes 100 in
    // class 0 but stays 92 in class 1.
    if (sizeClass == 0 && zoom > 90)
        return 100;
    return zoom;
}

TWindowScaling computeScaling(const TScalingInput &in)
{
    TWindowScaling s;
    s.sizeClass = sizeClassFor(in.windowHeight);
    // Must follow the sizeClass assignment, since constants() reads it; c refers into the static
    // table, so it stays valid.
    const TSizeClassConstants &c = s.constants();
    s.windowHeight = in.windowHeight;
    s.clientWidth = in.clientWidth;
    s.clientHeight = in.clientHeight;
    s.tabStripHeight = in.tabStripHeight;
    s.containerWidth = in.clientWidth;
    // Client height less the icon bar, the strip and 13 more pixels. In class 1 with client 700
    // and strip 40: 700 - 33 - 40 - 13 = 614. A client area smaller than these parts gives a
    // negative height.
    s.containerHeight = in.clientHeight - c.iconBarHeight - in.tabStripHeight - 13;
    // Measured up from the client's bottom edge; client 700 and strip 40 give 655.
    s.tabTop = in.clientHeight - in.tabStripHeight - 5;
    // Built from the container size computed just above, so it must come after those two
    // assignments.
    s.grid = TPageGrid(s.containerWidth, s.containerHeight);
    s.windowFactorPercent = scalingFactorPercent(in.windowHeight);
    // fontSizeFor uses the screen factor for text fields and the window factor for titles and
    // descriptions.
    s.screenFactorPercent = scalingFactorPercent(in.screenHeight);
    // Gets the class chosen above, so the class-0 snap to 100 applies.
    s.textZoom = textZoom(in.windowHeight, in.screenHeight, s.sizeClass);
    return s;
}

// Icon-bar buttons step rightwards from x 0 by buttonSize + buttonGap. The search box, search
// button and settings button are laid out leftwards from the client's right edge.
QRect getControlRect(QStringView name, const TWindowScaling &s)
{
    const TSizeClassConstants &c = s.constants();
    const int bar = c.iconBarHeight;
    const int size = c.buttonSize;
    // In class 1, 31 + 3 gives a step of 34, so home sits at x 34, back at 68, forward at 102 and
    // the history box at 136.
    const int step = c.buttonSize + c.buttonGap;
    const int cw = s.clientWidth;
    const TPageGrid &g = s.grid;
    // Top of a box of height h centred in the icon bar.
    const auto centred = [bar](int h, int adjustment) { return bar / 2 - h / 2 + adjustment; };

    switch (controlByName(name)) {
    case TControl::ntbNotebook:
        // Fills the page container directly below the icon bar.
        return QRect(0, bar, s.containerWidth, s.containerHeight);
    case TControl::AdvTabSet:
        // Inset 49 pixels on each side, 98 in total, clear of the two 44-wide tab buttons, which
        // end at x 48 and start at cw - 48.
        return QRect(49, s.tabTop, cw - 98, s.tabStripHeight);
    case TControl::newTabButton:
        // Top at strip bottom - 47 with height 48, so both tab buttons end one pixel below the
        // strip.
        return QRect(4, s.tabTop + s.tabStripHeight - 47, 44, 48);
    case TControl::deleteTabButton:
        return QRect(cw - 48, s.tabTop + s.tabStripHeight - 47, 44, 48);
    case TControl::iconBarBackground:
        return QRect(0, 0, cw, bar);
    case TControl::designButton:
        return QRect(0, 0, size, bar);
    case TControl::homeButton:
        return QRect(step, 0, size, bar);
    case TControl::backButton:
        return QRect(2 * step, 0, size, bar);
    case TControl::forwardButton:
        return QRect(3 * step, 0, size, bar);
    case TControl::ComboBoxBrowserHistory:
        // Centred in the bar plus the class adjustment. In class 1: 33 / 2 - 20 / 2 - 3 = 16 - 10
        // - 3 = 3.
        return QRect(4 * step, centred(c.historyBoxHeight, c.historyBoxTopAdjustment), s.containerWidth / 4,
                     c.historyBoxHeight);
    case TControl::edtSearchBox: {
        // The box's right edge is cw - 2 * size - 2 * gap, one gap left of the search button,
        // which starts at cw - 2 * size - gap and ends one gap before settings.
        const int w = s.containerWidth / 10;
        return QRect(cw - 2 * size - 2 * c.buttonGap - w, centred(c.searchBoxHeight, c.searchBoxTopAdjustment), w,
                     c.searchBoxHeight);
    }
    case TControl::searchButton:
        return QRect(cw - 2 * size - c.buttonGap, 0, size, bar);
    case TControl::settingsButton:
        return QRect(cw - size, 0, size, bar);
    case TControl::edtRename: {
        // Centred horizontally at an eighth of the container width, with the history box's height
        // and vertical placement.
        const int w = s.containerWidth / 8;
        return QRect(cw / 2 - w / 2, centred(c.historyBoxHeight, c.historyBoxTopAdjustment), w,
                     c.historyBoxHeight);
    }
    case TControl::pnlMinimizeField:
        // Placed 65 pixels in from the container's right edge and panelOffset below the top of the
        // grid's field area.
        return QRect(s.containerWidth - 65, g.areaTop() + c.panelOffset, 44, 44);
    case TControl::pnlFreeform:
        // Reaches 5 pixels past the grid's field area on each side and sits 5 pixels below the
        // icon bar.
        return QRect(g.areaLeft() - 5, bar + 5, g.areaWidth() + 10, 58);
    case TControl::imgFreeformInsertField:
        // The four tool images are 110 wide at a 126-pixel pitch (12, 138, 264, 390), in
        // pnlFreeform's coordinates.
        return QRect(12, 3, 110, 50);
    case TControl::imgFreeformSplitField:
        return QRect(138, 3, 110, 50);
    case TControl::imgFreeformDeleteField:
        return QRect(264, 3, 110, 50);
    case TControl::imgFreeformToggleDescription:
        return QRect(390, 3, 110, 50);
    case TControl::ButtonFreeformOkay:
        // Both are anchored to the area's right edge: Cancel ends at areaWidth, and Okay ends at
        // areaWidth - 150, 10 pixels before Cancel starts.
        return QRect(g.areaWidth() - 290, 3, 140, 50);
    case TControl::ButtonFreeformCancel:
        return QRect(g.areaWidth() - 140, 3, 140, 50);
    case TControl::sttFreeformLabel:
        // Runs from x 514, just past the last image, to areaWidth - 300, 10 pixels before Okay.
        // With areaWidth 1000 the width is 186; an area of 814 or less gives zero or negative.
        return QRect(514, 3, g.areaWidth() - 814, 46);
    case TControl::Other:
        break;
    }
    // Reached only for names missing from ControlNames.
    return QRect(100, 100, 100, 100);
}

// For the first three names and AdvTabSet, a userSize above 0 wins and is raised by 5. Otherwise
// the size comes from a scaling factor or a class constant. The search box and freeform label
// ignore userSize.
int fontSizeFor(QStringView name, int userSize, const TWindowScaling &s)
{
    const TSizeClassConstants &c = s.constants();
    const bool fixed = userSize > 0;
    if (name == u"TextField") {
        if (fixed)
            return userSize + 5;
        // Ten times the screen factor, held within 8..11. A 1080-pixel screen (factor 105) gives
        // 10.5, rounded half to even to 10.
        return std::clamp(int(roundHalfEvenDiv(qint64(s.screenFactorPercent) * 10, 100)), 8, 11);
    }
    if (name == u"Title") {
        if (fixed)
            return userSize + 5;
        // The class base scaled by the window factor, never below 5. Class 1 base 17 at factor 75
        // gives 12.75, rounded to 13.
        return std::max(int(roundHalfEvenDiv(qint64(s.windowFactorPercent) * c.titleFontBase, 100)), 5);
    }
    if (name == u"Description") {
        if (fixed)
            return userSize + 5;
        // Class 1 base 16 at factor 75 gives exactly 12.
        return std::max(int(roundHalfEvenDiv(qint64(s.windowFactorPercent) * c.descriptionFontBase, 100)), 5);
    }
    if (name == u"AdvTabSet")
        return fixed ? userSize + 5 : c.tabFontSize;
    if (name == u"edtSearchBox")
        return c.searchFontSize;
    if (name == u"sttFreeformLabel")
        return c.freeformLabelFontSize;
    // Any other name gives 0.
    return 0;
}

// The bottom edge is fixed, so moving the top by dy changes the height by -dy before the limits
// apply.
TTabStripDrag dragTabStripEdge(const QRect &strip, int dy, int windowHeight, int iconBarHeight)
{
    const int limit = windowHeight - TabStripTopLimitFromBottom;
    const int bottom = strip.top() + strip.height(); // stays where it is
    // The top may not rise above windowHeight - 180; a window of 800 gives a limit of 620.
    int top = std::max(strip.top() + dy, limit);
    // Applied after the upper limit, so on a short window the minimum height can push the top back
    // above that limit.
    if (bottom - top < MinTabStripHeight)
        top = bottom - MinTabStripHeight;
    // No taller than the settings file can keep, or the next start would drop the height.
    if (bottom - top > MaxTabStripHeight)
        top = bottom - MaxTabStripHeight;
    // The container ends at the strip's top, less the icon bar: a top of 655 with a bar of 33
    // gives 622.
    return {QRect(strip.left(), top, strip.width(), bottom - top), top - iconBarHeight};
}

quint8 tabStripHeightSetting(int stripHeight)
{
    // Held within 30..150, which fits in a byte: 20 becomes 30 and 200 becomes 150.
    return quint8(std::clamp(stripHeight, MinTabStripHeight, MaxTabStripHeight));
}

} // namespace WindowScaling
