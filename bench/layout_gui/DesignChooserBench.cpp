// Opening the page design chooser until all 24 design pictures are on screen: the first time
// (every picture drawn from the design geometry) and again (pictures kept).
#include "app/Application.h"
#include "app/MainWindow.h"
#include "layout/DesignChooser.h"
#include "layout/PageDesigns.h"
#include "tests/support/ScriptedDialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

MainWindow &window()
{
    static MainWindow *w = [] {
        auto *f = new MainWindow;
        f->resize(1000, 700);
        f->show();
        QCoreApplication::processEvents();
        return f;
    }();
    return *w;
}

void openAndPaint(bool cold)
{
    if (cold)
        DesignChooser::clearPictureCache();
    DesignChooser d(PageDesigns::FOUR_FIELDS_SQUARES, QStringLiteral("Arial"), false, &window());
    d.show();
    // Until the window is on the screen and painted with all its buttons.
    QCoreApplication::processEvents();
    d.repaint();
    benchmark::DoNotOptimize(d.buttonOf(PageDesigns::NINE_FIELDS_THREE_COLUMNS));
    d.hide();
}

void BM_OpenDesignChooser_FirstTime(benchmark::State &state)
{
    window();
    for (auto _ : state)
        openAndPaint(true);
    // Every button painted its picture (the current design's is highlighted).
    state.counters["pictures"] = DesignChooser::cachedPictureCount();
}

void BM_OpenDesignChooser_Again(benchmark::State &state)
{
    window();
    openAndPaint(true);
    for (auto _ : state)
        openAndPaint(false);
}

BENCHMARK(BM_OpenDesignChooser_FirstTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDesignChooser_Again)->Unit(benchmark::kMillisecond);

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
