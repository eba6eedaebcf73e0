// Fuzzes the category reader: any bytes either read or are refused, and what the writer makes
// of a category that was read reads back with the same pages.
#include "storage/CategoryFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 512 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const storage::CategoryLoadResult first = storage::readCategoryBytes(bytes);
    if (first.state != storage::RESULT_LOADSAVEOKAY)
        return 0;
    const QByteArray written = storage::serializeCategory(first.category);
    const storage::CategoryLoadResult again = storage::readCategoryBytes(written);
    if (again.state != storage::RESULT_LOADSAVEOKAY) {
        std::fprintf(stderr, "the written category does not read back (state %d)\n%s\n", int(again.state),
                     written.constData());
        std::abort();
    }
    if (!storage::isCategoryEmpty(first.category) && again.category.pages.size() != first.category.pages.size()) {
        std::fprintf(stderr, "the written category has other pages\n%s\n", written.constData());
        std::abort();
    }
    return 0;
}
