/*
 * Pins how page designs place fields on a container grid. For each numbered fixed design it checks
 * the exact pixel rect of every field row, in placement order, and whether a description line sits
 * above the field or the description is copied to the title instead. It also checks where the
 * hiding of later fields starts. It covers the title line, title-only placement for unknown
 * designs and freeform slots read from stored relative rects. It also covers the
 * description-to-title rule, the range for following fields, and the catalogue of design names and
 * field counts, on grids of 1000 x 600, 1237 x 811 and 351 x 233.
 */
#include "layout/PageDesigns.h"

#include <gtest/gtest.h>

#include <vector>

using namespace PageDesigns;

namespace {

// Readable values for the description column of Row.
constexpr bool Shown = true;
constexpr bool Hidden = false;

// Expected placement of one row: the 1-based field number, its pixel rect, and whether its
// description line is shown.
struct Row
{
    int field;
    int left;
    int top;
    int width;
    int height;
    bool description;
};

// Checks a fixed placement row by row in the given order, so a table listing the same fields in
// another order fails. Each row must be visible and must copy its description to the title exactly
// when its line is hidden. A shown line is descLineHeight tall, spans the field's width and starts
// descLineOffset above the field's top. hideFrom must be the row count plus one, the first field
// number past the design.
void expectRows(const TPagePlacement &p, const std::vector<Row> &expected, const TPageGrid &grid)
{
    ASSERT_EQ(p.kind, TPlacementKind::Fixed);
    ASSERT_EQ(p.rowCount, int(expected.size()));
    for (int i = 0; i < p.rowCount; ++i) {
        const TFieldPlacement &got = p.rows[size_t(i)];
        const Row &want = expected[size_t(i)];
        // Failures name the design and row, so a wrong entry in a table is quick to find.
        SCOPED_TRACE(testing::Message() << "design " << p.design << " row " << i);
        EXPECT_EQ(got.field, want.field);
        EXPECT_TRUE(got.fieldVisible);
        EXPECT_EQ(got.fieldRect, QRect(want.left, want.top, want.width, want.height));
        EXPECT_EQ(got.showDescription, want.description);
        EXPECT_EQ(got.copyDescriptionToTitle, !want.description);
        if (want.description) {
            EXPECT_EQ(got.descriptionRect, QRect(want.left, want.top - grid.descLineOffset(), want.width,
                                                 grid.descLineHeight()));
        }
    }
    EXPECT_EQ(p.hideFrom, int(expected.size()) + 1);
}

} // namespace

// The 1000 x 600 container: steps of 5 and 3 pixels.
class Container1000x600 : public ::testing::Test
{
protected:
    const TPageGrid grid{1000, 600};
    const TPageLayout layout{};
};

TEST_F(Container1000x600, TitleLine)
{
    // The title line does not depend on the design, known or not: areaLeft 5, titleTop 3,
    // areaWidth 990 and titleHeight 30.
    for (int design : {0, 1, 2, 11, 25, 26})
        EXPECT_EQ(planPageDesign(grid, design, layout).titleRect, QRect(5, 3, 990, 30)) << design;
}

TEST_F(Container1000x600, FourFieldsSquares)
{
    const TPagePlacement p = planPageDesign(grid, FOUR_FIELDS_SQUARES, layout);
    // The left width 490 is halfW 487.5 snapped to 98 steps. The right column runs from 510 to the
    // area's right edge at 995, and the lower row ends at the area bottom, 45 + 552 = 597.
    expectRows(p,
               {{1, 5, 75, 490, 240, Shown},
                {2, 510, 75, 485, 240, Shown},
                {3, 5, 360, 490, 237, Shown},
                {4, 510, 360, 485, 237, Shown}},
               grid);
    // 75 - 33 = 42, and 27 tall, so the line ends 6 pixels above its field.
    EXPECT_EQ(p.rows[0].descriptionRect, QRect(5, 42, 490, 27));
}

