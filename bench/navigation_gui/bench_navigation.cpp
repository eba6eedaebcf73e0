// Search and category switches in the real main window (offscreen) on the "big" (50 pages x
// 9 fields) and "huge" (50 x 64) generated categories: a search for an absent word from Enter
// to the beep, a search whose only hit lies on page 50 (big), and a switch between two
// categories of the same size through the history (save of the unchanged one, load, first
// page shown).
#include "app/Application.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "navigation/HistoryBox.h"
#include "navigation/NavigationCommands.h"
#include "storage/CategorySession.h"
#include "bench/support/BenchWindow.h"
#include "navigation/CategorySearch.h"
#include "platform/TabSet.h"
#include "storage/CategoryFormat.h"
#include "tests/support/GeneratedCategory.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir *g_dir = nullptr;

// A generated category with `fields` fields per page; with wordOnLastPage, the last field of
// page 50 holds "zebra".
QString generatedCategory(int fields, bool wordOnLastPage)
{
    const QString path = g_dir->filePath(QStringLiteral("generated-%1%2.qlw").arg(fields).arg(wordOnLastPage ? QStringLiteral("-zebra") : QString()));
    if (!QFile::exists(path)) {
        storage::Category c = generated::makeCategory(fields);
        if (wordOnLastPage) {
            QByteArray &rtf = c.pages[49].fields[fields - 1].content;
            rtf.insert(rtf.lastIndexOf("step\\par"), "zebra ");
        }
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(storage::serializeCategory(c));
    }
    return path;
}

std::unique_ptr<MainWindow> openWindow(const QString &path)
{
    auto form = benchwindow::showWindowOn(path);
    form->part<CategorySession>().loadCategory();
    form->part<HistoryBox>().addActualCategoryToHistory(form->part<PageStack>().currentPage());
    QCoreApplication::processEvents();
    return form;
}

// Args: fields per page (9 big, 64 huge); 0: the plain text of pages kept as data is not
// cached yet (the first search after a load), 1: it is (a later search).
void BM_SearchAbsentWord(benchmark::State &state)
{
    auto form = openWindow(generatedCategory(int(state.range(0)), false));
    const bool warm = state.range(1) == 1;
    testsupport::control<QLineEdit>(*form, "edtSearchBox")->setText(QStringLiteral("absentword"));
    if (warm)
        form->part<CategorySearch>().startSearch();
    for (auto _ : state) {
        state.PauseTiming();
        if (!warm)
            form->part<CategorySearch>().textCache().clear();
        testsupport::control<QLineEdit>(*form, "edtSearchBox")->clear();
        testsupport::control<QLineEdit>(*form, "edtSearchBox")->setText(QStringLiteral("absentword"));
        state.ResumeTiming();
        form->part<CategorySearch>().startSearch(); // Enter
        QCoreApplication::processEvents();
        if (form->part<CategorySearch>().state() != SearchState::Idle)
        {
            state.SkipWithError("the search did not end");
            break;
        }
    }
}

void BM_SearchHitOnPage50(benchmark::State &state)
{
    auto form = openWindow(generatedCategory(9, true));
    for (auto _ : state) {
        state.PauseTiming();
        form->part<CategorySession>().loadCategory(); // page 50 is kept as data again, the cache is cold
        form->part<CategorySearch>().textCache().clear();
        testsupport::control<QLineEdit>(*form, "edtSearchBox")->clear(); // a new search, not the continuation of the last one
        testsupport::control<QLineEdit>(*form, "edtSearchBox")->setText(QStringLiteral("zebra"));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        form->part<CategorySearch>().startSearch();
        QCoreApplication::processEvents(); // the hit is painted
        if (form->part<CategorySearch>().state() != SearchState::Found || form->part<PageStack>().tabs()->tabIndex() != 49)
        {
            state.SkipWithError(("no hit on page 50: state " + std::to_string(int(form->part<CategorySearch>().state())) + " tab " + std::to_string(form->part<PageStack>().tabs()->tabIndex())).c_str());
            break;
        }
    }
}

// Arg: fields per page of both categories (9 big, 64 huge).
void BM_SwitchBetweenBigCategoriesThroughHistory(benchmark::State &state)
{
    const QString a = generatedCategory(int(state.range(0)), false);
    const QString b = generatedCategory(int(state.range(0)), true);
    auto form = openWindow(a);
    form->openCategoryFile(b);
    for (auto _ : state) {
        // The other entry of the two: row 1 is the older one, row 0 the newer.
        const int row = form->part<HistoryBox>().history().historyPosition() == 1 ? 1 : 0;
        testsupport::control<QComboBox>(*form, "ComboBoxBrowserHistory")->setCurrentIndex(row);
        form->part<NavigationCommands>().loadSelectedHistoryEntry();
        QCoreApplication::processEvents(); // the first page is painted
    }
}

} // namespace

BENCHMARK(BM_SearchAbsentWord)->ArgsProduct({{9, 64}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchHitOnPage50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchBetweenBigCategoriesThroughHistory)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond);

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
