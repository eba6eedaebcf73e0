// Freeform geometry on the page grid of a 1000 x 600 container unless a test says otherwise:
// grid steps 5 and 3, field area (5, 45, 990, 552), description offset 33 and height 27,
// minimum handle 115 x 63.
#include "freeform/FreeformGeometry.h"
#include "layout/PageDesigns.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Freeform;

namespace {

const TPageGrid g1000(1000, 600);

TEST(FreeformGrid, MinimumHandleSize)
{
    EXPECT_EQ(minimumHandleSize(g1000), QSize(115, 63));
}

TEST(FreeformGrid, HandleFramesFieldAndDescriptionLine)
{
    EXPECT_EQ(handleRect({QRect(205, 111, 200, 150), true}, g1000), QRect(200, 73, 210, 193));
    EXPECT_EQ(handleRect({QRect(205, 111, 200, 150), false}, g1000), QRect(200, 106, 210, 160));
}

// ------------------------------------------------------------------ hit test

struct ZoneCase
{
    QSize handle;
    QPoint press;
    int zone;
};

class HitTest : public ::testing::TestWithParam<ZoneCase>
{};

TEST_P(HitTest, Zone)
{
    EXPECT_EQ(hitTestHandle(GetParam().handle, GetParam().press), GetParam().zone);
}

INSTANTIATE_TEST_SUITE_P(Table, HitTest,
                         ::testing::Values(ZoneCase{{200, 100}, {15, 15}, ZoneTopLeft},
                                           ZoneCase{{200, 100}, {100, 0}, ZoneTop},
                                           ZoneCase{{200, 100}, {200, 0}, ZoneTopRight},
                                           ZoneCase{{200, 100}, {178, 50}, ZoneRight}, // 22 from the right
                                           ZoneCase{{200, 100}, {175, 50}, ZoneRight}, // 25: still the edge
                                           ZoneCase{{200, 100}, {174, 50}, ZoneInside},
                                           ZoneCase{{200, 100}, {200, 100}, ZoneBottomRight},
                                           ZoneCase{{200, 100}, {100, 80}, ZoneBottom},
                                           ZoneCase{{200, 100}, {0, 100}, ZoneBottomLeft},
                                           ZoneCase{{200, 100}, {20, 50}, ZoneLeft},
                                           ZoneCase{{200, 100}, {21, 21}, ZoneInside},
                                           ZoneCase{{200, 100}, {100, 121}, ZoneNone},
                                           ZoneCase{{200, 100}, {226, 50}, ZoneNone},
                                           // Narrow and low handles: left and top win.
                                           ZoneCase{{30, 30}, {15, 15}, ZoneTopLeft},
                                           ZoneCase{{30, 30}, {25, 25}, ZoneBottomRight}));

// ------------------------------------------------------------------ drag sequences

// Field A with its description line, text (205, 111, 200, 150), handle (200, 73, 210, 193),
// under the title line.
const TFieldBox kField{QRect(205, 111, 200, 150), true};

std::vector<TCandidate> pageWith(std::vector<QRect> others)
{
    std::vector<TCandidate> c{{QRect(5, 3, 990, 30), TElementKind::TitleLine}};
    for (const QRect &r : others)
        c.push_back({r, TElementKind::TextField});
    return c;
}

struct DragCase
{
    const char *name;
    std::vector<QRect> neighbours;
    int zone;
    std::vector<QPoint> moves;
    QRect handleAfterMoves;
    QRect textAfterRelease;
    TFieldBox field = kField;
    // The description line's top after the moves (it starts at the field's top less 33).
    std::optional<int> descriptionTopAfterMoves = {};
};

void PrintTo(const DragCase &c, std::ostream *os) { *os << c.name; }

class Drag : public ::testing::TestWithParam<DragCase>
{};

TEST_P(Drag, Sequence)
{
    const DragCase &c = GetParam();
    const auto elements = pageWith(c.neighbours);
    const QSize minimum = minimumHandleSize(g1000);
    QRect handle = handleRect(c.field, g1000);
    TFieldBox field = c.field;
    int descriptionTop = field.text.y() - g1000.descLineOffset();
    for (const QPoint &d : c.moves) {
        const TDragStep step = dragStep(g1000, handle, field, c.zone, d.x(), d.y(), minimum, elements);
        handle = step.handle;
        if (step.text)
            field.text = *step.text;
        if (step.descriptionTop)
            descriptionTop = *step.descriptionTop;
        // Whatever the step, the field never comes closer than the gap to a neighbour.
        for (const QRect &n : c.neighbours)
            EXPECT_FALSE(handle.intersects(n)) << "after move " << d.x() << "," << d.y();
    }
    EXPECT_EQ(handle, c.handleAfterMoves);
    EXPECT_EQ(snapOnRelease(g1000, handle, c.field.descriptionVisible).text, c.textAfterRelease);
    if (c.descriptionTopAfterMoves) {
        EXPECT_EQ(descriptionTop, *c.descriptionTopAfterMoves);
    }
}

const QRect kRightNeighbour(500, 111, 200, 150); // limit of the handle's right edge: 500 - 10
const QRect kCloseNeighbour(412, 111, 200, 150); // closer than the gap: limit 402 < 410
// Fields below the minimum handle size of 115 x 63 (as a file or a small window leaves them).
const TFieldBox kNarrowField{QRect(205, 111, 60, 150), true};  // handle (200, 73, 70, 193)
const TFieldBox kLowField{QRect(205, 111, 200, 10), true};     // handle (200, 73, 210, 53)

INSTANTIATE_TEST_SUITE_P(
    Sequences, Drag,
    ::testing::Values(
        DragCase{"RightEdgeGrowsToTheNeighboursLimit", {kRightNeighbour}, ZoneRight, {{50, 0}, {100, 0}},
                 QRect(200, 73, 290, 193), QRect(205, 111, 280, 150)},
        DragCase{"FastMoveStopsAtTheNeighbour", {kRightNeighbour}, ZoneInside, {{30, 0}, {400, 0}, {400, 0}},
                 QRect(280, 73, 210, 193), QRect(285, 111, 200, 150)},
        // The field passes beside a neighbour lower down, then moving down stops above it.
        DragCase{"MoveAcrossThenDownStopsAboveNeighbour", {QRect(500, 300, 200, 150)}, ZoneInside,
                 {{290, 0}, {0, 100}, {0, 500}}, QRect(490, 103, 210, 193), QRect(495, 141, 200, 150)},
        DragCase{"RightEdgeShrinksToMinimumWidth", {}, ZoneRight, {{-200, 0}}, QRect(200, 73, 115, 193),
                 QRect(205, 111, 105, 150)},
        DragCase{"LeftEdgeShrinksKeepingRightEdge", {}, ZoneLeft, {{200, 0}}, QRect(295, 73, 115, 193),
                 QRect(300, 111, 105, 150)},
        DragCase{"MoveUpStopsBelowTitleLine", {}, ZoneInside, {{0, -100}}, QRect(200, 37, 210, 193),
                 QRect(205, 75, 200, 150)},
        DragCase{"BottomEdgeShrinksToMinimumHeight", {}, ZoneBottom, {{0, -300}}, QRect(200, 73, 210, 63),
                 QRect(205, 111, 200, 21)},
        DragCase{"CornerGrowsOnBothAxes", {}, ZoneBottomRight, {{45, 0}, {0, 30}}, QRect(200, 73, 255, 223),
                 QRect(205, 111, 245, 180)},
        DragCase{"NeighbourInsideTheGapHoldsTheEdge", {kCloseNeighbour}, ZoneRight, {{1, 0}, {5, 0}},
                 QRect(200, 73, 210, 193), QRect(205, 111, 200, 150)},
        DragCase{"NeighbourInsideTheGapHoldsTheBody", {kCloseNeighbour}, ZoneInside, {{1, 0}, {0, 0}},
                 QRect(200, 73, 210, 193), QRect(205, 111, 200, 150)},
        DragCase{"NeighbourInsideTheGapLetsTheEdgeGoBack", {kCloseNeighbour}, ZoneRight, {{-10, 0}, {10, 0}},
                 QRect(200, 73, 202, 193), QRect(205, 111, 190, 150)},
        // The minimum size holds on both axes after every move, whichever axis is dragged:
        // the right edge grows, or the left one where the zone holds it.
        DragCase{"NarrowFieldWidensOnAVerticalDrag", {}, ZoneBottom, {{0, 30}}, QRect(200, 73, 115, 223),
                 QRect(205, 111, 105, 180), kNarrowField},
        DragCase{"NarrowFieldWidensLeftwardsFromTheBottomLeftCorner", {}, ZoneBottomLeft, {{0, 30}},
                 QRect(155, 73, 115, 223), QRect(160, 111, 105, 180), kNarrowField},
        DragCase{"NarrowFieldWidensWhenMovedUpAndDown", {}, ZoneInside, {{0, 9}}, QRect(200, 82, 115, 193),
                 QRect(205, 120, 105, 150), kNarrowField},
        DragCase{"LowFieldGrowsOnAHorizontalMove", {}, ZoneInside, {{20, 0}}, QRect(220, 73, 210, 63),
                 QRect(225, 111, 200, 21), kLowField},
        DragCase{"NarrowFieldBesideANeighbourGrowsAwayFromIt", {QRect(280, 111, 200, 150)}, ZoneBottom, {{0, 30}},
                 QRect(155, 73, 115, 223), QRect(160, 111, 105, 180), kNarrowField},
        // Shrinking from the top, the description line keeps to the handle's top + 5 while the
        // text field below it is snapped (82 + 33 = 115 snaps to 114).
        DragCase{"TopEdgeShrinksWithTheLineAtTheHandle", {}, ZoneTop, {{0, 4}}, QRect(200, 77, 210, 189),
                 QRect(205, 114, 200, 147), kField, 82},
        DragCase{"CornerShrinksWithTheLineAtTheHandle", {}, ZoneTopLeft, {{0, 7}, {5, 0}}, QRect(205, 80, 205, 186),
                 QRect(210, 117, 195, 144), kField, 85}),
    [](const auto &info) { return std::string(info.param.name); });

// On a 640 x 355 page the fixed designs' gaps are narrower than the drag tolerance, so limits
// can lie on the wrong side of a handle: a one-pixel move must move an edge by at most one
// pixel, never snap it onto a limit.
TEST(Drag, SmallPageOnePixelMovesNeverJump)
{
    const TPageGrid grid(640, 355);
    const QSize minimum = minimumHandleSize(grid);
    int limitsOnTheWrongSide = 0;
    for (int design : {PageDesigns::FOUR_FIELDS_SQUARES, PageDesigns::NINE_FIELDS_THREE_COLUMNS,
                       PageDesigns::SEVEN_FIELDS_WEEK}) {
        const PageDesigns::TPagePlacement plan = PageDesigns::planPageDesign(grid, design, TPageLayout{});
        std::vector<TCandidate> elements{{plan.titleRect, TElementKind::TitleLine}};
        std::vector<TCandidate> texts;
        for (const PageDesigns::TFieldPlacement &row : plan.placements()) {
            elements.push_back({row.descriptionRect, TElementKind::DescriptionLine, row.showDescription});
            texts.push_back({row.fieldRect, TElementKind::TextField, row.fieldVisible});
        }
        const size_t fields = texts.size();
        elements.insert(elements.end(), texts.begin(), texts.end());
        for (size_t i = 0; i < fields; ++i) {
            auto own = elements;
            own[1 + i].excluded = true;
            own[1 + fields + i].excluded = true;
            const TFieldBox box{own[1 + fields + i].rect, own[1 + i].visible};
            const QRect handle = handleRect(box, grid);
            const TDragLimits l = dragLimits(grid, handle, box.descriptionVisible, own);
            limitsOnTheWrongSide += (l.left > handle.x()) + (l.top > handle.y()) + (l.right < rightOf(handle))
                + (l.bottom < bottomOf(handle));
            for (int zone = ZoneTopLeft; zone <= ZoneInside; ++zone) {
                for (QPoint d : {QPoint(1, 1), QPoint(-1, -1), QPoint(1, -1), QPoint(-1, 1)}) {
                    const QRect r = dragStep(grid, handle, box, zone, d.x(), d.y(), minimum, own).handle;
                    EXPECT_LE(std::abs(r.left() - handle.left()), 1) << design << " " << i << " " << zone;
                    EXPECT_LE(std::abs(r.top() - handle.top()), 1) << design << " " << i << " " << zone;
                    EXPECT_LE(std::abs(r.right() - handle.right()), 1) << design << " " << i << " " << zone;
                    EXPECT_LE(std::abs(r.bottom() - handle.bottom()), 1) << design << " " << i << " " << zone;
                }
            }
        }
    }
    EXPECT_GT(limitsOnTheWrongSide, 0); // the case this test is about does occur
}

TEST(Drag, FieldFollowsOnlyWhileShrinking)
{
    const auto elements = pageWith({});
    const QRect handle = handleRect(kField, g1000);
    EXPECT_FALSE(dragStep(g1000, handle, kField, ZoneRight, 20, 0, {115, 63}, elements).text);
    EXPECT_FALSE(dragStep(g1000, handle, kField, ZoneInside, -20, -20, {115, 63}, elements).text);
    const auto shrink = dragStep(g1000, handle, kField, ZoneRight, -20, 0, {115, 63}, elements);
    ASSERT_TRUE(shrink.text);
    EXPECT_EQ(*shrink.text, QRect(205, 111, 180, 150));
}

TEST(Drag, LimitsPassOverLinesAboveToTheTextField)
{
    // A description line above and a text field above it: the text field sets the top limit.
    auto elements = pageWith({QRect(205, 45, 200, 10)});
    elements.push_back({QRect(205, 58, 200, 10), TElementKind::DescriptionLine});
    const TDragLimits l = dragLimits(g1000, handleRect(kField, g1000), true, elements);
    EXPECT_EQ(l.top, 55 + 4);  // bottom 55 + 3 steps of 3 - 5
    EXPECT_EQ(l.left, 0);      // area left - 5
    EXPECT_EQ(l.right, 1000);  // area right + 5
    EXPECT_EQ(l.bottom, 602);  // area bottom + 5
}

// ------------------------------------------------------------------ normalisation

std::vector<int> applySwaps(int n, const TNormalisation &r)
{
    std::vector<int> identity(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        identity[size_t(i)] = i + 1;
    for (auto [a, b] : r.swaps)
        std::swap(identity[size_t(a - 1)], identity[size_t(b - 1)]);
    return identity; // identity[k - 1]: the old number of the field that now is number k
}

TEST(Normalisation, ReadingOrderSwapsFieldAboveBeforeFieldBelow)
{
    const bool visible[] = {true, true};
    const QRect rects[] = {QRect(5, 300, 100, 100), QRect(5, 100, 100, 100)};
    const TNormalisation r = normalisationSwaps(visible, rects);
    EXPECT_EQ(applySwaps(2, r), (std::vector<int>{2, 1}));
    EXPECT_FALSE(r.coordinatesError);
}

TEST(Normalisation, CompactionThenOrderTopWeightedTenTimes)
{
    // 1, 3, 4 visible, 2 deleted; field 4 lies left of field 3 in the same row band, field 1
    // is lower by 5 pixels but far to the left: key = left + 10 x top.
    const bool visible[] = {true, false, true, true};
    const QRect rects[] = {QRect(5, 105, 50, 50), QRect(0, 0, 50, 50), QRect(400, 100, 50, 50),
                           QRect(300, 100, 50, 50)};
    const TNormalisation r = normalisationSwaps(visible, rects);
    // Keys: field 1 1055, field 3 1400, field 4 1300.
    EXPECT_EQ(applySwaps(4, r), (std::vector<int>{1, 4, 3, 2}));
}

TEST(Normalisation, AlreadyOrderedNeedsNoSwap)
{
    const bool visible[] = {true, true, false};
    const QRect rects[] = {QRect(5, 45, 50, 50), QRect(100, 45, 50, 50), QRect()};
    EXPECT_TRUE(normalisationSwaps(visible, rects).swaps.empty());
}

TEST(Normalisation, NegativeKeyReportsAndEnds)
{
    const bool visible[] = {true, true};
    const QRect rects[] = {QRect(5, 100, 50, 50), QRect(-500, -10, 50, 50)};
    const TNormalisation r = normalisationSwaps(visible, rects);
    EXPECT_TRUE(r.coordinatesError);
}

// ------------------------------------------------------------------ insert

TEST(Insert, EmptyPageTakesTheTopLeftPlace)
{
    const auto place = insertPlace(g1000, minimumHandleSize(g1000), {});
    ASSERT_TRUE(place);
    // left = snapX(areaLeft), top = snapY(areaTop + descLineOffset), minimum size less the line.
    EXPECT_EQ(*place, QRect(5, 78, 115, 30));
}

TEST(Insert, FullPageHasNoPlace)
{
    const QRect all(5, 45, 990, 552);
    EXPECT_FALSE(insertPlace(g1000, minimumHandleSize(g1000), std::vector<QRect>{all}));
}

// The place insert finds by the rules: nine points of each place in grid steps, clear of
// the handles (5 pixels beyond the fields' outer rectangles given here); the new field then
// starts at the place in the first column and row, two columns or three rows of grid steps
// in elsewhere, with its text the description line's offset lower.
struct InsertCase
{
    const char *name;
    std::vector<QRect> fields;
    QRect place;
};

void PrintTo(const InsertCase &c, std::ostream *os) { *os << c.name; }

class InsertPlace : public ::testing::TestWithParam<InsertCase>
{};

TEST_P(InsertPlace, Table)
{
    const auto place = insertPlace(g1000, minimumHandleSize(g1000), GetParam().fields);
    ASSERT_TRUE(place);
    EXPECT_EQ(*place, GetParam().place);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsertPlace,
    ::testing::Values(
        InsertCase{"EmptyPage", {}, QRect(5, 78, 115, 30)},
        // The handle ends at 283: the first free row is y = 285, the text starts at
        // snapY(285 + 33 + 9) = 327.
        InsertCase{"BelowAFullWidthField", {QRect(5, 45, 990, 233)}, QRect(5, 327, 115, 30)},
        // The handle ends at 310: x = 310, the field starts at snapX(310 + 10) = 320.
        InsertCase{"BesideATallField", {QRect(5, 45, 300, 552)}, QRect(320, 78, 115, 30)},
        // FOUR_FIELDS_SQUARES without field 4: right of field 3 (handle right 500) and below
        // field 2 (handle bottom 320): x = 500, y = 321, the text at (510, 363).
        InsertCase{"WhereAFieldWasDeleted",
                   {QRect(5, 42, 490, 273), QRect(510, 42, 485, 273), QRect(5, 327, 490, 270)},
                   QRect(510, 363, 115, 30)},
        // A field thin enough to pass between the points of the first places: those places
        // would cover it and are passed over; the first place below it is taken.
        InsertCase{"ThinFieldBetweenThePoints", {QRect(5, 100, 990, 2)}, QRect(5, 135, 115, 30)}),
    [](const auto &info) { return std::string(info.param.name); });

// Filling a page place by place: every new field keeps the gap to every other, even thin
// ones, and lies below the title line inside the field area, also on small pages.
class InsertFill : public ::testing::TestWithParam<QSize>
{};

TEST_P(InsertFill, NewFieldsNeverOverlapAndStayInside)
{
    const TPageGrid grid(GetParam().width(), GetParam().height());
    const QSize minimum = minimumHandleSize(grid);
    std::vector<QRect> fields = {QRect(grid.areaLeft() + 200, grid.areaTop() + 40, grid.areaWidth() / 3, 2)};
    const QRect page(grid.areaLeft(), grid.titleTop() + grid.titleHeight(), grid.areaWidth(),
                     grid.areaBottom() - grid.titleTop() - grid.titleHeight());
    while (fields.size() < 64) {
        const auto place = insertPlace(grid, minimum, fields);
        if (!place)
            break;
        const QRect outer = outerRect({*place, true}, grid);
        EXPECT_TRUE(page.contains(outer)) << outer.x() << "," << outer.y();
        for (const QRect &f : fields)
            EXPECT_FALSE(outer.intersects(f)) << outer.x() << "," << outer.y();
        fields.push_back(outer);
    }
    EXPECT_GT(fields.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, InsertFill, ::testing::Values(QSize(1000, 600), QSize(640, 355), QSize(1900, 1000)));

// ------------------------------------------------------------------ split

TEST(Split, TallFieldWithDescriptionIsStacked)
{
    const auto s = splitField(g1000, {QRect(5, 78, 990, 519), true}, minimumHandleSize(g1000));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->stacked);
    // half = roundEven(519 / 2 - (9 + 33) / 2) = roundEven(238.5) = 238; gap 9, line 33.
    EXPECT_EQ(s->first, QRect(5, 78, 990, 238));
    EXPECT_EQ(s->second, QRect(5, 358, 990, 238));
}

TEST(Split, WideLowFieldIsSideBySide)
{
    const auto s = splitField(g1000, {QRect(5, 78, 300, 100), false}, minimumHandleSize(g1000));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->stacked);
    // half = 150 - roundEven(7.5) = 142; gap 15.
    EXPECT_EQ(s->first, QRect(5, 78, 142, 100));
    EXPECT_EQ(s->second, QRect(162, 78, 142, 100));
}

TEST(Split, SmallFieldIsRefused)
{
    EXPECT_FALSE(splitField(g1000, {QRect(5, 78, 200, 100), false}, minimumHandleSize(g1000)));
}

TEST(Split, SmallPageNeverGivesAHalfBelowTheMinimum)
{
    // On a 640 x 355 page (minimum 74 x 37, description offset 20) a field 148 wide with a
    // 16-pixel text field under its description line counts as taller than wide; stacked
    // halves would be -5 pixels high. It is split side by side instead.
    const TPageGrid grid(640, 355);
    const QSize minimum = minimumHandleSize(grid);
    ASSERT_EQ(minimum, QSize(74, 37));
    const auto side = splitField(grid, {QRect(3, 60, 148, 16), true}, minimum);
    ASSERT_TRUE(side);
    EXPECT_FALSE(side->stacked);
    EXPECT_EQ(side->first, QRect(3, 60, 69, 16));
    // Every split of any size keeps both halves at the minimum size.
    for (int h = 1; h < 300; h += 7) {
        for (int w : {minimum.width(), 2 * minimum.width() + 20, 400}) {
            const auto s = splitField(grid, {QRect(5, 60, w, h), true}, minimum);
            if (!s)
                continue;
            const int extra = s->stacked ? grid.descLineOffset() + 10 : 10;
            EXPECT_GE((s->stacked ? s->first.height() : s->first.width()) + extra,
                      s->stacked ? minimum.height() : minimum.width());
            EXPECT_GT(s->first.height(), 0);
        }
    }
}

struct FitCase
{
    const char *name;
    TFieldBox field;
    QRect expected;
};

void PrintTo(const FitCase &c, std::ostream *os) { *os << c.name; }

class FitOntoPage : public ::testing::TestWithParam<FitCase>
{};

TEST_P(FitOntoPage, Table)
{
    EXPECT_EQ(fitOntoPage(g1000, GetParam().field, {115, 63}).text, GetParam().expected);
}

// Container 1000 x 600, field area (5, 45, 990, 552), minimum handle 115 x 63.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitOntoPage,
    ::testing::Values(FitCase{"OnThePageUnchanged", {QRect(5, 78, 200, 100), true}, QRect(5, 78, 200, 100)},
                      FitCase{"CutToNothingAtTheCorner", {QRect(1000, 600, 0, 0), false}, QRect(890, 544, 105, 53)},
                      FitCase{"PastTheRightEdge", {QRect(900, 300, 300, 100), true}, QRect(695, 300, 300, 100)},
                      FitCase{"AboveThePage", {QRect(100, 10, 200, 100), true}, QRect(100, 78, 200, 100)},
                      FitCase{"LargerThanTheArea", {QRect(-10, 0, 2000, 900), false}, QRect(5, 45, 990, 552)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FreePoint, SquareEndingAtThePoint)
{
    const QRect handles[] = {QRect(100, 100, 50, 50)};
    EXPECT_FALSE(isPointFree(handles, 120, 120));
    EXPECT_TRUE(isPointFree(handles, 105, 120)); // left edge not below x - 5
    EXPECT_TRUE(isPointFree(handles, 150, 120)); // right edge not beyond x
    EXPECT_TRUE(isPointFree({}, 0, 0));
}

} // namespace