TEST_F(Container1000x600, ThreeFieldsVertical)
{
    // Field 3 is listed before field 2: the right column is placed before the middle one, and
    // expectRows holds that order.
    expectRows(planPageDesign(grid, THREE_FIELDS_VERTICAL, layout),
               {{1, 5, 75, 320, 522, Shown}, {3, 675, 75, 320, 522, Shown}, {2, 340, 75, 320, 522, Shown}}, grid);
}

TEST_F(Container1000x600, TwoFieldsHorizontal)
{
    // The top field starts right at areaTop 45 with no description line, so its description goes
    // to the title. The lower field, which shows its line, starts at 342 and ends at 597.
    expectRows(planPageDesign(grid, TWO_FIELDS_HORIZONTAL, layout),
               {{1, 5, 45, 990, 252, Hidden}, {2, 5, 342, 990, 255, Shown}}, grid);
}

// Every fixed design on a 1237 x 811 container (steps 6.185 and 4.055). The
// numbers were worked out from the grid rules by hand, not by this code; xR2
// lands on exactly 101.5 steps and rounds to 102.
struct DesignCase
{
    // A design number with its expected rows in placement order.
    int design;
    std::vector<Row> rows;
};

class Container1237x811 : public ::testing::TestWithParam<DesignCase> {};

TEST_P(Container1237x811, PlacesEveryField)
{
    // Each case builds its own grid, so that expectRows checks description rects against the same
    // steps.
    const TPageGrid grid(1237, 811);
    expectRows(planPageDesign(grid, GetParam().design, TPageLayout{}), GetParam().rows, grid);
}

