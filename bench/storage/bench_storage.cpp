// Category storage benchmarks: parsing, writing and the safe save of generated categories.
//   big:  50 pages x 9 fields, ~3 KB of formatted RTF in ~40 lines each
//   huge: 50 pages x 64 fields (FREEFORM)
// and the parsing of files made of little else than field lines, which must take time
// linear in their size (100'000 field lines are 3.5 MB, 1'000'000 are 36 MB), or than
// line ends.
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

const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                          "<QuilloryCategory>\r\n"
                          "<QuilloryCategoryIsEmpty> = \"FALSE\" </QuilloryCategoryIsEmpty>\r\n";

QByteArray pageLines(int n, const char *design)
{
    return "        <Page id = \"" + QByteArray::number(n) + "\" >\r\n"
           "            <PageConfiguration>\r\n"
           "                <PageName>                              = \"P\" </PageName>\r\n"
           "                           <PageDescriptionLineVisible> = \"FALSE\" </PageDescriptionLineVisible>\r\n"
           "                <PageDesign>                            = \"" + design + "\" </PageDesign>\r\n";
}

QByteArray fieldLine(int id)
{
    return "            <Field id = \"" + QByteArray::number(id) + "\" >\r\n";
}

// One page of an unknown design (its design is chosen from its field ids) holding nothing
// but field lines with the ids 1 to n.
QByteArray fieldLinesInOnePage(int n)
{
    QByteArray file = kHeader + pageLines(1, "MY_OWN_DESIGN");
    file.reserve(file.size() + qsizetype(n) * 36 + 32);
    for (int id = 1; id <= n; ++id)
        file += fieldLine(id);
    return file + "</QuilloryCategory>\r\n";
}

// Fifty FREEFORM pages whose line ranges overlap (odd pages at the top, even ones at the
// bottom), n position lines between them and then the 64 fields of every page: each field
// search of a page passes the position lines.
QByteArray fieldLinesBehindOverlappingPages(int n)
{
    QByteArray file = kHeader;
    for (int page = 1; page <= MaxPageCount; page += 2)
        file += pageLines(page, "FREEFORM");
    const QByteArray position = "                <FieldPositon>\r\n";
    file.reserve(file.size() + qsizetype(n) * position.size() + 4 * 1024 * 1024);
    for (int i = 0; i < n; ++i)
        file += position;
    for (int page = 1; page <= MaxPageCount; page += 2)
        for (int id = 1; id <= MaxFieldCount; ++id)
            file += fieldLine(id);
    for (int page = MaxPageCount; page >= 2; page -= 2)
        file += pageLines(page, "FREEFORM");
    return file + "</QuilloryCategory>\r\n";
}

void parseGenerated(benchmark::State &state, const QByteArray &file)
{
    for (auto _ : state) {
        CategoryLoadResult r = readCategoryBytes(file);
        if (r.state != RESULT_LOADSAVEOKAY)
            state.SkipWithError("the file does not load");
        benchmark::DoNotOptimize(r.category.pages.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
    state.counters["file_MB"] = double(file.size()) / 1e6;
}

// A file of nothing but line ends (the most lines a file of its size can have), read as a
// category: it is refused for want of its root lines once it has been split into lines.
void BM_ParseEmptyLines(benchmark::State &state)
{
    const QByteArray file(qsizetype(state.range(0)) * 1024 * 1024, '\n');
    for (auto _ : state) {
        CategoryLoadResult r = readCategoryBytes(file);
        if (r.state != RESULT_ERRORINDEX)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(r.category.pages.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
}

void BM_ParseFieldLinesInOnePage(benchmark::State &state)
{
    parseGenerated(state, fieldLinesInOnePage(int(state.range(0))));
}

void BM_ParseFieldLinesBehindOverlappingPages(benchmark::State &state)
{
    parseGenerated(state, fieldLinesBehindOverlappingPages(int(state.range(0))));
}

} // namespace

BENCHMARK(BM_ParseFieldLinesInOnePage)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFieldLinesBehindOverlappingPages)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseEmptyLines)->Arg(32)->Unit(benchmark::kMillisecond); // MB
BENCHMARK(BM_Parse)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFile)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeSave)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond);
