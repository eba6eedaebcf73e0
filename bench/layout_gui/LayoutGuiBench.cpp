// The page layout on a real main window with every element created: one full pass over all
// pages after a size change, the same pass when nothing moved, and one step of a border drag
// (window layout, fonts of all elements and the page on screen).
#include "app/Application.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "layout/PageDesigns.h"
#include "platform/RichEdit.h"
#include "platform/TabSet.h"
#include "tests/support/ScriptedDialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>
#include <memory>

namespace {

const QSize kSizes[2] = {QSize(1280, 800), QSize(1180, 740)};

// A window with 50 pages in one design, built once per design.
MainWindow &windowWith(int design)
{
    static std::map<int, std::unique_ptr<MainWindow>> windows;
    std::unique_ptr<MainWindow> &w = windows[design];
    if (w)
        return *w;
    w = std::make_unique<MainWindow>();
    MainWindow &f = *w;
    f.resize(kSizes[0]);
    f.show();
    QCoreApplication::processEvents();
    f.part<PageStack>().resetPages();
    while (f.part<PageStack>().pageCount() < kMaxPages) {
        f.part<PageStack>().tabs()->setTabIndex(f.part<PageStack>().pageCount() - 1);
        f.part<PageStack>().insertPage();
    }
    for (int t = 0; t < kMaxPages; ++t) {
        const int page = f.part<PageStack>().tabToPage(t) + 1;
        TPageLayout &layout = f.part<PageStack>().pageLayouts()[size_t(page - 1)];
        const int fields = PageDesigns::getNumberOfFields(design);
        for (int n = 1; n <= fields; ++n) {
            // FREEFORM: an 8 x 8 arrangement of fields with description lines.
            const int col = (n - 1) % 8, row = (n - 1) / 8;
            layout.field(n) = {true, true, 100 + col * 1230, 200 + row * 1220, 1100, 1000};
            f.part<PageStack>().getTextField(page, n);
            f.part<PageStack>().getDescriptionLine(page, n);
        }
        f.part<PageStack>().makePageDesign(page, design);
    }
    f.part<PageStack>().tabs()->setTabIndex(0);
    // From here on the window's own resize handling stays out of the measurement.
    WindowTestPeer(f).setStarting(true);
    WindowTestPeer(f).layoutWindow();
    f.part<PageStack>().applyAllPageDesigns();
    return f;
}

void resizeTo(MainWindow &f, const QSize &size)
{
    f.resize(size);
    QCoreApplication::processEvents();
}

// One full pass right after the window changed its size: every element moves.
void BM_ApplyAllPageDesigns_AfterResize(benchmark::State &state)
{
    MainWindow &f = windowWith(int(state.range(0)));
    int which = 0;
    for (auto _ : state) {
        state.PauseTiming();
        which ^= 1;
        resizeTo(f, kSizes[which]);
        WindowTestPeer(f).layoutWindow();
        state.ResumeTiming();
        f.part<PageStack>().applyAllPageDesigns();
    }
    state.counters["fields"] = double(kMaxPages * PageDesigns::getNumberOfFields(int(state.range(0))));
}

// The same pass when the size did not change (e.g. at the end of a drag that ended where it was).
void BM_ApplyAllPageDesigns_Unchanged(benchmark::State &state)
{
    MainWindow &f = windowWith(int(state.range(0)));
    for (auto _ : state)
        f.part<PageStack>().applyAllPageDesigns();
}

// One step of a border drag: layout of the window with the fonts of all elements, then the
// page on screen. range(1) 0: a step of a few pixels, as while dragging; 1: a jump into the
// next size class, where every font size changes.
void BM_ResizeStep(benchmark::State &state)
{
    MainWindow &f = windowWith(int(state.range(0)));
    const QSize sizes[2] = {kSizes[0], state.range(1) ? kSizes[1] : kSizes[0] - QSize(6, 4)};
    int which = 0;
    for (auto _ : state) {
        state.PauseTiming();
        which ^= 1;
        resizeTo(f, sizes[which]);
        f.part<PageStack>().setSizing(true);
        state.ResumeTiming();
        WindowTestPeer(f).layoutWindow();
        const int page = f.part<PageStack>().currentPage();
        f.part<PageStack>().makePageDesign(page, f.part<PageStack>().getPageDesign(page));
    }
    f.part<PageStack>().setSizing(false);
    f.part<PageStack>().applyAllPageDesigns();
}

// The end of a border drag into the next size class: every page is laid out and the pages
// that waited take their font sizes.
void BM_EndOfDrag(benchmark::State &state)
{
    MainWindow &f = windowWith(int(state.range(0)));
    int which = 0;
    for (auto _ : state) {
        state.PauseTiming();
        which ^= 1;
        resizeTo(f, kSizes[which]);
        f.part<PageStack>().setSizing(true);
        WindowTestPeer(f).layoutWindow();
        f.part<PageStack>().setSizing(false);
        state.ResumeTiming();
        f.part<PageStack>().applyAllPageDesigns();
    }
}

// The font sizes and zoom of every element, when nothing changes (as after most steps).
void BM_FontPass(benchmark::State &state)
{
    MainWindow &f = windowWith(int(state.range(0)));
    for (auto _ : state)
        WindowTestPeer(f).applyFontSizes();
}

constexpr int kNine = PageDesigns::NINE_FIELDS_THREE_COLUMNS;
constexpr int kFreeform = PageDesigns::FREEFORM;

BENCHMARK(BM_ApplyAllPageDesigns_AfterResize)->Arg(kNine)->Arg(kFreeform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyAllPageDesigns_Unchanged)->Arg(kNine)->Arg(kFreeform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeStep)
    ->Args({kNine, 0})
    ->Args({kFreeform, 0})
    ->Args({kNine, 1})
    ->Args({kFreeform, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndOfDrag)->Arg(kNine)->Arg(kFreeform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontPass)->Arg(kNine)->Arg(kFreeform)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilloryApplication app(argc, argv); // the program's own text settings
    ScriptedDialogs::install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
