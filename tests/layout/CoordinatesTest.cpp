/*
 * Pins the conversions between stored values, in ten-thousandths of a container extent, and
 * pixels. Both directions round halves to even, and with clamp set they keep the result within
 * 0..extent or 0..10000. Rects first get a minimum size of a twentieth of the container, then are
 * cut at its edges.
 */
#include "layout/Coordinates.h"

#include <gtest/gtest.h>

using namespace Coordinates;

// One case: the value in the source unit, the container's size in pixels as extent, the clamp
// flag, and the exact result expected.
struct ValueCase
{
    int value;
    int extent;
    bool clamp;
    int expected;
};

class RelativeToPixels : public ::testing::TestWithParam<ValueCase> {};

TEST_P(RelativeToPixels, Converts)
{
    const ValueCase &c = GetParam();
    EXPECT_EQ(relativeToPixels(c.value, c.extent, c.clamp), c.expected);
}

// 3333 of 1237 is 412.29, so 412; 10000 of 811 gives the whole 811, and 12000 without clamp runs
// past the extent to 1200.
INSTANTIATE_TEST_SUITE_P(Cases, RelativeToPixels,
                         ::testing::Values(ValueCase{0, 1000, true, 0}, ValueCase{-5, 1000, true, 0},
                                           ValueCase{-25, 1000, false, -2}, // -2.5
                                           ValueCase{10001, 1000, true, 1000}, ValueCase{12000, 1000, false, 1200},
                                           ValueCase{5, 1000, true, 0},    // 0.5
                                           ValueCase{15, 1000, true, 2},   // 1.5
                                           ValueCase{25, 1000, true, 2},   // 2.5
                                           ValueCase{3, 5000, true, 2},    // 1.5 exactly
                                           ValueCase{10000, 811, true, 811}, ValueCase{3333, 1237, true, 412}));

class PixelsToRelative : public ::testing::TestWithParam<ValueCase> {};

TEST_P(PixelsToRelative, Converts)
{
    const ValueCase &c = GetParam();
    EXPECT_EQ(pixelsToRelative(c.value, c.extent, c.clamp), c.expected);
}

// 412 pixels of 1237 is 3330.6, so 3331, not the 3333 it came from. With no container the result
// is 0 unclamped and 10000 clamped.
INSTANTIATE_TEST_SUITE_P(Cases, PixelsToRelative,
                         ::testing::Values(ValueCase{0, 1000, true, 0}, ValueCase{-3, 1000, true, 0},
                                           ValueCase{1001, 1000, true, 10000}, ValueCase{1200, 1000, false, 12000},
                                           ValueCase{1, 20000, true, 0},  // 0.5
                                           ValueCase{3, 20000, true, 2},  // 1.5
                                           ValueCase{412, 1237, true, 3331},
                                           ValueCase{5, 0, false, 0},     // no container
                                           ValueCase{5, 0, true, 10000}));

TEST(RelativeRects, MinimumSizeIsATwentiethOfTheContainer)
{
    TRelativeRect zero{5000, 5000, 0, 0};
    EXPECT_EQ(relativeToPixelRect(zero, 1000, 600, true), QRect(500, 300, 50, 30));
    EXPECT_EQ(relativeToPixelRect(zero, 1000, 600, false), QRect(500, 300, 50, 30));
}

TEST(RelativeRects, ClampCutsAtTheContainerEdge)
{
    const TRelativeRect beyond{9000, 9500, 2000, 2000};
    // Clamped, 900 + 200 passes 1000 and 570 + 120 passes 600, so width and height are cut to 100
    // and 30.
    EXPECT_EQ(relativeToPixelRect(beyond, 1000, 600, true), QRect(900, 570, 100, 30));
    EXPECT_EQ(relativeToPixelRect(beyond, 1000, 600, false), QRect(900, 570, 200, 120));
    const TRelativeRect outside{12000, -500, 2000, 2000};
    // x is held at the right edge, leaving width 0, and y (-30 pixels) is held at 0 while the
    // height keeps its 120.
    EXPECT_EQ(relativeToPixelRect(outside, 1000, 600, true), QRect(1000, 0, 0, 120));
}

TEST(RelativeRects, PixelsToStoredValues)
{
    EXPECT_EQ(pixelToRelativeRect(QRect(50, 60, 250, 300), 1000, 600, false), (TRelativeRect{500, 1000, 2500, 5000}));
    // The lower limits are the pixel counts 1000 / 20 and 600 / 20, taken as stored values.
    EXPECT_EQ(pixelToRelativeRect(QRect(0, 0, 1, 1), 1000, 600, false), (TRelativeRect{0, 0, 50, 30}));
    // Clamped, the 200 pixel width is cut at the edge to 100, stored as 1000; unclamped, 700 of
    // 600 is 11666.7, rounded to 11667.
    EXPECT_EQ(pixelToRelativeRect(QRect(900, 0, 200, 600), 1000, 600, true), (TRelativeRect{9000, 0, 1000, 10000}));
    EXPECT_EQ(pixelToRelativeRect(QRect(900, 0, 200, 700), 1000, 600, false), (TRelativeRect{9000, 0, 2000, 11667}));
}
