/*
 * Checks placeWindow against a table of saved positions, zoom factors and monitor layouts, and
 * checks windowZoomFromPixels with two conversions. Each row puts left, top and zoom into a
 * WindowPlacementInput and takes the first monitor's size as the screen. It then compares the
 * resulting window rectangle and the two correction flags with the row.
 */
#include "app/WindowPlacement.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

// Zoom is in ten-thousandths of the screen: 5000 on 1920x1080 gives 960x540, and 10000 gives the
// full size. Each flag is expected true only for a coordinate the row moves.
struct PlacementCase {
    const char *what;
    int left, top, zoomH, zoomV;
    QList<QRect> monitors;
    QRect expected;
    bool leftCorrected, topCorrected;
};

class WindowPlacementTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacementTable, CorrectsOffDesktopPositions)
{
    const PlacementCase c = GetParam();
    WindowPlacementInput in;
    in.left = c.left;
    in.top = c.top;
    in.zoomHorizontal = c.zoomH;
    in.zoomVertical = c.zoomV;
    // The screen is the first monitor alone, so the two-monitor rows still get half of 1920x1080,
    // not half of the combined area.
    in.screen = c.monitors.first().size();
    in.monitors = c.monitors;
    const WindowPlacement p = placeWindow(in);
    EXPECT_EQ(p.window, c.expected) << c.what;
    EXPECT_EQ(p.leftCorrected, c.leftCorrected) << c.what;
    EXPECT_EQ(p.topCorrected, c.topCorrected) << c.what;
}

static const QRect kFullHd(0, 0, 1920, 1080);
static const QRect kRightOfIt(1920, 0, 1280, 1024);

// The limit rows bracket each edge. 1880 = 1920 - 40 stays, and 1881 goes back to 20. A window at
// -950 is 960 wide, ends at 10 and stays, while one at -951 ends at 9 and moves. The two monitors
// span x 0 to 3199, so a left of 4000 is beyond both and becomes 1920 + 20.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowPlacementTable,
    ::testing::Values(
        PlacementCase{"defaults stay", 20, 20, 9000, 9000, {kFullHd}, QRect(20, 20, 1728, 972), false, false},
        PlacementCase{"far right is pulled in by 20", 5000, 20, 5000, 5000, {kFullHd}, QRect(20, 20, 960, 540), true, false},
        PlacementCase{"far above is pulled down", 100, -3000, 5000, 5000, {kFullHd}, QRect(100, 20, 960, 540), false, true},
        PlacementCase{"full-screen width goes to the edge", 5000, 0, 10000, 10000, {kFullHd}, QRect(0, 0, 1920, 1080), true, false},
        PlacementCase{"left edge limit: right - 40 stays", 1880, 20, 5000, 5000, {kFullHd}, QRect(1880, 20, 960, 540), false, false},
        PlacementCase{"left edge limit: right - 39 moves", 1881, 20, 5000, 5000, {kFullHd}, QRect(20, 20, 960, 540), true, false},
        PlacementCase{"window just right of the desktop's left edge + 10", -950, 20, 5000, 5000, {kFullHd}, QRect(-950, 20, 960, 540), false, false},
        PlacementCase{"window ending left of the desktop + 10", -951, 20, 5000, 5000, {kFullHd}, QRect(20, 20, 960, 540), true, false},
        PlacementCase{"second monitor counts as desktop", 2500, 100, 5000, 5000, {kFullHd, kRightOfIt}, QRect(2500, 100, 960, 540), false, false},
        PlacementCase{"beyond the second monitor: nearest is the second", 4000, 100, 5000, 5000, {kFullHd, kRightOfIt}, QRect(1940, 100, 960, 540), true, false},
        // 1920 * 3333 / 10000 = 639.936 and 1080 * 2500 / 10000 = 270; 1001 * 5000 / 10000 = 500.5 -> 500 (even)
        PlacementCase{"size rounds half to even", 0, 0, 3333, 2500, {kFullHd}, QRect(0, 0, 640, 270), false, false},
        PlacementCase{"half to even at .5", 0, 0, 5000, 5000, {QRect(0, 0, 1001, 1003)}, QRect(0, 0, 500, 502), false, false}));

TEST(WindowPlacement, RecordedZoomUsesIntegerDivision)
{
    // Here the fraction is cut off, whereas placeWindow rounds sizes half to even.
    EXPECT_EQ(windowZoomFromPixels(1727, 1920), 8994); // 8994.79 truncated
    EXPECT_EQ(windowZoomFromPixels(1920, 1920), 10000);
}
