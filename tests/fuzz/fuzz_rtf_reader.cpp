// Fuzzes the RTF reader: reading into a document, the plain-text reader (which must
// agree with the document), writing the document (7-bit only) and reading that again.
#include "editing/rtf/RtfCodec.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(QByteArrayView data)
{
    QTextDocument doc;
    bool skipped = false;
    rtf::readInto(data, &doc, &skipped);
    bool plainSkipped = false;
    const QString plain = rtf::plainText(data, &plainSkipped);
    if (skipped != plainSkipped || skipped != rtf::nestsTooDeep(data)) {
        std::fprintf(stderr, "readers disagree on groups skipped as nested too deep\n");
        std::abort();
    }
    if (plain != doc.toPlainText()) {
        std::fprintf(stderr, "plain text and document disagree:\n%s\n---\n%s\n", qPrintable(plain),
                     qPrintable(doc.toPlainText()));
        std::abort();
    }
    const QByteArray out = rtf::write(&doc);
    for (char c : out) {
        if (uchar(c) >= 0x80)
            std::abort(); // the writer produces 7-bit text only
    }
    // Reading our own output must work too (its text may differ from the input's
    // where the input nests tables and paragraphs in ways a document cannot).
    QTextDocument again;
    rtf::readInto(out, &again);
    rtf::countEmbeddedObjects(&doc);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    check(input);
    if (!rtf::isRtf(input))
        check(QByteArray(QByteArray("{\\rtf1\\ansi ") + input.toByteArray()));
    return 0;
}