INSTANTIATE_TEST_SUITE_P(AllFixedDesigns, Container1237x811, ::testing::ValuesIn(std::vector<DesignCase>{
    {ONE_FIELD, {{1, 6, 61, 1225, 746, Hidden}}},
    {TWO_FIELDS_HORIZONTAL, {{1, 6, 61, 1225, 345, Hidden}, {2, 6, 466, 1225, 341, Shown}}},
    {TWO_FIELDS_VERTICAL, {{1, 6, 101, 606, 706, Shown}, {2, 631, 101, 600, 706, Shown}}},
    {THREE_FIELDS_VERTICAL, {{1, 6, 101, 396, 706, Shown}, {3, 835, 101, 396, 706, Shown}, {2, 421, 101, 395, 706, Shown}}},
    {THREE_FIELDS_HORIZONTAL, {{1, 6, 61, 1225, 207, Hidden}, {2, 6, 328, 1225, 207, Shown}, {3, 6, 596, 1225, 211, Shown}}},
    {THREE_FIELDS_BIG_LEFT, {{1, 6, 101, 606, 706, Shown}, {2, 631, 101, 600, 324, Shown}, {3, 631, 487, 600, 320, Shown}}},
    {THREE_FIELDS_BIG_RIGHT, {{1, 6, 101, 606, 324, Shown}, {2, 6, 487, 606, 320, Shown}, {3, 631, 101, 600, 706, Shown}}},
    {THREE_FIELDS_BIG_TOP, {{1, 6, 61, 1225, 345, Hidden}, {2, 6, 466, 606, 341, Shown}, {3, 631, 466, 600, 341, Shown}}},
    {THREE_FIELDS_BIG_BOTTOM, {{1, 6, 101, 606, 324, Shown}, {2, 631, 101, 600, 324, Shown}, {3, 6, 487, 1225, 320, Shown}}},
    {FOUR_FIELDS_SQUARES, {{1, 6, 101, 606, 324, Shown}, {2, 631, 101, 600, 324, Shown}, {3, 6, 487, 606, 320, Shown}, {4, 631, 487, 600, 320, Shown}}},
    {FOUR_FIELDS_BIG_RIGHT, {{1, 6, 101, 606, 191, Shown}, {2, 631, 101, 600, 706, Shown}, {3, 6, 353, 606, 191, Shown}, {4, 6, 604, 606, 203, Shown}}},
    {FOUR_FIELDS_BIG_LEFT, {{1, 6, 101, 606, 706, Shown}, {2, 631, 101, 600, 191, Shown}, {3, 631, 353, 600, 191, Shown}, {4, 631, 604, 600, 203, Shown}}},
    {FOUR_FIELDS_THREE_TOP, {{1, 6, 101, 396, 324, Shown}, {3, 835, 101, 396, 324, Shown}, {2, 421, 101, 395, 324, Shown}, {4, 6, 487, 1225, 320, Shown}}},
    {FOUR_FIELDS_ONE_BIG_TOP, {{1, 6, 61, 1225, 345, Hidden}, {2, 6, 466, 396, 341, Shown}, {4, 835, 466, 396, 341, Shown}, {3, 421, 466, 395, 341, Shown}}},
    {FIVE_FIELDS_THREE_TOP, {{1, 6, 101, 396, 324, Shown}, {3, 835, 101, 396, 324, Shown}, {2, 421, 101, 395, 324, Shown}, {4, 6, 487, 606, 320, Shown}, {5, 631, 487, 600, 320, Shown}}},
    {FIVE_FIELDS_TWO_TOP, {{1, 6, 101, 606, 324, Shown}, {2, 631, 101, 600, 324, Shown}, {3, 6, 487, 396, 320, Shown}, {5, 835, 487, 396, 320, Shown}, {4, 421, 487, 395, 320, Shown}}},
    {FIVE_FIELDS_SQUARES_BIG_RIGHT, {{1, 6, 101, 396, 324, Shown}, {5, 835, 101, 396, 706, Shown}, {2, 421, 101, 395, 324, Shown}, {3, 6, 487, 396, 320, Shown}, {4, 421, 487, 396, 320, Shown}}},
    {FIVE_FIELDS_TWO_BIG_LEFT, {{1, 6, 101, 606, 324, Shown}, {2, 631, 101, 600, 191, Shown}, {3, 631, 353, 600, 191, Shown}, {4, 6, 487, 606, 320, Shown}, {5, 631, 604, 600, 203, Shown}}},
    {FIVE_FIELDS_TWO_LEFT_TOP_BIG, {{1, 6, 101, 606, 450, Shown}, {2, 631, 101, 600, 191, Shown}, {3, 631, 353, 600, 191, Shown}, {4, 6, 612, 606, 195, Shown}, {5, 631, 612, 600, 195, Shown}}},
    {FIVE_FIELDS_TWO_RIGHT_BOTTOM_BIG, {{1, 6, 101, 606, 191, Shown}, {2, 631, 101, 600, 191, Shown}, {3, 6, 353, 606, 191, Shown}, {4, 6, 604, 606, 203, Shown}, {5, 631, 353, 600, 454, Shown}}},
    {FIVE_FIELDS_BIG_LEFT, {{1, 6, 101, 606, 706, Shown}, {2, 631, 101, 600, 130, Shown}, {3, 631, 292, 600, 130, Shown}, {4, 631, 483, 600, 130, Shown}, {5, 631, 673, 600, 134, Shown}}},
    {SIX_FIELDS_TWO_COLUMNS, {{1, 6, 101, 606, 191, Shown}, {2, 631, 101, 600, 191, Shown}, {3, 6, 353, 606, 191, Shown}, {4, 631, 353, 600, 191, Shown}, {5, 6, 604, 606, 203, Shown}, {6, 631, 604, 600, 203, Shown}}},
    {SEVEN_FIELDS_WEEK, {{1, 6, 101, 396, 324, Shown}, {3, 835, 101, 396, 324, Shown}, {2, 421, 101, 395, 324, Shown}, {4, 6, 487, 396, 320, Shown}, {5, 421, 487, 395, 320, Shown}, {6, 835, 487, 396, 130, Shown}, {7, 835, 677, 396, 130, Shown}}},
    {NINE_FIELDS_THREE_COLUMNS, {{1, 6, 101, 396, 191, Shown}, {3, 835, 101, 396, 191, Shown}, {2, 421, 101, 395, 191, Shown}, {4, 6, 353, 396, 191, Shown}, {5, 421, 353, 395, 191, Shown}, {6, 835, 353, 396, 191, Shown}, {7, 6, 604, 396, 203, Shown}, {8, 421, 604, 395, 203, Shown}, {9, 835, 604, 396, 203, Shown}}},
}));

