// "Find in all categories" over a generated folder of "big" categories (50 pages x 9 fields,
// ~1.35 MB each). The number of categories is QUILLORY_BENCH_CATEGORIES (default 200, about
// 270 MB); the folder is written once into a temporary folder.
//   FirstSearch:      nothing in memory, an empty cache folder: every file is read and converted
//   SearchFromCache:  a new index over a filled cache folder (a later start of the program)
//   WarmSearch/0,1:   the index in memory: a word in one category, a word found nowhere
//   WarmRegex:        the same with a regular expression
// Counters: memory of the index against the plain text it holds.
#include "navigation/FolderIndex.h"
#include "storage/CategoryFormat.h"
#include "tests/support/GeneratedCategory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace navigation;

namespace {

int categoryCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUILLORY_BENCH_CATEGORIES", &ok);
    return ok && n > 0 ? n : 200;
}

struct Folder {
    QTemporaryDir dir;
    QString notes;
    qint64 bytes = 0;
    Folder()
    {
        notes = dir.filePath(QStringLiteral("notes"));
        QDir().mkpath(notes);
        storage::Category c = generated::makeCategory(9);
        for (int i = 0; i < categoryCount(); ++i) {
            c.pages[0].titleText = QStringLiteral("Walnut%1 title").arg(i);
            const QByteArray bytesOf = storage::serializeCategory(c);
            QFile f(notes + QStringLiteral("/Category %1.qlw").arg(i, 3, 10, QLatin1Char('0')));
            f.open(QIODevice::WriteOnly);
            f.write(bytesOf);
            bytes += bytesOf.size();
        }
    }
    QString cache(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

Folder &folder()
{
    static Folder f;
    return f;
}

SearchSummary run(FolderIndex &index, const QString &text, bool regex = false)
{
    std::atomic<bool> cancel{false};
    qint64 rows = 0;
    const SearchSummary s = index.search({text, regex}, cancel, [&](CategoryHits &&h) { rows += h.hits.size(); });
    benchmark::DoNotOptimize(rows);
    return s;
}

void BM_FirstSearch(benchmark::State &state)
{
    Folder &f = folder();
    for (auto _ : state) {
        state.PauseTiming();
        QDir(f.cache("first")).removeRecursively();
        FolderIndex index(f.notes, f.cache("first"));
        state.ResumeTiming();
        const SearchSummary s = run(index, QStringLiteral("walnut17"));
        if (s.filesRead != categoryCount())
            state.SkipWithError("not every file was read");
        state.counters["memory_MB"] = double(index.memoryBytes()) / 1e6;
        state.counters["text_MB"] = double(index.textBytes()) / 1e6;
        state.counters["memory_per_text"] = double(index.memoryBytes()) / double(index.textBytes());
    }
    state.counters["categories"] = categoryCount();
    state.counters["files_MB"] = double(f.bytes) / 1e6;
}

void BM_SearchFromCache(benchmark::State &state)
{
    Folder &f = folder();
    {
        FolderIndex fill(f.notes, f.cache("cached"));
        run(fill, QStringLiteral("walnut17"));
    }
    for (auto _ : state) {
        FolderIndex index(f.notes, f.cache("cached"));
        const SearchSummary s = run(index, QStringLiteral("walnut17"));
        if (s.filesFromCache != categoryCount())
            state.SkipWithError("the cache was not used");
    }
}

void BM_WarmSearch(benchmark::State &state)
{
    Folder &f = folder();
    static FolderIndex index(f.notes, QString());
    run(index, QStringLiteral("walnut17"));
    const QString word = state.range(0) == 0 ? QStringLiteral("WALNUT17 title") : QStringLiteral("pecan");
    qint64 hits = 0;
    for (auto _ : state) {
        const SearchSummary s = run(index, word);
        hits = s.hits;
        if (s.filesRead != 0)
            state.SkipWithError("the warm index read files");
    }
    state.counters["hits"] = double(hits);
    state.counters["memory_per_text"] = double(index.memoryBytes()) / double(index.textBytes());
}

void BM_WarmRegex(benchmark::State &state)
{
    Folder &f = folder();
    static FolderIndex index(f.notes, QString());
    run(index, QStringLiteral("walnut17"));
    for (auto _ : state)
        run(index, QStringLiteral("walnut1[0-9]\\b"), true);
}

} // namespace

BENCHMARK(BM_FirstSearch)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchFromCache)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WarmSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarmRegex)->Unit(benchmark::kMillisecond)->Iterations(2);
