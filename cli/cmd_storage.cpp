// Category file commands: dump, resave, check.
#include "cli/CliCommands.h"
#include "editing/rtf/RtfCodec.h"
#include "storage/CategoryFormat.h"
#include "storage/DesignCatalogue.h"
#include "storage/CategoryFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

QString colorText(storage::TColorValue v)
{
    return storage::colorToText(v);
}

// Rect and hasPosition are written only for fields of a FREEFORM page. Other designs place their
// fields themselves, so those keys are absent there.
QJsonObject fieldJson(const storage::CategoryField &f, bool freeform)
{
    QJsonObject o;
    o[QStringLiteral("descriptionVisible")] = f.descriptionVisible;
    o[QStringLiteral("descriptionText")] = f.descriptionText;
    o[QStringLiteral("descriptionTextColor")] = colorText(f.descriptionTextColor);
    o[QStringLiteral("descriptionBackgroundColor")] = colorText(f.descriptionBackgroundColor);
    o[QStringLiteral("backgroundColor")] = colorText(f.backgroundColor);
    if (freeform) {
        o[QStringLiteral("rect")] = QJsonObject{{QStringLiteral("left"), f.rect.Left},
                                                {QStringLiteral("top"), f.rect.Top},
                                                {QStringLiteral("width"), f.rect.Width},
                                                {QStringLiteral("height"), f.rect.Height}};
        o[QStringLiteral("hasPosition")] = f.hasPosition;
    }
    o[QStringLiteral("empty")] = f.isEmpty;
    // Empty fields give an empty string without touching their content. Other fields give the
    // plain text of their RTF, with formatting dropped.
    o[QStringLiteral("text")] = f.isEmpty ? QString() : rtf::plainText(f.content);
    return o;
}

// Builds one JSON object per page in file order, each holding its fields in order, under a root
// that also holds the category's empty flag and information.
QJsonObject categoryJson(const storage::Category &c)
{
    QJsonArray pages;
    for (const storage::CategoryPage &p : c.pages) {
        QJsonObject o;
        o[QStringLiteral("caption")] = p.caption;
        o[QStringLiteral("titleVisible")] = p.titleVisible;
        o[QStringLiteral("titleText")] = p.titleText;
        o[QStringLiteral("titleTextColor")] = colorText(p.titleTextColor);
        o[QStringLiteral("titleBackgroundColor")] = colorText(p.titleBackgroundColor);
        o[QStringLiteral("design")] = storage::designs::name(p.design);
        // The key is written only when true, so a missing designChosenOnLoad means false.
        if (p.designChosenOnLoad)
            o[QStringLiteral("designChosenOnLoad")] = true;
        QJsonArray fields;
        // Whether a page is FREEFORM is decided per page and passed to each of its fields.
        for (const storage::CategoryField &f : p.fields)
            fields.append(fieldJson(f, p.design == storage::designs::Freeform));
        o[QStringLiteral("fields")] = fields;
        pages.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("empty")] = c.loadedEmpty;
    root[QStringLiteral("information")] = c.information;
    root[QStringLiteral("pages")] = pages;
    return root;
}

// What went wrong in words: the repair dialog's error text, or why the file could not be read.
QString failureText(const storage::CategoryLoadResult &r)
{
    const QString repair = storage::repairErrorText(r.state);
    // The repair dialog's text wins; the read failure text is used only when that is empty, and
    // both may be empty.
    return repair.isEmpty() ? storage::readFailureText(r.failure) : repair;
}

// Prints "PATH: STATENAME (NUMBER)" to stderr, followed by ": reason" only when failureText has
// one.
void reportFailure(const QString &path, const storage::CategoryLoadResult &r)
{
    const QString text = failureText(r);
    cli::err(QStringLiteral("%1: %2 (%3)%4\n")
                 .arg(path, storage::loadSaveStateName(r.state))
                 .arg(int(r.state))
                 .arg(text.isEmpty() ? QString() : u": " + text));
}

} // namespace

QUILLORY_CLI_COMMAND(storageDump, "dump", "FILE", "print a category file as the loader reads it, as JSON")
{
    if (args.size() != 1) {
        cli::err(QStringLiteral("usage: quillory-cli dump FILE\n"));
        return 2;
    }
    // Any load state other than RESULT_LOADSAVEOKAY is reported and returns 1, and nothing is
    // printed to stdout.
    const storage::CategoryLoadResult r = storage::loadCategoryFile(args[0], 0, nullptr);
    if (r.state != storage::RESULT_LOADSAVEOKAY) {
        reportFailure(args[0], r);
        return 1;
    }
    // Indented JSON goes to stdout in UTF-8, as built by categoryJson.
    cli::out(QString::fromUtf8(QJsonDocument(categoryJson(r.category)).toJson(QJsonDocument::Indented)));
    return 0;
}

QUILLORY_CLI_COMMAND(storageResave, "resave", "IN OUT", "load a category file and write it back through the model")
{
    if (args.size() != 2) {
        cli::err(QStringLiteral("usage: quillory-cli resave IN OUT\n"));
        return 2;
    }
    const storage::CategoryLoadResult r = storage::loadCategoryFile(args[0], 0, nullptr);
    if (r.state != storage::RESULT_LOADSAVEOKAY) {
        reportFailure(args[0], r);
        return 1;
    }
    QSaveFile out(args[1]);
    // OUT receives what serializeCategory makes of the loaded model, not a copy of IN's bytes.
    // QSaveFile replaces OUT only when commit succeeds, so a failure leaves an existing OUT as it
    // was and returns 1.
    if (!out.open(QIODevice::WriteOnly) || out.write(storage::serializeCategory(r.category)) < 0 || !out.commit()) {
        cli::err(QStringLiteral("%1: cannot write\n").arg(args[1]));
        return 1;
    }
    return 0;
}

QUILLORY_CLI_COMMAND(storageCheck, "check", "FILE", "report the load result of a category file (exit 0 when sound)")
{
    if (args.size() != 1) {
        cli::err(QStringLiteral("usage: quillory-cli check FILE\n"));
        return 2;
    }
    // Unlike dump and resave, check reports every result, including success, on stdout.
    const storage::CategoryLoadResult r = storage::loadCategoryFile(args[0], 0, nullptr);
    const QString error = failureText(r);
    // The line is "STATENAME NUMBER", followed by a space and the reason when failureText gives
    // one.
    cli::out(QStringLiteral("%1 %2%3\n")
                 .arg(storage::loadSaveStateName(r.state))
                 .arg(int(r.state))
                 .arg(error.isEmpty() ? QString() : u' ' + error));
    // Only RESULT_LOADSAVEOKAY counts as sound; every other state returns 1.
    return r.state == storage::RESULT_LOADSAVEOKAY ? 0 : 1;
}
