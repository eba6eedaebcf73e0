/*
 * Checks half-to-even rounding of doubles and of exact integer quotients. Exact ties go to the
 * even neighbour on both sides of zero, and every other value goes to the nearest integer. Each
 * ratio is also rounded through TRational::fraction, so the integer-division path and the rational
 * path must agree.
 */
#include "layout/Rational.h"
#include "layout/Rounding.h"

#include <gtest/gtest.h>

using Rounding::roundHalfEven;
using Rounding::roundHalfEvenDiv;

struct RealCase
{
    double x;
    int expected;
};

class RoundHalfEvenTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RoundHalfEvenTest, RoundsHalvesToEven)
{
    EXPECT_EQ(roundHalfEven(GetParam().x), GetParam().expected) << GetParam().x;
}

// 2.4999 and 2.5001 show that only exact halves go to the even neighbour; values next to them
// round normally.
INSTANTIATE_TEST_SUITE_P(Reals, RoundHalfEvenTest,
                         ::testing::Values(RealCase{0.5, 0}, RealCase{1.5, 2}, RealCase{2.5, 2}, RealCase{10.5, 10},
                                           RealCase{2.4999, 2}, RealCase{2.5001, 3}, RealCase{-0.5, 0},
                                           RealCase{-1.5, -2}, RealCase{-2.5, -2}, RealCase{-2.6, -3},
                                           RealCase{7.0, 7}));

struct RatioCase
{
    qint64 num;
    qint64 den;
    qint64 expected;
};

class RoundHalfEvenDivTest : public ::testing::TestWithParam<RatioCase> {};

TEST_P(RoundHalfEvenDivTest, RoundsExactQuotient)
{
    const RatioCase &c = GetParam();
    EXPECT_EQ(roundHalfEvenDiv(c.num, c.den), c.expected) << c.num << "/" << c.den;
    EXPECT_EQ(roundHalfEven(TRational::fraction(c.num, c.den)), c.expected);
}

// 3 / -2 is -1.5 and rounds to the even -2, the same as -3 / 2. The last two cases are 123700 /
// 200 = 618.5, a tie that goes to the even 618, and 126174 / 200 = 630.87, which goes to 631.
INSTANTIATE_TEST_SUITE_P(Ratios, RoundHalfEvenDivTest,
                         ::testing::Values(RatioCase{5, 2, 2}, RatioCase{7, 2, 4}, RatioCase{-5, 2, -2},
                                           RatioCase{-7, 2, -4}, RatioCase{3, -2, -2}, RatioCase{1, 3, 0},
                                           RatioCase{2, 3, 1}, RatioCase{-2, 3, -1},
                                           // 100 and 102 steps of 6.185 pixels
                                           RatioCase{1237 * 100, 200, 618}, RatioCase{1237 * 102, 200, 631}));
