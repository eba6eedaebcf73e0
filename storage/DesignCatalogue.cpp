#include "storage/DesignCatalogue.h"

namespace storage::designs {
namespace {

struct Entry {
    const char16_t *name;
    int fields;
};

constexpr Entry kDesigns[Last + 1] = {
    {u"DESIGN_UNDEFINED", 0},
    {u"FREEFORM", 64},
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

} // namespace

QString name(int design)
{
    if (design == Undefined)
        return QStringLiteral("Error! DESIGN_UNDEFINED");
    if (design < 0 || design > Last)
        return QStringLiteral("Error Design!");
    return QString::fromUtf16(kDesigns[design].name);
}

int byName(QStringView text)
{
    for (int d = 1; d <= Last; ++d)
        if (text == QStringView(kDesigns[d].name))
            return d;
    return Undefined;
}

int fieldCount(int design)
{
    return (design < 0 || design > Last) ? 0 : kDesigns[design].fields;
}

} // namespace storage::designs
