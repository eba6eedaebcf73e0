// Reading and writing the tables of an RTF header as they grow: fonts, code pages, colours,
// style sheets, lists and list overrides of 10,000, 100,000 and 1,000,000 entries. Every
// benchmark reports its time per entry ("per_entry"), which must stay about the same from the
// smallest table to the largest: a table that costs more per entry as it grows is read in
// more than linear time.
//
// - BM_ReadTable: a document whose header holds one table, read into a text document; the
//   text after it uses the table's last entry.
// - BM_ReadListParagraphs: paragraphs in a list of full list tables; per paragraph.
// - BM_ReadTextInEveryFont: a font table, each font with its own code page, and a word in
//   every font: as a document (Qt's own share, a format and a fragment per font, grows
//   slowly with their number) and as plain text (the reader alone, as the search reads).
// - BM_WriteManyFonts: that document written back; its font table has one entry per font.
// - BM_WriteTagLikeLines: a document of paragraphs that start with "<", written.
//
// The allocator keeps the memory it is given back (no trimming, no separate mappings for large
// blocks): otherwise the biggest tables hand tens of megabytes back to the system after every
// read and fault them in again on the next, and the figure of the million-entry tables shows
// the system's page faults (more than half of the time on a virtual machine) instead of the
// reader's work.
#include "editing/rtf/RtfCodec.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

