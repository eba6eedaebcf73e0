// Fuzzes the readers of page and category texts taken from the clipboard: any text is either
// read or refused. A page that is read, copied again, reads back as the same page; a category
// text that is read gives a file the category loader reads.
#include "editing/clipboard/PageClipboardText.h"
#include "storage/CategoryFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void checkPage(const QString &text)
{
    const clipboardtext::PastedPage first = clipboardtext::readPageText(text);
    if (first.status != clipboardtext::PastedPage::Ok)
        return;
    if (!clipboardtext::holdsLine(text, clipboardtext::kPageMarker)) {
        std::fprintf(stderr, "a page was read from a text without the page marker\n");
        std::abort();
    }
    storage::CategoryPage page = first.page;
    page.caption = first.caption;
    const QString again = clipboardtext::pageText(page, 1);
    const clipboardtext::PastedPage second = clipboardtext::readPageText(again);
    if (second.status != clipboardtext::PastedPage::Ok) {
        std::fprintf(stderr, "the copied page does not read back (status %d)\n%s\n", int(second.status),
                     again.toUtf8().constData());
        std::abort();
    }
    // Empty fields beyond the design are not written; every filled field must come back.
    const auto filled = [](const storage::CategoryPage &p) {
        return std::count_if(p.fields.begin(), p.fields.end(), [](const storage::CategoryField &f) { return !f.isEmpty; });
    };
    if (filled(second.page) != filled(first.page) || second.page.design != first.page.design) {
        std::fprintf(stderr, "the copied page reads back with other fields\n%s\n", again.toUtf8().constData());
        std::abort();
    }
}

void checkCategory(const QString &text)
{
    const clipboardtext::PastedCategory pasted = clipboardtext::readCategoryText(text);
    if (pasted.status != clipboardtext::PastedCategory::Ok)
        return;
    const storage::CategoryLoadResult r = storage::readCategoryBytes(pasted.fileBytes);
    if (r.state != storage::RESULT_LOADSAVEOKAY || r.category.pages.empty()) {
        std::fprintf(stderr, "a pasted category gives a file that does not load (state %d)\n", int(r.state));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 512 * 1024)
        return 0;
    // The clipboard hands over text; the bytes are taken as UTF-8 the way a paste would see them.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    checkPage(text);
    checkCategory(text);
    return 0;
}
