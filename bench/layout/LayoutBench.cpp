// Pure layout computations behind applyAllPageDesigns and one window resize
// step; the widgets that receive the results are not part of this measure.
#include "layout/PageDesigns.h"
#include "layout/WindowScaling.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <array>

namespace {

constexpr int PageCount = MaxPageCount;

struct TCategory
{
    TPageLayouts layouts{};
    std::array<int, MaxPageCount> tabToPage{};
};

TCategory makeCategory(int design)
{
    TCategory c;
    // Tabs in reverse order, so the pass walks the map as after page moves.
    for (int t = 0; t < MaxPageCount; ++t)
        c.tabToPage[size_t(t)] = MaxPageCount - 1 - t;
    for (TPageLayout &page : c.layouts) {
        page.Design = quint8(design);
        for (int n = 1; n <= MaxFieldCount; ++n) {
            // An 8 x 8 arrangement of FREEFORM fields with description lines.
            const int col = (n - 1) % 8;
            const int row = (n - 1) / 8;
            page.field(n) = {true, true, 100 + col * 1230, 200 + row * 1220, 1100, 1000};
        }
    }
    return c;
}


} // namespace

// What applyAllPageDesigns computes: every page in tab order, its design from its record.
static void planAllPages(benchmark::State &state, int design)
{
    const TCategory category = makeCategory(design);
    const WindowScaling::TWindowScaling scaling = WindowScaling::computeScaling({1000, 1270, 960, 1080, 50});
    std::array<PageDesigns::TPagePlacement, MaxPageCount> placements{};
    for (auto _ : state) {
        for (int t = 0; t < PageCount; ++t) {
            const int p = category.tabToPage[size_t(t)] + 1;
            const TPageLayout &layout = category.layouts[size_t(p - 1)];
            PageDesigns::planPageDesign(scaling.grid, layout.Design, layout, placements[size_t(p - 1)]);
        }
        benchmark::DoNotOptimize(placements.data());
        benchmark::ClobberMemory();
    }
    state.counters["fields"] = double(PageCount * PageDesigns::getNumberOfFields(design));
}
BENCHMARK_CAPTURE(planAllPages, 50_pages_x_9_fields, int(PageDesigns::NINE_FIELDS_THREE_COLUMNS))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(planAllPages, 50_pages_x_64_freeform_fields, int(PageDesigns::FREEFORM))
    ->Unit(benchmark::kMicrosecond);

// One step of a border drag: the window's scaling and control rectangles, the
// font sizes, and the shown page only.
static void resizeStep(benchmark::State &state, int design)
{
    static const QString controls[] = {
        QStringLiteral("ntbNotebook"),        QStringLiteral("AdvTabSet"),
        QStringLiteral("newTabButton"),       QStringLiteral("deleteTabButton"),
        QStringLiteral("edtSearchBox"),       QStringLiteral("searchButton"),
        QStringLiteral("iconBarBackground"),  QStringLiteral("designButton"),
        QStringLiteral("homeButton"),         QStringLiteral("backButton"),
        QStringLiteral("forwardButton"),      QStringLiteral("ComboBoxBrowserHistory"),
        QStringLiteral("settingsButton"),
    };
    static const QString fonts[] = {
        QStringLiteral("TextField"), QStringLiteral("Title"),        QStringLiteral("Description"),
        QStringLiteral("AdvTabSet"), QStringLiteral("edtSearchBox"), QStringLiteral("sttFreeformLabel"),
    };
    const TCategory category = makeCategory(design);
    const TPageLayout &shown = category.layouts[0];
    PageDesigns::TPagePlacement placement;
    int height = 700;
    for (auto _ : state) {
        height = height == 900 ? 700 : height + 1; // every step a new size
        const WindowScaling::TWindowScaling s = WindowScaling::computeScaling({height, 1270, height - 40, 1080, 50});
        int sum = 0;
        for (const QString &name : controls)
            sum += WindowScaling::getControlRect(name, s).width();
        for (const QString &name : fonts)
            sum += WindowScaling::fontSizeFor(name, 0, s);
        PageDesigns::planPageDesign(s.grid, design, shown, placement);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(&placement);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(resizeStep, page_with_9_fields, int(PageDesigns::NINE_FIELDS_THREE_COLUMNS))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(resizeStep, page_with_64_freeform_fields, int(PageDesigns::FREEFORM))
    ->Unit(benchmark::kMicrosecond);