const bool kMemoryKept = [] {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench_rtf_tables";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

QByteArray num(int n) { return QByteArray::number(n); }

enum Table : int { Fonts, CodePages, Colors, StyleSheet, Lists, Overrides };

// Lists and overrides the reader keeps at most (more are read and dropped).
constexpr int KeptLists = 4096;

QByteArray documentWithTable(Table table, int n)
{
    QByteArray r;
    r.reserve(qsizetype(n) * 64 + 256);
    r += "{\\rtf1\\ansi";
    const QByteArray last = num(n - 1);
    switch (table) {
    case Fonts:
        r += "{\\fonttbl";
        for (int i = 0; i < n; ++i)
            r += "{\\f" + num(i) + "\\fnil Font" + num(i) + ";}";
        r += "}\\f" + last + " hello";
        break;
    case CodePages:
        // Every font with a code page and a character set of its own, and a name outside ASCII.
        r += "{\\fonttbl";
        for (int i = 0; i < n; ++i)
            r += "{\\f" + num(i) + "\\fnil\\fcharset" + num(i % 256) + "\\cpg" + num(i % 65536) + " F\\'e9" + num(i) + ";}";
        r += "}\\f" + last + " hello \\'e9";
        break;
    case Colors:
        r += "{\\colortbl;";
        for (int i = 0; i < n; ++i)
            r += "\\red" + num(i % 256) + "\\green" + num(i / 256 % 256) + "\\blue" + num(i / 65536 % 256) + ';';
        r += "}\\cf" + last + " hello";
        break;
    case StyleSheet:
        r += "{\\stylesheet";
        for (int i = 0; i < n; ++i)
            r += "{\\s" + num(i) + "\\snext0\\f0\\fs20 Style" + num(i) + ";}";
        r += "}\\s" + last + " hello";
        break;
    case Lists:
        r += "{\\*\\listtable";
        for (int i = 0; i < n; ++i)
            r += "{\\list\\listtemplateid" + num(i) + "{\\listlevel\\levelnfc0}\\listid" + num(i + 1) + "}";
        r += "}{\\*\\listoverridetable{\\listoverride\\listid" + num(std::min(n, KeptLists)) + "\\ls1}}";
        r += "\\ls1\\ilvl0 hello\\par";
        break;
    case Overrides:
        r += "{\\*\\listtable{\\list{\\listlevel\\levelnfc0}\\listid1}}{\\*\\listoverridetable";
        for (int i = 0; i < n; ++i)
            r += "{\\listoverride\\listid1\\listoverridecount0\\ls" + num(i + 1) + "}";
        r += "}\\ls" + num(std::min(n, KeptLists)) + "\\ilvl0 hello\\par";
        break;
    }
    r += "}\r\n";
    return r;
}

// Full list tables (as many lists and overrides as the reader keeps) and n paragraphs in the
// last list kept: every paragraph looks its list up. The list has no numbers or bullets
// (\levelnfc255), so that the paragraphs stay paragraphs and the figure is the reader's rather
// than that of Qt's lists (Qt marks every item of a list changed for each item added to it: a
// list of many items takes time that grows with the square of their number).
QByteArray listParagraphs(int n)
{
    QByteArray r = "{\\rtf1\\ansi{\\*\\listtable";
    for (int i = 1; i <= KeptLists; ++i)
        r += "{\\list{\\listlevel\\levelnfc" + num(i == KeptLists ? 255 : 0) + "}\\listid" + num(i) + "}";
    r += "}{\\*\\listoverridetable";
    for (int i = 1; i <= KeptLists; ++i)
        r += "{\\listoverride\\listid" + num(i) + "\\ls" + num(i) + "}";
    r += "}";
    for (int i = 0; i < n; ++i)
        r += "\\pard\\ls" + num(KeptLists) + "\\ilvl0 item\\par\r\n";
    r += "}\r\n";
    return r;
}

// A font table of n fonts, each with a code page of its own, and a word in every font.
QByteArray textInEveryFont(int n)
{
    QByteArray r = "{\\rtf1\\ansi{\\fonttbl";
    r.reserve(qsizetype(n) * 64 + 256);
    for (int i = 0; i < n; ++i)
        r += "{\\f" + num(i) + "\\fnil\\cpg" + num(i % 65536) + " F\\'e9" + num(i) + ";}";
    r += "}";
    for (int i = 0; i < n; ++i)
        r += "\\f" + num(i) + " w\\'e9 ";
    r += "}\r\n";
    return r;
}

void perEntry(benchmark::State &state, int n, qsizetype bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["per_entry"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadTable(benchmark::State &state)
{
    ensureApp();
    const int n = int(state.range(1));
    const QByteArray data = documentWithTable(Table(state.range(0)), n);
    for (auto _ : state) {
        QTextDocument doc;
        rtf::readInto(data, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    perEntry(state, n, data.size());
}

void BM_ReadTextInEveryFont(benchmark::State &state)
{
    ensureApp();
    const bool document = state.range(0) != 0;
    const int n = int(state.range(1));
    const QByteArray data = textInEveryFont(n);
    for (auto _ : state) {
        if (document) {
            QTextDocument doc;
            rtf::readInto(data, &doc);
            benchmark::DoNotOptimize(doc.characterCount());
        } else {
            benchmark::DoNotOptimize(rtf::plainText(data).size());
        }
    }
    perEntry(state, n, data.size());
}

void BM_ReadListParagraphs(benchmark::State &state)
{
    ensureApp();
    const int n = int(state.range(0));
    const QByteArray data = listParagraphs(n);
    for (auto _ : state) {
        QTextDocument doc;
        rtf::readInto(data, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    perEntry(state, n, data.size());
}

void BM_WriteManyFonts(benchmark::State &state)
{
    ensureApp();
    const int n = int(state.range(0));
    QTextDocument doc;
    rtf::readInto(textInEveryFont(n), &doc);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray out = rtf::write(&doc);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    perEntry(state, n, size);
}

// Paragraphs that start with "<": the writer protects every one of them (no line of its output
// may look like a tag line of a category file).
void BM_WriteTagLikeLines(benchmark::State &state)
{
    ensureApp();
    const int n = int(state.range(0));
    QTextDocument doc;
    QString text;
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("<Page id = \"%1\" >\n").arg(i);
    doc.setPlainText(text);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray out = rtf::write(&doc);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    perEntry(state, n, size);
}

void tableArgs(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"table", "entries"});
    for (int table = Fonts; table <= Overrides; ++table)
        for (int n : {10'000, 100'000, 1'000'000})
            b->Args({table, n});
}

void everyFontArgs(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"document", "fonts"});
    for (int document : {0, 1})
        for (int n : {10'000, 100'000, 1'000'000})
            b->Args({document, n});
}

} // namespace

BENCHMARK(BM_ReadTable)->Apply(tableArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadListParagraphs)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTextInEveryFont)->Apply(everyFontArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteManyFonts)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTagLikeLines)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
