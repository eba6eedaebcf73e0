// Freeform editing on a real main window with a FREEFORM page of 64 fields (8 x 8 with
// description lines): entering the mode, one drag step of a handle, and OK with the fields
// numbered against the reading order (the most renaming).
#include "app/Application.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "layout/FullPageView.h"
#include "freeform/FreeformHandle.h"
#include "freeform/FreeformSession.h"
#include "layout/PageDesigns.h"
#include "platform/RichEdit.h"
#include "tests/support/ScriptedDialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

std::unique_ptr<MainWindow> g_window;

MainWindow &window64()
{
    if (g_window)
        return *g_window;
    g_window = std::make_unique<MainWindow>();
    MainWindow &f = *g_window;
    f.resize(1280, 800);
    f.show();
    QCoreApplication::processEvents();
    f.part<PageStack>().resetPages();
    WindowTestPeer(f).setStarting(true); // the window's own resize handling stays out of the measurement
    WindowTestPeer(f).layoutWindow();
    return f;
}

// Lays page 1 out as 64 fields; `reversed` numbers them against the reading order.
void layOut64(MainWindow &f, bool reversed)
{
    TPageLayout &layout = f.part<PageStack>().pageLayouts()[0];
    for (int n = 1; n <= 64; ++n) {
        const int k = reversed ? 64 - n : n - 1;
        layout.field(n) = {true, true, 100 + (k % 8) * 1230, 700 + (k / 8) * 1150, 1100, 700};
        f.part<PageStack>().getTextField(1, n);
        f.part<PageStack>().getDescriptionLine(1, n);
    }
    f.part<PageStack>().makePageDesign(1, PageDesigns::FREEFORM);
}

void BM_EnterFreeformMode64(benchmark::State &state)
{
    MainWindow &f = window64();
    layOut64(f, false);
    for (auto _ : state) {
        f.part<FreeformSession>().enter();
        state.PauseTiming();
        f.part<FreeformSession>().cancel();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EnterFreeformMode64)->Unit(benchmark::kMillisecond);

void BM_DragStep64(benchmark::State &state)
{
    MainWindow &f = window64();
    layOut64(f, false);
    f.part<FreeformSession>().enter();
    FreeformSession &s = f.part<FreeformSession>();
    FreeformHandle *h = s.handle(28);
    const QPoint inside(h->width() / 2, h->height() / 2);
    QPoint global = h->mapToGlobal(inside);
    s.mouseDown(h, Qt::LeftButton, inside, global);
    int step = 0;
    for (auto _ : state) {
        const int d = (step++ & 1) ? 3 : -3;
        global += QPoint(d, d);
        s.mouseMove(h, h->mapFromGlobal(global), global);
    }
    s.mouseUp(h, Qt::LeftButton, h->mapFromGlobal(global), global);
    f.part<FreeformSession>().cancel();
}
BENCHMARK(BM_DragStep64)->Unit(benchmark::kMicrosecond);

void BM_OkWithNormalisation64(benchmark::State &state)
{
    MainWindow &f = window64();
    for (auto _ : state) {
        state.PauseTiming();
        layOut64(f, true);
        f.part<FreeformSession>().enter();
        state.ResumeTiming();
        f.part<FreeformSession>().commit();
    }
}
BENCHMARK(BM_OkWithNormalisation64)->Unit(benchmark::kMillisecond);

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
    g_window.reset();
    return 0;
}
