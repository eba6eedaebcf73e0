// The nearest element on each side, as tables of rectangles. Candidates are listed in search
// order (title line, description lines, text fields); rectangles are left, top, width, height.
#include "freeform/NeighbourSearch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Freeform;

namespace {

// Each helper builds a candidate of one kind and leaves its other members at their defaults;
// hidden only clears visible, and HiddenTitleGivesNone shows that such a candidate is never
// returned.
TCandidate field(int l, int t, int w, int h) { return {QRect(l, t, w, h), TElementKind::TextField}; }
TCandidate title(int l, int t, int w, int h) { return {QRect(l, t, w, h), TElementKind::TitleLine}; }
TCandidate hidden(TCandidate c)
{
    c.visible = false;
    return c;
}

// One row of the search table: the candidates are searched in list order, so ties can be judged by
// index.
struct Case
{
    const char *name;
    std::vector<TCandidate> candidates;
    QRect reference;
    TSide side;
    // Widens the reference's span across the searched side: with 5, a field starting at 205 still
    // overlaps the span 100..200 of ref, but one starting at 206 does not.
    int tolerance;
    int expected; // index, -1 for none
};

// Makes gtest report a failing row by its name.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class NearestOnSide : public ::testing::TestWithParam<Case>
{};

TEST_P(NearestOnSide, FindsExpectedCandidate)
{
    const Case &c = GetParam();
    EXPECT_EQ(nearestOnSide(c.candidates, c.reference, c.side, c.tolerance), c.expected);
}

const QRect ref(100, 100, 100, 50); // right 200, bottom 150

// For Upper, the candidate with the largest bottom (top plus height) below ref's top 100 wins. On
// equal bottoms, one covering ref's whole span wins, then the one with the closer centre, then the
// earlier one. In TieCloserCentreWins, ref's centre is 150, and the two centres are 230 and 140,
// so index 1 wins. Spans that only touch the window's ends qualify.
INSTANTIATE_TEST_SUITE_P(
    Table, NearestOnSide,
    ::testing::Values(
        Case{"TitleAboveFirstRow", {title(0, 10, 400, 30), field(300, 0, 50, 50)}, ref, TSide::Upper, 0, 0},
        Case{"HiddenTitleGivesNone", {hidden(title(0, 10, 400, 30))}, ref, TSide::Upper, 0, -1},
        Case{"BottomEqualToTopIsNotAbove", {field(100, 50, 100, 50)}, ref, TSide::Upper, 0, -1},
        Case{"BottomOnePixelAboveIsAbove", {field(100, 50, 100, 49)}, ref, TSide::Upper, 0, 0},
        Case{"LargestBottomWins", {field(100, 0, 100, 40), field(100, 0, 100, 60)}, ref, TSide::Upper, 0, 1},
        Case{"TieCoveringWins", {field(150, 0, 100, 60), field(80, 0, 200, 60)}, ref, TSide::Upper, 0, 1},
        Case{"TieFirstCoveringStays", {field(80, 0, 200, 60), field(100, 0, 100, 60)}, ref, TSide::Upper, 0, 0},
        Case{"TieCloserCentreWins", {field(180, 0, 100, 60), field(90, 0, 100, 60)}, ref, TSide::Upper, 0, 1},
        Case{"TieEqualCentresKeepsEarlier", {field(60, 0, 100, 60), field(140, 0, 100, 60)}, ref, TSide::Upper, 0, 0},
        Case{"EndsOnWindowStartQualifies", {field(0, 0, 100, 60)}, ref, TSide::Upper, 0, 0},
        Case{"EndsOnePixelBeforeWindowDoesNot", {field(0, 0, 99, 60)}, ref, TSide::Upper, 0, -1},
        Case{"StartsOnWindowEndQualifies", {field(200, 0, 50, 60)}, ref, TSide::Upper, 0, 0},
        Case{"SpanningTheWindowQualifies", {field(0, 0, 400, 60)}, ref, TSide::Upper, 0, 0},
        Case{"ToleranceWidensWindow", {field(205, 0, 50, 60)}, ref, TSide::Upper, 5, 0},
        Case{"BeyondToleranceDoesNot", {field(206, 0, 50, 60)}, ref, TSide::Upper, 5, -1},
        Case{"ExcludedIsSkipped", {TCandidate{QRect(100, 0, 100, 60), TElementKind::DescriptionLine, true, true}},
             ref, TSide::Upper, 0, -1},
        Case{"LowerSmallestTop", {field(100, 300, 100, 50), field(100, 160, 100, 50)}, ref, TSide::Lower, 0, 1},
        Case{"LowerTouchingIsNotBelow", {field(100, 150, 100, 50)}, ref, TSide::Lower, 0, -1},
        Case{"LeftLargestRight", {field(0, 100, 40, 50), field(20, 120, 60, 10)}, ref, TSide::Left, 0, 1},
        Case{"LeftTieCloserVerticalCentre", {field(0, 140, 50, 100), field(0, 110, 50, 30)}, ref, TSide::Left, 0, 1},
        Case{"RightSmallestLeft", {field(300, 100, 50, 50), field(201, 0, 10, 101)}, ref, TSide::Right, 0, 1},
        Case{"RightOverlappingIsNotRight", {field(199, 100, 50, 50)}, ref, TSide::Right, 0, -1}),
    [](const auto &info) { return std::string(info.param.name); });

// This overload takes the reference as an index into the same list and skips that element itself,
// so a field's own description line can be its upper neighbour.
TEST(NearestOnSide, ElementVersionSkipsTheReferenceButFindsItsDescriptionLine)
{
    // A text field whose description line lies above it, and a field above both.
    const std::vector<TCandidate> page = {
        title(0, 0, 400, 30),
        TCandidate{QRect(100, 67, 100, 27), TElementKind::DescriptionLine},
        field(100, 100, 100, 50),
    };
    // The description line's bottom 94 lies above the field's top 100, so it wins over the title,
    // whose bottom is 30.
    EXPECT_EQ(nearestOnSide(page, 2, TSide::Upper), 1);
    EXPECT_EQ(nearestOnSide(page, 1, TSide::Upper), 0);
    EXPECT_EQ(nearestOnSide(page, 1, TSide::Lower), 2);
    EXPECT_EQ(nearestOnSide(page, 0, TSide::Upper), -1);
}

// Each side widens its window with the grid step of the window's axis: Upper and Lower use the
// horizontal step 5, Left and Right the vertical step 3.
TEST(NearestOnSide, HandleToleranceFollowsTheGrid)
{
    EXPECT_EQ(handleTolerance(TPageGrid(1000, 600), TSide::Upper), 5);  // 2 x 5 - 5
    EXPECT_EQ(handleTolerance(TPageGrid(1000, 600), TSide::Left), 1);   // 2 x 3 - 5
    EXPECT_EQ(handleTolerance(TPageGrid(640, 355), TSide::Right), -1);  // 2 x 1.775 = 3.55 -> 4, - 5
}

} // namespace
