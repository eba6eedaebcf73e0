#include "layout/PageGrid.h"

#include <gtest/gtest.h>

TEST(PageGrid, ValuesOfA1000x600Container)
{
    const TPageGrid g(1000, 600);
    EXPECT_EQ(g.gridX(), TRational(5));
    EXPECT_EQ(g.gridY(), TRational(3));
    EXPECT_EQ(g.areaLeft(), 5);
    EXPECT_EQ(g.titleTop(), 3);
    EXPECT_EQ(g.titleHeight(), 30);
    EXPECT_EQ(g.descLineHeight(), 27);
    EXPECT_EQ(g.descLineOffset(), 33);
    EXPECT_EQ(g.areaWidth(), 990);
    EXPECT_EQ(g.areaTop(), 45);
    EXPECT_EQ(g.areaHeight(), 552);
}

TEST(PageGrid, HalfStepRoundsToEvenStep)
{
    // halfW = 487.5 is 97.5 steps of 5 pixels: 98 steps, 490 pixels.
    const TPageGrid g(1000, 600);
    EXPECT_EQ(g.designValues().halfW, TRational::fraction(975, 2));
    EXPECT_EQ(g.designValues().wL2, 490);
    EXPECT_EQ(g.snapX(TRational::fraction(975, 2)), 490);
    EXPECT_EQ(g.snapX(TRational::fraction(965, 2)), 480); // 96.5 steps -> 96
}

TEST(PageGrid, ExactHalfStepsRoundToEven)
{
    // 805 wide: step 4.025, halfW 392.4625; the right half starts at
    // 4 + 392.4625 + 12.075 = 408.5375, exactly 101.5 steps: 102 steps, 410.55 -> 411.
    // Computed in binary floating point the quotient falls just below 101.5.
    const TPageGrid g(805, 600);
    EXPECT_EQ(g.areaWidth(), 797);
    EXPECT_EQ(g.designValues().halfW, TRational::fraction(3924625, 10000));
    EXPECT_EQ(g.designValues().xR2, 411);
}

TEST(PageGrid, ValuesOfAnOddContainer)
{
    // gridX 6.185, gridY 4.055
    const TPageGrid g(1237, 811);
    EXPECT_EQ(g.areaLeft(), 6);
    EXPECT_EQ(g.titleTop(), 4);
    EXPECT_EQ(g.titleHeight(), 41);
    EXPECT_EQ(g.descLineHeight(), 36);
    EXPECT_EQ(g.descLineOffset(), 45);
    EXPECT_EQ(g.areaWidth(), 1225);
    EXPECT_EQ(g.areaTop(), 61);
    EXPECT_EQ(g.areaHeight(), 746);
    EXPECT_EQ(g.areaBottom(), 807);
}

struct SnapCase
{
    int x;
    int snappedX;
    int snappedY;
};

class SnapTest : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapTest, SnapsToGridWithLimits)
{
    const TPageGrid g(1000, 600); // steps 5 and 3
    EXPECT_EQ(g.snapX(GetParam().x), GetParam().snappedX) << GetParam().x;
    EXPECT_EQ(g.snapY(GetParam().x), GetParam().snappedY) << GetParam().x;
}

INSTANTIATE_TEST_SUITE_P(Grid1000x600, SnapTest,
                         ::testing::Values(SnapCase{0, 5, 3},       // at least one step
                                           SnapCase{-40, 5, 3},     // negative: one step
                                           SnapCase{1, 5, 3},       // rounds down to 0 steps: one step
                                           SnapCase{7, 5, 6},       // 1.4 steps / 2.33 steps
                                           SnapCase{8, 10, 9},      // 1.6 steps / 2.67 steps
                                           SnapCase{1000, 1000, 999}, // 200 steps / 333.33 steps
                                           SnapCase{1200, 1000, 1200})); // x stops at 200 steps, y has no bound

TEST(PageGrid, EmptyContainerGivesZeroEverywhere)
{
    for (const TPageGrid &g : {TPageGrid(), TPageGrid(0, 0), TPageGrid(-20, -5)}) {
        EXPECT_TRUE(g.gridX().isZero());
        EXPECT_EQ(g.snapX(37), 0);
        EXPECT_EQ(g.snapY(37), 0);
        EXPECT_EQ(g.areaWidth(), 0);
        EXPECT_EQ(g.areaHeight(), 0);
    }
}