// On a narrow container the snapped left half (xR2s) and the plain one (xR2)
// part: 13, 19 and 20 place their right column at 177, the others at 179.
class NarrowContainer : public ::testing::TestWithParam<DesignCase> {};

TEST_P(NarrowContainer, RightColumnFromSnappedOrPlainHalf)
{
    // The left column starts at 2 with width 170. A right column starting at 177 is 172 wide and
    // one at 179 is 170 wide, so both end at 349.
    const TPageGrid grid(351, 233);
    expectRows(planPageDesign(grid, GetParam().design, TPageLayout{}), GetParam().rows, grid);
}

INSTANTIATE_TEST_SUITE_P(Container351x233, NarrowContainer, ::testing::ValuesIn(std::vector<DesignCase>{
    {THREE_FIELDS_BIG_LEFT, {{1, 2, 28, 170, 205, Shown}, {2, 179, 28, 170, 94, Shown}, {3, 179, 139, 170, 94, Shown}}},
    {FOUR_FIELDS_SQUARES, {{1, 2, 28, 170, 94, Shown}, {2, 179, 28, 170, 94, Shown}, {3, 2, 139, 170, 94, Shown}, {4, 179, 139, 170, 94, Shown}}},
    {FOUR_FIELDS_BIG_LEFT, {{1, 2, 28, 170, 205, Shown}, {2, 177, 28, 172, 56, Shown}, {3, 177, 101, 172, 56, Shown}, {4, 177, 174, 172, 59, Shown}}},
    {FIVE_FIELDS_TWO_BIG_LEFT, {{1, 2, 28, 170, 94, Shown}, {2, 177, 28, 172, 56, Shown}, {3, 177, 101, 172, 56, Shown}, {4, 2, 139, 170, 94, Shown}, {5, 177, 174, 172, 59, Shown}}},
    {FIVE_FIELDS_TWO_LEFT_TOP_BIG, {{1, 2, 28, 170, 130, Shown}, {2, 177, 28, 172, 56, Shown}, {3, 177, 101, 172, 56, Shown}, {4, 2, 175, 170, 58, Shown}, {5, 177, 175, 172, 58, Shown}}},
}));

TEST(PageDesigns, UndefinedOrUnknownDesignPlacesOnlyTheTitleLine)
{
    const TPageGrid grid(1000, 600);
    // DESIGN_UNDEFINED, 26 just past the catalogue, and 255 all take the title-only path, which
    // still places the title.
    for (int design : {int(DESIGN_UNDEFINED), 26, 255}) {
        const TPagePlacement p = planPageDesign(grid, design, TPageLayout{});
        EXPECT_EQ(p.kind, TPlacementKind::TitleOnly);
        EXPECT_EQ(p.rowCount, 0);
        EXPECT_EQ(p.hideFrom, 0); // fields keep their bounds and visibility
        EXPECT_EQ(p.titleRect, QRect(5, 3, 990, 30));
    }
}

