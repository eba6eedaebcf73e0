// Search and category switches in the real main window (offscreen) on the "big" generated
// category (50 pages x 9 fields): a search for an absent word from Enter to the beep, a
// search whose only hit lies on page 50, and a switch between two big categories through
// the history (save of the unchanged one, load, first page shown).
#include "app/MainWindow.h"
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

QString bigCategory(const QString &name, bool wordOnLastPage)
{
    const QString path = g_dir->filePath(name);
    if (!QFile::exists(path)) {
        storage::Category c = generated::makeCategory(9);
        if (wordOnLastPage) {
            QByteArray &rtf = c.pages[49].fields[8].content;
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
    form->LoadCategory();
    form->addActualCategoryToHistory();
    QCoreApplication::processEvents();
    return form;
}

// Arg 0: the plain text of pages kept as data is not cached yet (the first search after a
// load); arg 1: it is (a later search).
void BM_SearchAbsentWord(benchmark::State &state)
{
    auto form = openWindow(bigCategory(QStringLiteral("big.qlw"), false));
    const bool warm = state.range(0) == 1;
    form->edtSearchBox->setText(QStringLiteral("absentword"));
    if (warm)
        form->StartSearchClick();
    for (auto _ : state) {
        state.PauseTiming();
        if (!warm)
            form->categorySearch().textCache().clear();
        form->edtSearchBox->clear();
        form->edtSearchBox->setText(QStringLiteral("absentword"));
        state.ResumeTiming();
        form->StartSearchClick(); // Enter
        QCoreApplication::processEvents();
        if (form->searchState != CategorySearch::Idle)
        {
            state.SkipWithError("the search did not end");
            break;
        }
    }
}

void BM_SearchHitOnPage50(benchmark::State &state)
{
    auto form = openWindow(bigCategory(QStringLiteral("big-zebra.qlw"), true));
    for (auto _ : state) {
        state.PauseTiming();
        form->LoadCategory(); // page 50 is kept as data again, the cache is cold
        form->categorySearch().textCache().clear();
        form->edtSearchBox->clear(); // a new search, not the continuation of the last one
        form->edtSearchBox->setText(QStringLiteral("zebra"));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        form->StartSearchClick();
        QCoreApplication::processEvents(); // the hit is painted
        if (form->searchState != CategorySearch::Found || form->AdvTabSet->tabIndex() != 49)
        {
            state.SkipWithError(("no hit on page 50: state " + std::to_string(form->searchState) + " tab " + std::to_string(form->AdvTabSet->tabIndex())).c_str());
            break;
        }
    }
}

void BM_SwitchBetweenBigCategoriesThroughHistory(benchmark::State &state)
{
    const QString a = bigCategory(QStringLiteral("big.qlw"), false);
    const QString b = bigCategory(QStringLiteral("big-zebra.qlw"), true);
    auto form = openWindow(a);
    form->openCategoryFile(b);
    for (auto _ : state) {
        // The other entry of the two: row 1 is the older one, row 0 the newer.
        const int row = form->browserHistory().historyPosition() == 1 ? 1 : 0;
        form->ComboBoxBrowserHistory->setCurrentIndex(row);
        form->ComboBoxBrowserHistoryLoadSelected();
        QCoreApplication::processEvents(); // the first page is painted
    }
}

} // namespace

BENCHMARK(BM_SearchAbsentWord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchHitOnPage50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchBetweenBigCategoriesThroughHistory)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
