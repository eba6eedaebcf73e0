// Throughput of the RTF codec over a generated 5 MB document with realistic
// formatting: runs of bold, italic, underline, colours and highlights, font changes,
// code-page and Unicode text, bullets, indents, and a picture. And the time to read
// a 2 MB document whose groups nest 3,000 deep, the way mail programs turn HTML into RTF.
#include "editing/rtf/RtfCodec.h"
#include "editing/rtf/RtfTokenizer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

// Splits the hex into lines of 128 digits, each ended by CR LF; a 1,000-byte PNG gives 2,000
// digits, so 15 full lines and a last one of 80.
QByteArray hexLines(const QByteArray &bytes)
{
    QByteArray out;
    const QByteArray hex = bytes.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128)
        out += hex.mid(i, 128) + "\r\n";
    return out;
}

// Appends whole paragraphs until the size reaches `target`, so the result overshoots by up to one
// paragraph plus the closing brace.
QByteArray generate(qsizetype target)
{
    QImage img(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 8));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");

    // Font 1 is a Symbol font used only for the bullet glyph; colour 4 is the highlight colour,
    // and entry 0 of the colour table is the empty default.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}"
                     "{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fswiss\\fcharset0 Arial;}{\\f3\\fmodern\\fcharset0 Courier New;}}\r\n"
                     "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;\\red255\\green255\\blue0;}\r\n"
                     "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n";
    const char *const words[] = {"note", "meeting", "Tuesday", "project", "budget", "the", "and", "for", "with",
                                 "K\\'f6ln", "caf\\'e9", "price", "\\'80 12", "review", "draft", "\\u8364?"};
    // A fixed seed and a linear congruential step make every run produce the same bytes, so
    // figures from different runs compare.
    unsigned seed = 12345;
    auto rnd = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        // Uses the higher bits of the state, then reduces modulo n, so rnd(6) yields 0 to 5.
        return (seed >> 16) % n;
    };
    int para = 0;
    while (rtf.size() < target) {
        ++para;
        // Paragraphs 1, 41, 81 and so on each hold the picture; `continue` keeps them free of text
        // runs.
        if (para % 40 == 1) {
            rtf += "\\pard\\f0\\fs20 Picture: {\\pict{\\*\\picprop}\\pngblip\\picw64\\pich48\\picwgoal960\\pichgoal720 \r\n"
                + hexLines(png) + "}\\par\r\n";
            continue;
        }
        // Paragraphs 0, 1 and 2 of every seven are bullets; of the rest, those numbered a multiple
        // of five are justified with a line spacing of 276.
        const bool bullet = para % 7 < 3;
        if (bullet)
            rtf += "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li360\\sa60\\f0\\fs20 ";
        else
            rtf += (para % 5 == 0) ? "\\pard\\qj\\sl276\\slmult1\\f0\\fs20 " : "\\pard\\f0\\fs20 ";
        // Between 3 and 8 runs per paragraph; rnd(8) values 6 and 7 leave a run in the paragraph's
        // plain format.
        const int runs = 3 + int(rnd(6));
        for (int r = 0; r < runs; ++r) {
            switch (rnd(8)) {
            case 0: rtf += "\\b "; break;
            case 1: rtf += "\\i "; break;
            case 2: rtf += "\\ul "; break;
            case 3: rtf += "\\cf" + QByteArray::number(1 + rnd(3)) + ' '; break;
            case 4: rtf += "\\highlight4 "; break;
            // Switches to font 2 or 3 at a size of 16 to 30 half-points.
            case 5: rtf += "\\f" + QByteArray::number(2 + rnd(2)) + "\\fs" + QByteArray::number(16 + 2 * rnd(8)) + ' '; break;
            default: break;
            }
            const int n = 2 + int(rnd(10));
            for (int w = 0; w < n; ++w) {
                // The array has 16 entries, some with code-page escapes or a Unicode escape, so
                // the codec meets non-ASCII text throughout.
                rtf += words[rnd(sizeof words / sizeof *words)];
                rtf += ' ';
            }
            // Resets every property a run may have set, so the next run starts from the
            // paragraph's plain format.
            rtf += "\\b0\\i0\\ulnone\\cf0\\highlight0\\f0\\fs20 ";
        }
        rtf += "\\par\r\n";
    }
    rtf += "}\r\n";
    return rtf;
}

// The static is built on the first call, before the first timed loop, and the four benchmarks that
// use it then share the same 5 MB document.
const QByteArray &sample()
{
    static const QByteArray data = generate(5 * 1024 * 1024);
    return data;
}

// Groups that nest `depth` deep, each with its own formatting and a few words before
// and after its inner group, repeated until the document has `target` bytes.
QByteArray generateDeep(qsizetype target, int depth)
{
    // Each pass opens `depth` groups and closes them all; with depth 3000, levels 49, 99 … 2999
    // end a paragraph, giving 60 paragraphs on the way in, one innermost and 60 on the way out.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}}\r\n"
                     "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    static const char *const opens[] = {"{\\b ", "{\\i ", "{\\f1\\fs22 ", "{\\cf1 ", "{\\ul ", "{\\cf2\\fs18 "};
    while (rtf.size() < target) {
        for (int d = 0; d < depth; ++d) {
            rtf += opens[d % 6];
            rtf += d % 50 == 49 ? "level text\\par\r\n" : "level text ";
        }
        rtf += "innermost\\par\r\n";
        for (int d = 0; d < depth; ++d)
            rtf += d % 50 == 49 ? "} tail\\par\r\n" : "} tail ";
    }
    rtf += "}\r\n";
    return rtf;
}

// QGuiApplication keeps references to argc and argv, so they are static; the application is
// created once, never deleted, and is offscreen unless a platform was already chosen.
void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench_rtf";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

void BM_Tokenizer(benchmark::State &state)
{
    const QByteArray &data = sample();
    for (auto _ : state) {
        // Counts tokens up to End; DoNotOptimize on the count keeps the loop from being dropped.
        rtf::Tokenizer tok(data);
        size_t n = 0;
        while (tok.next().type != rtf::TokenType::End)
            ++n;
        benchmark::DoNotOptimize(n);
    }
    // Throughput is measured in bytes of RTF input per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

void BM_ReadIntoDocument(benchmark::State &state)
{
    ensureApp();
    const QByteArray &data = sample();
    for (auto _ : state) {
        QTextDocument doc;
        rtf::readInto(data, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

void BM_PlainText(benchmark::State &state)
{
    const QByteArray &data = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(rtf::plainText(data).size());
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

// The document is read once outside the loop, so only the writer is timed; `size` is the output
// size of the last iteration.
void BM_Write(benchmark::State &state)
{
    ensureApp();
    QTextDocument doc;
    rtf::readInto(sample(), &doc);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray out = rtf::write(&doc);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput in bytes of RTF produced.
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void BM_ReadDeeplyNested(benchmark::State &state)
{
    ensureApp();
    // Built once on the first call and kept across repetitions, so generating it is not timed.
    static const QByteArray data = generateDeep(2 * 1024 * 1024, 3000);
    for (auto _ : state) {
        QTextDocument doc;
        rtf::readInto(data, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

} // namespace

BENCHMARK(BM_Tokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIntoDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDeeplyNested)->Unit(benchmark::kMillisecond);