TEST(PageDesigns, FreeformPlacesStoredSlots)
{
    const TPageGrid grid(1000, 600);
    TPageLayout layout;
    layout.Design = FREEFORM;
    // Each slot holds whether the description is shown and whether the field is present, then
    // left, top, width and height in ten-thousandths of the container.
    layout.field(1) = {true, true, 500, 1000, 2500, 5000};   // description shown
    layout.field(2) = {false, true, 5000, 2000, 0, 1000};    // width 0: a twentieth of 1000
    layout.field(3) = {false, true, 9000, 9500, 2000, 2000}; // beyond the right and bottom edges: cut
    layout.field(4) = {true, false, 100, 100, 100, 100};     // no field
    const TPagePlacement p = planPageDesign(grid, FREEFORM, layout);
    ASSERT_EQ(p.kind, TPlacementKind::Freeform);
    // Freeform places every slot, MaxFieldCount rows, and hides no field by number.
    ASSERT_EQ(p.rowCount, MaxFieldCount);
    EXPECT_EQ(p.hideFrom, 0);

    EXPECT_EQ(p.rows[0].field, 1);
    EXPECT_TRUE(p.rows[0].fieldVisible);
    EXPECT_EQ(p.rows[0].fieldRect, QRect(50, 60, 250, 300)); // not snapped
    EXPECT_TRUE(p.rows[0].showDescription);
    // The line sits 33 above the field's top of 60, at 27, as on a fixed design.
    EXPECT_EQ(p.rows[0].descriptionRect, QRect(50, 27, 250, 27));
    EXPECT_FALSE(p.rows[0].copyDescriptionToTitle);

    // Stored x 5000 and y 2000 give 500 and 120; width 0 becomes 50, and height 1000 gives 60.
    EXPECT_EQ(p.rows[1].fieldRect, QRect(500, 120, 50, 60));
    EXPECT_FALSE(p.rows[1].showDescription);
    // Cut at the edges as in the clamped rect conversion: 900 + 200 stops at 1000 and 570 + 120
    // stops at 600.
    EXPECT_EQ(p.rows[2].fieldRect, QRect(900, 570, 100, 30));

    EXPECT_EQ(p.rows[3].field, 4);
    // A slot marked with no field stays hidden and shows no description, although its description
    // flag is set.
    EXPECT_FALSE(p.rows[3].fieldVisible);
    EXPECT_FALSE(p.rows[3].showDescription);
    // Slots the layout never sets are hidden too, and the last row still carries field number 64.
    EXPECT_FALSE(p.rows[63].fieldVisible);
    EXPECT_EQ(p.rows[63].field, 64);
}

TEST(PageDesigns, DescriptionLineSitsAboveItsField)
{
    const TPageGrid grid(1000, 600);
    // 200 - 33 = 167, 27 tall; the left edge and width follow the field.
    EXPECT_EQ(descriptionLineRect(QRect(100, 200, 300, 50), grid), QRect(100, 167, 300, 27));
}

// The inputs to shouldCopyDescriptionToTitle and whether the description should move.
struct CopyCase
{
    const char16_t *description;
    bool titleVisible;
    const char16_t *title;
    bool moves;
};

class CopyDescriptionToTitle : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyDescriptionToTitle, MovesOnlyIntoAVisibleEmptyTitle)
{
    const CopyCase &c = GetParam();
    EXPECT_EQ(shouldCopyDescriptionToTitle(QStringView(c.description), c.titleVisible, QStringView(c.title)), c.moves);
}

// A description moves only if it holds something other than spaces, and only into a visible title
// holding nothing but spaces.
INSTANTIATE_TEST_SUITE_P(Cases, CopyDescriptionToTitle,
                         ::testing::Values(CopyCase{u"Word", true, u"", true}, CopyCase{u"Word", true, u"   ", true},
                                           CopyCase{u"Word", true, u"Title", false},
                                           CopyCase{u"Word", false, u"", false}, CopyCase{u"  ", true, u"", false},
                                           CopyCase{u"", true, u"", false}));

