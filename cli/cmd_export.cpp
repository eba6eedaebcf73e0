// export: a category as HTML, Markdown or plain text.
#include "cli/CliCommands.h"
#include "export/CategoryExport.h"
#include "storage/CategoryFiles.h"
#include "storage/CategoryFormat.h"

#include <QFileInfo>
#include <QSaveFile>

// Registers the "export" command in the cli command table at static initialisation; args holds
// only what follows the command name. It returns 2 for wrong usage, 1 when reading or writing
// fails and 0 on success.
QUILLORY_CLI_COMMAND(exportCategory, "export", "FILE --format html|markdown|text [-o OUT]",
                     "write a category as a document (to OUT, or to standard output)")
{
    const QString usage = QStringLiteral("usage: quillory-cli export FILE --format html|markdown|text [-o OUT]\n");
    QString file, formatName, outPath;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option that needs a value but comes last falls through to the final branch. So does
        // any unknown dash argument, or a second plain argument once FILE is set. Each of these
        // prints the usage and returns 2.
        if ((a == QLatin1String("--format") || a == QLatin1String("-f")) && i + 1 < args.size())
            formatName = args[++i];
        else if (a.startsWith(QLatin1String("--format=")))
            formatName = a.mid(9);
        else if ((a == QLatin1String("-o") || a == QLatin1String("--output")) && i + 1 < args.size())
            outPath = args[++i];
        else if (file.isEmpty() && !a.startsWith(u'-'))
            file = a;
        else {
            cli::err(usage);
            return 2;
        }
    }
    // Without --format, the suffix of OUT chooses the format: "-o notes.html" passes "html" to
    // formatFromName.
    if (formatName.isEmpty() && !outPath.isEmpty())
        formatName = QFileInfo(outPath).suffix();
    const auto format = exporter::formatFromName(formatName);
    if (file.isEmpty() || !format) {
        cli::err(usage);
        return 2;
    }
    const storage::CategoryLoadResult r = storage::loadCategoryFile(file, 0, nullptr);
    if (r.state != storage::RESULT_LOADSAVEOKAY) {
        // The reason is tried in order: repair text, then read failure text, then "no such file"
        // for a missing file. When all are empty, the message ends right after "cannot be read".
        QString why = storage::repairErrorText(r.state);
        if (why.isEmpty())
            why = storage::readFailureText(r.failure);
        if (why.isEmpty() && r.state == storage::RESULT_ERRORNOTEXISTS)
            why = QStringLiteral("no such file");
        cli::err(QStringLiteral("%1: cannot be read%2\n").arg(file, why.isEmpty() ? QString() : u": " + why));
        return 1;
    }
    // The document is named after the file without its suffixes: "notes.v2.qlw" gives "notes.v2".
    const QByteArray document = exporter::exportCategory(r.category, QFileInfo(file).completeBaseName(), *format);
    if (outPath.isEmpty() || outPath == QLatin1String("-")) {
        cli::out(QString::fromUtf8(document));
        return 0;
    }
    // QSaveFile replaces OUT only on commit, so an existing OUT is left as it was when any step
    // fails.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(document) != document.size() || !out.commit()) {
        cli::err(QStringLiteral("%1: cannot write: %2\n").arg(outPath, out.errorString()));
        return 1;
    }
    return 0;
}
