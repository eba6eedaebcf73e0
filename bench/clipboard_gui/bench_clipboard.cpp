// Pages and categories through the clipboard in the real main window (offscreen): copying and
// pasting a FREEFORM page of 64 fields with 100 KB of RTF each, and pasting the "big"
// category (50 x 9) over the category on screen, safe save included.
//
// BM_PastePage times the paste until it returns with the page painted; the fields read the
// rest of their texts from the event loop afterwards. Its counters: filled_ms, the time after
// that until every field holds its whole text; settled_ms, until the event loop is idle again
// (the layout done too); longest_pass_ms and longest_pass_cpu_ms, the longest single pass of
// the event loop meanwhile (as time of the clock and of this thread); journal_snapshot_ms, the
// crash journal's snapshot of the pasted page on the window's thread.
#include "app/Application.h"
#include "app/MainWindow.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "bench/support/BenchWindow.h"
#include "editing/clipboard/PageClipboard.h"
#include "editing/rtf/RtfCodec.h"
#include "editing/clipboard/PageClipboardText.h"
#include "platform/TabSet.h"
#include "recovery/CrashJournal.h"
#include "storage/CategoryFiles.h"
#include "storage/CategoryFormat.h"
#include "storage/TextEncoding.h"
#include "tests/support/GeneratedCategory.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

QTemporaryDir *g_dir = nullptr;
ScriptedDialogs *g_dialogs = nullptr;

void writeFile(const QString &path, const QByteArray &bytes)
{
    storage::clearWriteProtection(path);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// One FREEFORM page of 64 fields holding about 100 KB of formatted RTF each.
storage::Category heavyPage()
{
    storage::Category c = generated::makeCategory(64);
    c.pages.resize(1);
    for (storage::CategoryField &f : c.pages[0].fields) {
        const QByteArray one = generated::fieldRtf(7);
        const QByteArray body = one.mid(one.indexOf("\\viewkind4"));
        QByteArray rtf = one.left(one.indexOf("\\viewkind4"));
        while (rtf.size() < 100 * 1024)
            rtf += body.left(body.size() - 3); // without the closing brace
        rtf += "}\r\n";
        f.content = rtf;
    }
    return c;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::unique_ptr<MainWindow> openWindow(const QString &path)
{
    auto form = benchwindow::showWindowOn(path);
    form->part<CategorySession>().loadCategory();
    return form;
}

void BM_CopyPage(benchmark::State &state)
{
    const QString path = g_dir->filePath(QStringLiteral("heavy.qlw"));
    writeFile(path, storage::serializeCategory(heavyPage()));
    auto form = openWindow(path);
    for (auto _ : state)
        form->part<PageClipboard>().copyPageToClipboard();
    state.counters["text_MB"] = double(QApplication::clipboard()->text().size()) / 1e6;
}

void BM_PastePage(benchmark::State &state)
{
    const QString source = g_dir->filePath(QStringLiteral("heavy.qlw"));
    writeFile(source, storage::serializeCategory(heavyPage()));
    {
        auto from = openWindow(source);
        from->part<PageClipboard>().copyPageToClipboard();
    }
    const QString path = g_dir->filePath(QStringLiteral("target.qlw"));
    writeFile(path, storage::emptyCategoryFileBytes());
    auto form = openWindow(path);
    double longestPass = 0, longestPassCpu = 0;
    double filled = 0, settled = 0, journal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form->part<CategorySession>().setModified(false);
        writeFile(path, storage::emptyCategoryFileBytes());
        form->part<CategorySession>().loadCategory();
        state.ResumeTiming();
        form->part<PageClipboard>().pastePage();
        QCoreApplication::processEvents(); // the page is painted
        state.PauseTiming();
        // The crash journal's snapshot of the pasted page, as its timer takes it (the writing
        // itself happens on the journal's thread).
        QElapsedTimer snapshot;
        snapshot.start();
        form->part<CrashJournal>().writeNow();
        journal = std::max(journal, snapshot.nsecsElapsed() / 1e6);
        form->part<CrashJournal>().waitForWriter();
        // The fields read and lay out the rest of their text from the event loop afterwards:
        // the longest single pass of the loop is how long a keystroke may wait meanwhile (also
        // as time of this thread, which other programs on the machine do not stretch).
        QElapsedTimer total;
        total.start();
        QElapsedTimer quiet;
        quiet.start();
        bool reading = true;
        while (quiet.elapsed() < 200) {
            QElapsedTimer pass;
            pass.start();
            const double cpu = threadCpuMs();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const double ms = pass.nsecsElapsed() / 1e6;
            longestPass = std::max(longestPass, ms);
            longestPassCpu = std::max(longestPassCpu, threadCpuMs() - cpu);
            if (reading && rtf::readsInProgress() == 0) {
                reading = false;
                filled = std::max(filled, double(total.elapsed()));
            }
            if (ms > 1)
                quiet.restart();
            QThread::msleep(1);
        }
        settled = std::max(settled, double(total.elapsed() - 200));
        state.ResumeTiming();
    }
    // Time after the paste returned until every field holds its whole text, and until the
    // event loop is idle again (the rest laid out too).
    state.counters["filled_ms"] = filled;
    state.counters["settled_ms"] = settled;
    state.counters["longest_pass_ms"] = longestPass;
    state.counters["longest_pass_cpu_ms"] = longestPassCpu;
    state.counters["journal_snapshot_ms"] = journal;
    if (form->part<PageStack>().tabs()->caption(0) != QStringLiteral("Page 1"))
        state.SkipWithError("the page was not pasted");
}

// The reading part of a paste alone: the clipboard text of the page back into its model.
void BM_ReadPageText(benchmark::State &state)
{
    storage::CategoryPage page = heavyPage().pages[0];
    const QString text = clipboardtext::pageText(page, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(clipboardtext::readPageText(text));
}

void BM_PasteBigCategory(benchmark::State &state)
{
    const QByteArray big = storage::serializeCategory(generated::makeCategory(9));
    QApplication::clipboard()->setText(QStringLiteral("1\r\n<QuilloryCategoryCopyToClipboard>\r\n3\r\n4\r\n5\r\n6\r\n")
                                       + storage::decodeWindows1252(big));
    const QString path = g_dir->filePath(QStringLiteral("replaced.qlw"));
    const storage::Category mine = generated::makeCategory(9);
    writeFile(path, storage::serializeCategory(mine));
    auto form = openWindow(path);
    for (auto _ : state) {
        g_dialogs->yesNoAnswers = {true};
        form->part<PageClipboard>().pasteCategory();
        QCoreApplication::processEvents();
    }
    state.counters["file_MB"] = double(big.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_CopyPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PastePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPageText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteBigCategory)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilloryApplication app(argc, argv); // the program's own text settings
    QTemporaryDir dir;
    g_dir = &dir;
    g_dialogs = ScriptedDialogs::install();
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