TEST(PageDesigns, FollowingFieldsRange)
{
    // The accepted starts are 1 through 64; 0 and 65 lie just outside.
    EXPECT_FALSE(isValidFollowingStart(0));
    EXPECT_FALSE(isValidFollowingStart(65));
    EXPECT_TRUE(isValidFollowingStart(1));
    EXPECT_TRUE(isValidFollowingStart(64));
}

// A design number, its catalogue name and its field count.
struct NameCase
{
    int design;
    const char16_t *name;
    int fields;
};

class DesignNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DesignNames, ConvertBothWays)
{
    const NameCase &c = GetParam();
    const QString name = QString::fromUtf16(c.name);
    EXPECT_EQ(getPageDesignName(c.design), name);
    EXPECT_EQ(getPageDesignByName(name), c.design);
    EXPECT_EQ(getNumberOfFields(c.design), c.fields);
}

// Designs 1 to 25 each go to their name and back, and report their field count. FREEFORM counts
// 64, one per slot.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, DesignNames,
    ::testing::Values(NameCase{1, u"FREEFORM", 64}, NameCase{2, u"ONE_FIELD", 1},
                      NameCase{3, u"TWO_FIELDS_HORIZONTAL", 2}, NameCase{4, u"TWO_FIELDS_VERTICAL", 2},
                      NameCase{5, u"THREE_FIELDS_VERTICAL", 3}, NameCase{6, u"THREE_FIELDS_HORIZONTAL", 3},
                      NameCase{7, u"THREE_FIELDS_BIG_LEFT", 3}, NameCase{8, u"THREE_FIELDS_BIG_RIGHT", 3},
                      NameCase{9, u"THREE_FIELDS_BIG_TOP", 3}, NameCase{10, u"THREE_FIELDS_BIG_BOTTOM", 3},
                      NameCase{11, u"FOUR_FIELDS_SQUARES", 4}, NameCase{12, u"FOUR_FIELDS_BIG_RIGHT", 4},
                      NameCase{13, u"FOUR_FIELDS_BIG_LEFT", 4}, NameCase{14, u"FOUR_FIELDS_THREE_TOP", 4},
                      NameCase{15, u"FOUR_FIELDS_ONE_BIG_TOP", 4}, NameCase{16, u"FIVE_FIELDS_THREE_TOP", 5},
                      NameCase{17, u"FIVE_FIELDS_TWO_TOP", 5}, NameCase{18, u"FIVE_FIELDS_SQUARES_BIG_RIGHT", 5},
                      NameCase{19, u"FIVE_FIELDS_TWO_BIG_LEFT", 5}, NameCase{20, u"FIVE_FIELDS_TWO_LEFT_TOP_BIG", 5},
                      NameCase{21, u"FIVE_FIELDS_TWO_RIGHT_BOTTOM_BIG", 5}, NameCase{22, u"FIVE_FIELDS_BIG_LEFT", 5},
                      NameCase{23, u"SIX_FIELDS_TWO_COLUMNS", 6}, NameCase{24, u"SEVEN_FIELDS_WEEK", 7},
                      NameCase{25, u"NINE_FIELDS_THREE_COLUMNS", 9}));

TEST(DesignNames, OutsideTheCatalogue)
{
    // 0 and 26 give error texts instead of names and count no fields.
    EXPECT_EQ(getPageDesignName(0), QStringLiteral("Error! DESIGN_UNDEFINED"));
    EXPECT_EQ(getPageDesignName(26), QStringLiteral("Error Design!"));
    EXPECT_EQ(getNumberOfFields(0), 0);
    EXPECT_EQ(getNumberOfFields(26), 0);
    // Lookup is case-sensitive and gives 0 for a name it does not know, including the error text
    // and the empty string.
    EXPECT_EQ(getPageDesignByName(u"freeform"), 0);
    EXPECT_EQ(getPageDesignByName(u"Error! DESIGN_UNDEFINED"), 0);
    EXPECT_EQ(getPageDesignByName(u""), 0);
}
