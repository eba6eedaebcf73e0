// RTF codec commands: the plain text of an RTF file, and a read-and-write round trip.
#include "cli/CliCommands.h"
#include "editing/rtf/RtfCodec.h"

#include <QFile>
#include <QTextDocument>

namespace {

// Reads the whole file into data. On failure it prints Qt's error string and returns false, and
// each caller then returns 1.
bool readFile(const QString &path, QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        cli::err(QStringLiteral("quillory-cli: cannot read '%1': %2\n").arg(path, f.errorString()));
        return false;
    }
    data = f.readAll();
    return true;
}

void warnSkippedGroups(const QString &path)
{
    cli::err(QStringLiteral("quillory-cli: '%1' nests groups deeper than %2; those groups were skipped\n")
                 .arg(path)
                 .arg(rtf::MaxGroupDepth));
}

} // namespace

QUILLORY_CLI_COMMAND(rtfText, "rtf-text", "FILE", "print the plain text of an RTF file as the reader understands it")
{
    // Exactly one argument is accepted; anything else prints the usage and returns 2.
    if (args.size() != 1) {
        cli::err(QStringLiteral("usage: quillory-cli rtf-text FILE\n"));
        return 2;
    }
    QByteArray data;
    if (!readFile(args.first(), data))
        return 1;
    bool skipped = false;
    QString text = rtf::plainText(data, &skipped);
    // Makes the output always end with a line end, so empty text prints a single newline.
    if (!text.endsWith(u'\n'))
        text += u'\n';
    cli::out(text);
    // The warning goes to stderr after the text and does not change the exit code of 0.
    if (skipped)
        warnSkippedGroups(args.first());
    return 0;
}

QUILLORY_CLI_COMMAND(rtfRoundtrip, "rtf-roundtrip", "IN OUT", "read an RTF file and write it back as this program does")
{
    if (args.size() != 2) {
        cli::err(QStringLiteral("usage: quillory-cli rtf-roundtrip IN OUT\n"));
        return 2;
    }
    QByteArray data;
    if (!readFile(args.at(0), data))
        return 1;
    QTextDocument doc;
    bool skipped = false;
    // skipped is set when groups nested deeper than rtf::MaxGroupDepth were left out of doc. The
    // rest of the file is still written back.
    rtf::readInto(data, &doc, &skipped);
    if (skipped)
        warnSkippedGroups(args.at(0));
    const QByteArray out = rtf::write(&doc);
    QFile f(args.at(1));
    // Truncate drops the old contents of OUT, so a shorter result leaves no stale tail behind it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size()) {
        cli::err(QStringLiteral("quillory-cli: cannot write '%1': %2\n").arg(args.at(1), f.errorString()));
        return 1;
    }
    // The summary goes to stderr, so stdout stays empty.
    cli::err(QStringLiteral("%1 embedded objects, %2 bytes written\n")
                 .arg(rtf::countEmbeddedObjects(&doc))
                 .arg(out.size()));
    return 0;
}
