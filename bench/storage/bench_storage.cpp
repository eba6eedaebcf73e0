// Category storage benchmarks: parsing, writing and the safe save of generated categories.
//   big:  50 pages x 9 fields, ~3 KB of formatted RTF in ~40 lines each
//   huge: 50 pages x 64 fields (FREEFORM)
#include "storage/CategoryFormat.h"
#include "storage/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace storage;

namespace {

QByteArray fieldRtf(int seed)
{
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Segoe UI;}"
                   "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
                   "{\\colortbl ;\\red192\\green0\\blue0;\\red0\\green112\\blue192;\\red0\\green176\\blue80;}\r\n"
                   "\\viewkind4\\uc1\r\n";
    for (int i = 0; i < 38; ++i) {
        if (i % 3 == 0)
            r += "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 ";
        else
            r += "\\pard\\li0 ";
        r += "\\cf" + QByteArray::number(i % 4) + "\\f0\\fs20 Item " + QByteArray::number(seed) + "." +
             QByteArray::number(i) + " \\b plan\\b0  the \\i next\\i0  step\\par\r\n";
    }
    r += "}\r\n";
    return r;
}

Category makeCategory(int fields)
{
    Category c;
    c.information = QStringLiteral("Benchmark");
    for (int p = 0; p < 50; ++p) {
        CategoryPage page;
        page.caption = QStringLiteral("Page %1").arg(p + 1);
        page.titleText = QStringLiteral("Title of page %1").arg(p + 1);
        page.design = quint8(fields == 9 ? 25 : 1);
        for (int f = 0; f < fields; ++f) {
            CategoryField field;
            field.descriptionText = QStringLiteral("Field %1").arg(f + 1);
            field.isEmpty = false;
            field.content = fieldRtf(p * 100 + f);
            field.rect = {(f % 8) * 1250, (f / 8) * 1250, 1250, 1250};
            field.hasPosition = true;
            page.fields.push_back(field);
        }
        c.pages.push_back(page);
    }
    return c;
}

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
