// Opening and saving categories in the real main window (offscreen): a full load with the
// first page on screen, a save after editing one page, and the full re-layout at the end of a
// window resize with the category loaded, for the "big" (50 x 9) and the "huge" (50 x 64)
// generated categories.
#include "app/Application.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "bench/support/BenchWindow.h"
#include "platform/RichEdit.h"
#include "storage/CategoryFormat.h"
#include "tests/support/GeneratedCategory.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir *g_dir = nullptr;

QString categoryFile(int fields)
{
    const QString path = g_dir->filePath(QStringLiteral("bench-%1.qlw").arg(fields));
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(storage::serializeCategory(generated::makeCategory(fields)));
    }
    return path;
}

std::unique_ptr<MainWindow> openWindow(const QString &path)
{
    return benchwindow::showWindowOn(path);
}

void BM_LoadIntoWindow(benchmark::State &state)
{
    const QString path = categoryFile(int(state.range(0)));
    auto form = openWindow(path);
    for (auto _ : state) {
        form->part<CategorySession>().loadCategory();
        QCoreApplication::processEvents(); // the first page is painted
    }
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}

void BM_SaveAfterEditingOnePage(benchmark::State &state)
{
    const QString path = categoryFile(int(state.range(0)));
    auto form = openWindow(path);
    form->part<CategorySession>().loadCategory();
    RichEdit *field = form->part<PageStack>().getTextField(1, 1);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTextCursor c(field->document());
        c.insertText(QString::number(++n));
        form->part<CategorySession>().setModified(true);
        state.ResumeTiming();
        form->part<CategorySession>().saveCategory();
    }
}

// The end of a border drag into the other of two sizes with the category loaded: every page
// is laid out again and the page on screen is painted with its text wrapped at the new width.
void BM_RelayoutAfterResize(benchmark::State &state)
{
    const QString path = categoryFile(int(state.range(0)));
    auto form = openWindow(path);
    form->part<CategorySession>().loadCategory();
    QCoreApplication::processEvents();
    const QSize sizes[2] = {QSize(1280, 800), QSize(1180, 740)};
    int which = 0;
    for (auto _ : state) {
        state.PauseTiming();
        which ^= 1;
        WindowTestPeer(*form).setStarting(true); // the window's own handling of the size change stays out
        form->resize(sizes[which]);
        QCoreApplication::processEvents();
        WindowTestPeer(*form).setStarting(false);
        state.ResumeTiming();
        WindowTestPeer(*form).windowResized(); // what the end of a drag does: window layout, then every page
        QCoreApplication::processEvents(); // the page on screen is painted
    }
}

} // namespace

BENCHMARK(BM_LoadIntoWindow)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterEditingOnePage)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutAfterResize)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilloryApplication app(argc, argv); // the program's own text settings
    QTemporaryDir dir;
    g_dir = &dir;
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
