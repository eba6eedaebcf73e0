/*
 * Holds the design catalogue (name and field count per design number) and a table of placement
 * rows for the fixed designs 2..25, and turns a design into a TPagePlacement without touching
 * widgets. Each row names a field and gives its left, width and height as symbolic indices, and
 * its top as the area top, the first-row top or "below field k". planPageDesign resolves those
 * indices against one TPageGrid's values, walking the design's rows in table order. Because a row
 * can only stack under a field placed earlier, compile-time checks confirm the row order and that
 * each design places every one of its fields once. FREEFORM pages are instead converted slot by
 * slot from the page's stored layout.
 */
#include "layout/PageDesigns.h"

#include "layout/Coordinates.h"

namespace PageDesigns {

namespace {

// One catalogue entry. The name is what getPageDesignName returns and getPageDesignByName matches.
// The field count is returned by getNumberOfFields and also sets how many Rows entries each fixed
// design owns in rowStarts.
struct TDesignEntry
{
    const char16_t *name;
    int fields;
};

// Indexed by design number 1..25 (entry 0 unused).
constexpr TDesignEntry Catalogue[LastPageDesign + 1] = {
    {u"", 0},
    {u"FREEFORM", MaxFieldCount},
    {u"ONE_FIELD", 1},
    {u"TWO_FIELDS_HORIZONTAL", 2},
    {u"TWO_FIELDS_VERTICAL", 2},
    {u"THREE_FIELDS_VERTICAL", 3},
    {u"THREE_FIELDS_HORIZONTAL", 3},
    {u"THREE_FIELDS_BIG_LEFT", 3},
    {u"THREE_FIELDS_BIG_RIGHT", 3},
    {u"THREE_FIELDS_BIG_TOP", 3},
    {u"THREE_FIELDS_BIG_BOTTOM", 3},
    {u"FOUR_FIELDS_SQUARES", 4},
    {u"FOUR_FIELDS_BIG_RIGHT", 4},
    {u"FOUR_FIELDS_BIG_LEFT", 4},
    {u"FOUR_FIELDS_THREE_TOP", 4},
    {u"FOUR_FIELDS_ONE_BIG_TOP", 4},
    {u"FIVE_FIELDS_THREE_TOP", 5},
    {u"FIVE_FIELDS_TWO_TOP", 5},
    {u"FIVE_FIELDS_SQUARES_BIG_RIGHT", 5},
    {u"FIVE_FIELDS_TWO_BIG_LEFT", 5},
    {u"FIVE_FIELDS_TWO_LEFT_TOP_BIG", 5},
    {u"FIVE_FIELDS_TWO_RIGHT_BOTTOM_BIG", 5},
    {u"FIVE_FIELDS_BIG_LEFT", 5},
    {u"SIX_FIELDS_TWO_COLUMNS", 6},
    {u"SEVEN_FIELDS_WEEK", 7},
    {u"NINE_FIELDS_THREE_COLUMNS", 9},
};

// Symbolic values of the placement table; resolved against a grid's values.
enum X : quint8 { AreaLeft, XR2, XR2s, XM3, XR3 };
// As with X, each enumerator is a position in the widths array built in planPageDesign, so the
// order here must match that array: AreaWidth is grid.areaWidth(), WL2 is v.wL2, and so on up to
// WR3.
enum W : quint8 { AreaWidth, WL2, WR2, WR2s, WL3, WM3, WR3 };
// Positions in planPageDesign's heights array, in the same order. Rest is the last one; its array
// entry is 0 and is never read, because a Rest row stretches from its top to the area bottom.
enum H : quint8 { AreaHeight, HA, HB, HC, HD, HE, HQ, Rest };
// Top: AreaTop, FirstTop, or below(k) for field k = 1..9.
enum T : quint8 { AreaTop = 0, FirstTop = 100 };
// below(k) stores the field number itself in the top byte. Fields 1..9 cannot collide with AreaTop
// (0) or FirstTop (100), and rowsMatchCatalogue also uses the value as a bit index.
constexpr quint8 below(int k) { return quint8(k); }

// One field of a fixed design. top is AreaTop, FirstTop or below(k). In the table only AreaTop
// rows are Hidden: a field starting at the area top has no room for a description line above it,
// while FirstTop leaves that room.
struct TRow
{
    quint8 field;
    X left;
    quint8 top;
    W width;
    H height;
    // Also decides copyDescriptionToTitle in planPageDesign, which is set exactly when this is
    // false.
    bool description;
};

// Names for TRow::description, so the table reads as whether the description line is shown.
constexpr bool Shown = true;
constexpr bool Hidden = false;

// Rows in placement order. below(k) reads the values just assigned to field k.
// Like fields differ on purpose: in 18 the lower middle field 4 is wL3 wide;
// 13, 19 and 20 place their right column from xR2s; in 24 the split right
// column uses the quarter height.
constexpr TRow Rows[] = {
    // 2 ONE_FIELD
    {1, AreaLeft, AreaTop, AreaWidth, AreaHeight, Hidden},
    // 3 TWO_FIELDS_HORIZONTAL
    {1, AreaLeft, AreaTop, AreaWidth, HA, Hidden},
    {2, AreaLeft, below(1), AreaWidth, Rest, Shown},
    // 4 TWO_FIELDS_VERTICAL
    {1, AreaLeft, FirstTop, WL2, Rest, Shown},
    {2, XR2, FirstTop, WR2, Rest, Shown},
    // 5 THREE_FIELDS_VERTICAL
    {1, AreaLeft, FirstTop, WL3, Rest, Shown},
    {3, XR3, FirstTop, WR3, Rest, Shown},
    {2, XM3, FirstTop, WM3, Rest, Shown},
    // 6 THREE_FIELDS_HORIZONTAL
    {1, AreaLeft, AreaTop, AreaWidth, HC, Hidden},
    {2, AreaLeft, below(1), AreaWidth, HC, Shown},
    {3, AreaLeft, below(2), AreaWidth, Rest, Shown},
    // 7 THREE_FIELDS_BIG_LEFT
    {1, AreaLeft, FirstTop, WL2, Rest, Shown},
    {2, XR2, FirstTop, WR2, HB, Shown},
    {3, XR2, below(2), WR2, Rest, Shown},
    // 8 THREE_FIELDS_BIG_RIGHT
    {1, AreaLeft, FirstTop, WL2, HB, Shown},
    {2, AreaLeft, below(1), WL2, Rest, Shown},
    {3, XR2, FirstTop, WR2, Rest, Shown},
    // 9 THREE_FIELDS_BIG_TOP
    {1, AreaLeft, AreaTop, AreaWidth, HA, Hidden},
    {2, AreaLeft, below(1), WL2, Rest, Shown},
    {3, XR2, below(1), WR2, Rest, Shown},
    // 10 THREE_FIELDS_BIG_BOTTOM
    {1, AreaLeft, FirstTop, WL2, HB, Shown},
    {2, XR2, FirstTop, WR2, HB, Shown},
    {3, AreaLeft, below(1), AreaWidth, Rest, Shown},
    // 11 FOUR_FIELDS_SQUARES
    {1, AreaLeft, FirstTop, WL2, HB, Shown},
    {2, XR2, FirstTop, WR2, HB, Shown},
    {3, AreaLeft, below(1), WL2, Rest, Shown},
    {4, XR2, below(1), WR2, Rest, Shown},
    // 12 FOUR_FIELDS_BIG_RIGHT
    {1, AreaLeft, FirstTop, WL2, HD, Shown},
    {2, XR2, FirstTop, WR2, Rest, Shown},
    {3, AreaLeft, below(1), WL2, HD, Shown},
    {4, AreaLeft, below(3), WL2, Rest, Shown},
    // 13 FOUR_FIELDS_BIG_LEFT
    {1, AreaLeft, FirstTop, WL2, Rest, Shown},
    {2, XR2s, FirstTop, WR2s, HD, Shown},
    {3, XR2s, below(2), WR2s, HD, Shown},
    {4, XR2s, below(3), WR2s, Rest, Shown},
    // 14 FOUR_FIELDS_THREE_TOP
    {1, AreaLeft, FirstTop, WL3, HB, Shown},
    {3, XR3, FirstTop, WR3, HB, Shown},
    {2, XM3, FirstTop, WM3, HB, Shown},
    {4, AreaLeft, below(1), AreaWidth, Rest, Shown},
    // 15 FOUR_FIELDS_ONE_BIG_TOP
    {1, AreaLeft, AreaTop, AreaWidth, HA, Hidden},
    {2, AreaLeft, below(1), WL3, Rest, Shown},
    {4, XR3, below(1), WR3, Rest, Shown},
    {3, XM3, below(1), WM3, Rest, Shown},
    // 16 FIVE_FIELDS_THREE_TOP
    {1, AreaLeft, FirstTop, WL3, HB, Shown},
    {3, XR3, FirstTop, WR3, HB, Shown},
    {2, XM3, FirstTop, WM3, HB, Shown},
    {4, AreaLeft, below(1), WL2, Rest, Shown},
    {5, XR2, below(1), WR2, Rest, Shown},
    // 17 FIVE_FIELDS_TWO_TOP
    {1, AreaLeft, FirstTop, WL2, HB, Shown},
    {2, XR2, FirstTop, WR2, HB, Shown},
    {3, AreaLeft, below(1), WL3, Rest, Shown},
    {5, XR3, below(1), WR3, Rest, Shown},
    {4, XM3, below(1), WM3, Rest, Shown},
    // 18 FIVE_FIELDS_SQUARES_BIG_RIGHT
    {1, AreaLeft, FirstTop, WL3, HB, Shown},
    {5, XR3, FirstTop, WR3, Rest, Shown},
    {2, XM3, FirstTop, WM3, HB, Shown},
    {3, AreaLeft, below(1), WL3, Rest, Shown},
    {4, XM3, below(1), WL3, Rest, Shown},
    // 19 FIVE_FIELDS_TWO_BIG_LEFT
    {1, AreaLeft, FirstTop, WL2, HB, Shown},
    {2, XR2s, FirstTop, WR2s, HD, Shown},
    {3, XR2s, below(2), WR2s, HD, Shown},
    {4, AreaLeft, below(1), WL2, Rest, Shown},
    {5, XR2s, below(3), WR2s, Rest, Shown},
    // 20 FIVE_FIELDS_TWO_LEFT_TOP_BIG
    {1, AreaLeft, FirstTop, WL2, HE, Shown},
    {2, XR2s, FirstTop, WR2s, HD, Shown},
    {3, XR2s, below(2), WR2s, HD, Shown},
    {4, AreaLeft, below(1), WL2, Rest, Shown},
    {5, XR2s, below(1), WR2s, Rest, Shown},
    // 21 FIVE_FIELDS_TWO_RIGHT_BOTTOM_BIG
    {1, AreaLeft, FirstTop, WL2, HD, Shown},
    {2, XR2, FirstTop, WR2, HD, Shown},
    {3, AreaLeft, below(1), WL2, HD, Shown},
    {4, AreaLeft, below(3), WL2, Rest, Shown},
    {5, XR2, below(1), WR2, Rest, Shown},
    // 22 FIVE_FIELDS_BIG_LEFT
    {1, AreaLeft, FirstTop, WL2, Rest, Shown},
    {2, XR2, FirstTop, WR2, HQ, Shown},
    {3, XR2, below(2), WR2, HQ, Shown},
    {4, XR2, below(3), WR2, HQ, Shown},
    {5, XR2, below(4), WR2, Rest, Shown},
    // 23 SIX_FIELDS_TWO_COLUMNS
    {1, AreaLeft, FirstTop, WL2, HD, Shown},
    {2, XR2, FirstTop, WR2, HD, Shown},
    {3, AreaLeft, below(1), WL2, HD, Shown},
    {4, XR2, below(1), WR2, HD, Shown},
    {5, AreaLeft, below(3), WL2, Rest, Shown},
    {6, XR2, below(3), WR2, Rest, Shown},
    // 24 SEVEN_FIELDS_WEEK
    {1, AreaLeft, FirstTop, WL3, HB, Shown},
    {3, XR3, FirstTop, WR3, HB, Shown},
    {2, XM3, FirstTop, WM3, HB, Shown},
    {4, AreaLeft, below(1), WL3, Rest, Shown},
    {5, XM3, below(1), WM3, Rest, Shown},
    {6, XR3, below(1), WR3, HQ, Shown},
    {7, XR3, below(6), WR3, Rest, Shown},
    // 25 NINE_FIELDS_THREE_COLUMNS
    {1, AreaLeft, FirstTop, WL3, HD, Shown},
    {3, XR3, FirstTop, WR3, HD, Shown},
    {2, XM3, FirstTop, WM3, HD, Shown},
    {4, AreaLeft, below(1), WL3, HD, Shown},
    {5, XM3, below(1), WM3, HD, Shown},
    {6, XR3, below(1), WR3, HD, Shown},
    {7, AreaLeft, below(4), WL3, Rest, Shown},
    {8, XM3, below(4), WM3, Rest, Shown},
    {9, XR3, below(4), WR3, Rest, Shown},
};

// Rows of design d are Rows[RowStart[d - 2] .. RowStart[d - 1]); the number
// of rows of a design is its number of fields.
constexpr std::array<int, LastPageDesign> rowStarts()
{
    // starts[d - 2] is the total field count of the designs before d. Design 2 starts at 0, design
    // 3 at 1 (ONE_FIELD has one row), design 4 at 3 and design 5 at 5.
    std::array<int, LastPageDesign> starts{};
    int at = 0;
    for (int d = ONE_FIELD; d <= LastPageDesign; ++d) {
        starts[size_t(d - ONE_FIELD)] = at;
        at += Catalogue[d].fields;
    }
    // The loop fills indices 0..23 only. Index 24 becomes the end of design 25, so RowStart[d - 1]
    // is always a valid end index, even for the last design.
    starts[LastPageDesign - 1] = at;
    return starts;
}
constexpr std::array<int, LastPageDesign> RowStart = rowStarts();
// The total of all fixed designs' field counts must equal the table size, so adding a row or
// changing a count without the other fails to compile.
static_assert(RowStart[LastPageDesign - 1] == int(std::size(Rows)), "one row per field of every fixed design");

// For each fixed design it checks three things: every row's field lies in 1..count, every below(k)
// names a field already placed by an earlier row, and the set of placed fields is exactly
// 1..count. With count rows, that last check also rules out duplicates.
constexpr bool rowsMatchCatalogue()
{
    for (int d = ONE_FIELD; d <= LastPageDesign; ++d) {
        const int begin = RowStart[size_t(d - ONE_FIELD)];
        const int end = RowStart[size_t(d - ONE_FIELD + 1)];
        unsigned seen = 0;
        for (int i = begin; i < end; ++i) {
            const TRow &r = Rows[i];
            if (r.field < 1 || r.field > end - begin)
                return false;
            // seen gets a field's bit only after its own row is checked, so a row can never stack
            // under itself.
            if (r.top != AreaTop && r.top != FirstTop && !(seen & (1u << r.top)))
                return false; // below(k) before field k was placed
            seen |= 1u << r.field;
        }
        // Bits 1..count must be set and bit 0 clear. For a three-field design that is (1 << 4) - 2
        // = 0b1110.
        if (seen != ((1u << (end - begin + 1)) - 2))
            return false;
    }
    return true;
}
static_assert(rowsMatchCatalogue(), "every fixed design places each of its fields exactly once");

} // namespace

// 0 is tested before the range check, so it gets its own message. Only 1..25 index the catalogue.
QString getPageDesignName(int design)
{
    if (design == DESIGN_UNDEFINED)
        return QStringLiteral("Error! DESIGN_UNDEFINED");
    if (design < FREEFORM || design > LastPageDesign)
        return QStringLiteral("Error Design!");
    return QString::fromUtf16(Catalogue[design].name);
}

// The search starts at FREEFORM, so entry 0 is never matched, and any name without an exact match
// yields DESIGN_UNDEFINED.
int getPageDesignByName(QStringView name)
{
    for (int d = FREEFORM; d <= LastPageDesign; ++d) {
        if (name == QStringView(Catalogue[d].name))
            return d;
    }
    return DESIGN_UNDEFINED;
}

// FREEFORM gives MaxFieldCount. Numbers 0 and anything out of range give 0.
int getNumberOfFields(int design)
{
    if (design < FREEFORM || design > LastPageDesign)
        return 0;
    return Catalogue[design].fields;
}

QRect descriptionLineRect(const QRect &textField, const TPageGrid &grid)
{
    // The line sits descLineOffset above the field's top and shares its left and width.
    return QRect(textField.left(), textField.top() - grid.descLineOffset(), textField.width(),
                 grid.descLineHeight());
}

bool shouldCopyDescriptionToTitle(QStringView description, bool titleVisible, QStringView title)
{
    // Whitespace-only text counts as blank for both the description and the title.
    return !description.trimmed().isEmpty() && titleVisible && title.trimmed().isEmpty();
}

// The design, title rect, row count and hide start are reset first, so each kind of result starts
// clean and a TitleOnly result carries no rows.
void planPageDesign(const TPageGrid &grid, int design, const TPageLayout &layout, TPagePlacement &out)
{
    out.design = design;
    // The title rect is set for every design, including unknown ones.
    out.titleRect = QRect(grid.areaLeft(), grid.titleTop(), grid.areaWidth(), grid.titleHeight());
    out.rowCount = 0;
    out.hideFrom = 0;

    // FREEFORM emits one row per field 1..MaxFieldCount, in field order. Invisible slots get null
    // rects, and hideFrom stays 0 because every field is already covered by a row.
    if (design == FREEFORM) {
        out.kind = TPlacementKind::Freeform;
        const int w = grid.containerWidth();
        const int h = grid.containerHeight();
        for (int n = 1; n <= MaxFieldCount; ++n) {
            const TFieldLayout &slot = layout.field(n);
            TFieldPlacement &p = out.rows[size_t(n - 1)];
            p.field = n;
            p.fieldVisible = slot.FieldVisible;
            // A description line is only shown when its field is visible too.
            p.showDescription = slot.FieldVisible && slot.DescriptionVisible;
            p.copyDescriptionToTitle = false;
            // FREEFORM positions are not snapped.
            p.fieldRect = slot.FieldVisible ? Coordinates::relativeToPixelRect(slot, w, h, true) : QRect();
            p.descriptionRect = p.showDescription ? descriptionLineRect(p.fieldRect, grid) : QRect();
        }
        out.rowCount = MaxFieldCount;
        return;
    }

    // Design 0 or any number above 25 produces zero rows, so the caller only places the title
    // line.
    if (!isFixedDesign(design)) {
        out.kind = TPlacementKind::TitleOnly;
        return;
    }

    out.kind = TPlacementKind::Fixed;
    const TPageGrid::TDesignValues &v = grid.designValues();
    // These arrays are indexed by the X, W and H enumerators, in enumerator order.
    const int lefts[] = {grid.areaLeft(), v.xR2, v.xR2s, v.xM3, v.xR3};
    const int widths[] = {grid.areaWidth(), v.wL2, v.wR2, v.wR2s, v.wL3, v.wM3, v.wR3};
    const int heights[] = {grid.areaHeight(), v.hA, v.hB, v.hC, v.hD, v.hE, v.hQ, 0};
    // The vertical step from a field's bottom to the next field's top. For a 400 px high
    // container, gridY is 2 and descLineHeight is 18, so the gap is 18 + 12 = 30.
    const TRational belowGap = grid.descLineHeight() + 6 * grid.gridY();

    // Bounds assigned so far, by field number, for below(k).
    std::array<QRect, 10> placed{};
    // The design is 2..25 here, so both RowStart indices are in range.
    const int begin = RowStart[size_t(design - ONE_FIELD)];
    const int end = RowStart[size_t(design - ONE_FIELD + 1)];
    for (int i = begin; i < end; ++i) {
        const TRow &row = Rows[i];
        int top;
        if (row.top == AreaTop)
            top = grid.areaTop();
        else if (row.top == FirstTop)
            top = v.firstTop;
        else {
            // The static_assert guarantees field k was placed by an earlier row of this same
            // design.
            const QRect &k = placed[row.top];
            top = grid.snapY(k.top() + k.height() + belowGap);
        }
        // A Rest row ends exactly at the area bottom, whatever its top came out as.
        const int height = row.height == Rest ? grid.areaBottom() - top : heights[row.height];
        const QRect r(lefts[row.left], top, widths[row.width], height);
        placed[row.field] = r;

        // Rows are emitted in table order, not field order. THREE_FIELDS_VERTICAL, for example,
        // emits fields 1, 3, 2.
        TFieldPlacement &p = out.rows[size_t(out.rowCount++)];
        p.field = row.field;
        p.fieldVisible = true;
        p.showDescription = row.description;
        // Top fields without a description line ask the caller to move their description into the
        // title line instead.
        p.copyDescriptionToTitle = !row.description;
        p.fieldRect = r;
        p.descriptionRect = row.description ? descriptionLineRect(r, grid) : QRect();
    }
    // Hides every field past this design's own. FOUR_FIELDS_SQUARES gives 5, so fields 5 and up
    // are hidden.
    out.hideFrom = getNumberOfFields(design) + 1;
}

} // namespace PageDesigns
