// The crash journal and autosave in the real main window (offscreen):
//   - the journal of one changed page of the "huge" category (50 x 64): the snapshot taken on
//     the user-interface thread, and the whole write until the journal is on disk;
//   - an autosave of the "big" category (50 x 9) with one page changed.
#include "app/Application.h"
#include "app/MainWindow.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "bench/support/BenchWindow.h"
#include "platform/RichEdit.h"
#include "recovery/Autosave.h"
#include "recovery/CrashJournal.h"
#include "storage/CategoryFormat.h"
#include "tests/recovery_gui/FakeClock.h"
#include "tests/support/GeneratedCategory.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir *g_dir = nullptr;
FakeClock *g_clock = nullptr;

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

std::unique_ptr<MainWindow> openWindow(int fields)
{
    auto form = benchwindow::showWindowOn(categoryFile(fields));
    form->part<CategorySession>().loadCategory();
    form->part<CrashJournal>().waitForWriter(); // the file's checksum is known before the first journal
    return form;
}

// One keystroke's worth of change on page 1, as the user makes it.
void edit(MainWindow &form, int n)
{
    RichEdit *field = form.part<PageStack>().getTextField(1, 1);
    form.part<CategorySession>().setModified(true); // as the lock before an edit does, without the file's write mark
    QTextCursor c(field->document());
    c.insertText(QString::number(n));
}

void BM_JournalSnapshotOnUiThread(benchmark::State &state)
{
    auto form = openWindow(int(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit(*form, ++n);
        state.ResumeTiming();
        form->part<CrashJournal>().writeNow();
        state.PauseTiming();
        form->part<CrashJournal>().waitForWriter();
        state.ResumeTiming();
    }
    form->part<CategorySession>().setModified(false);
}

void BM_JournalWriteInAll(benchmark::State &state)
{
    auto form = openWindow(int(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit(*form, ++n);
        state.ResumeTiming();
        form->part<CrashJournal>().writeNow();
        form->part<CrashJournal>().waitForWriter();
    }
    form->part<CategorySession>().setModified(false);
}

void BM_AutosaveOnePageChanged(benchmark::State &state)
{
    auto form = openWindow(int(state.range(0)));
    form->part<UserSettings>().update([&](TUser &u) { u.userAutosaveSeconds = 10; });
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit(*form, ++n);
        g_clock->advance(9999);
        state.ResumeTiming();
        g_clock->advance(1); // the pause is over: the autosave runs
        state.PauseTiming();
        if (form->part<CategorySession>().isModified())
            state.SkipWithError("the autosave did not save");
        form->part<CrashJournal>().waitForWriter();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_JournalSnapshotOnUiThread)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JournalWriteInAll)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutosaveOnePageChanged)->Arg(9)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilloryApplication app(argc, argv); // the program's own text settings
    QTemporaryDir dir;
    g_dir = &dir;
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    auto clock = std::make_unique<FakeClock>();
    g_clock = clock.get();
    recovery::RecoveryClock::install(std::move(clock));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    recovery::RecoveryClock::install(nullptr);
    return 0;
}
