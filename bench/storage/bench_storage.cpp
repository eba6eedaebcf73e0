// Category storage benchmarks: parsing, writing and the safe save of generated categories.
//   big:  50 pages x 9 fields, ~3 KB of formatted RTF in ~40 lines each
//   huge: 50 pages x 64 fields (FREEFORM)
#include "storage/CategoryFormat.h"
#include "storage/SafeSave.h"
#include "tests/support/GeneratedCategory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace storage;
using generated::makeCategory;

namespace {

const QByteArray &fileOf(int fields)
{
    static const QByteArray big = serializeCategory(makeCategory(9));
    static const QByteArray huge = serializeCategory(makeCategory(64));
    return fields == 9 ? big : huge;
}

void BM_Parse(benchmark::State &state)
{
    const QByteArray &file = fileOf(int(state.range(0)));
    for (auto _ : state) {
        CategoryLoadResult r = readCategoryBytes(file);
        benchmark::DoNotOptimize(r.category.pages.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
    state.counters["file_MB"] = double(file.size()) / 1e6;
}

void BM_Write(benchmark::State &state)
{
    const Category c = readCategoryBytes(fileOf(int(state.range(0)))).category;
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray out = serializeCategory(c);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void BM_SafeSave(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Bench.qlw");
    const QString temp = dir.path() + QStringLiteral("/temp");
    QDir().mkpath(temp);
    const QByteArray &file = fileOf(int(state.range(0)));
    QFile initial(path);
    if (!initial.open(QIODevice::WriteOnly) || initial.write(file) != file.size())
        state.SkipWithError("cannot write the file");
    initial.close();
    for (auto _ : state) {
        const SaveOutcome out = saveFileSafely(path, file, temp);
        if (out.status != SaveOutcome::Saved)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
}

// Read the file from disk and parse it.
void BM_LoadFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Bench.qlw");
    const QByteArray &file = fileOf(int(state.range(0)));
    QFile initial(path);
    if (!initial.open(QIODevice::WriteOnly) || initial.write(file) != file.size())
        state.SkipWithError("cannot write the file");
    initial.close();
    for (auto _ : state) {
        CategoryLoadResult r = loadCategoryFile(path, 0, nullptr);
        benchmark::DoNotOptimize(r.category.pages.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
}

} // namespace

BENCHMARK(BM_Parse)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFile)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeSave)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond);
