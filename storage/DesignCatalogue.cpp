/*
 * Forwards design names, name lookups and field counts to the page design catalogue without adding
 * anything.
 */
#include "storage/DesignCatalogue.h"

#include "layout/PageDesigns.h"

namespace storage::designs {

// Keeps these numbers equal to the layout's own, so that a change there stops the build.
static_assert(Freeform == PageDesigns::FREEFORM && FourFieldsSquares == PageDesigns::FOUR_FIELDS_SQUARES &&
              Last == PageDesigns::LastPageDesign);

QString name(int design)
{
    return PageDesigns::getPageDesignName(design);
}

int byName(QStringView text)
{
    return PageDesigns::getPageDesignByName(text);
}

int fieldCount(int design)
{
    return PageDesigns::getNumberOfFields(design);
}

} // namespace storage::designs
