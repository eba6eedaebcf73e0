/*
 * Runs the export command: asks for a file name beside the current category, picks the format from
 * the name's extension, builds the document with exportCategory and saves it through QSaveFile,
 * reporting any failure through Messages.
 */
#include "export/ExportCommand.h"

#include "export/CategoryExport.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "storage/CategorySession.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace exporter {

void exportCategoryAs(CategorySession &session, Messages &messages)
{
    const QFileInfo category(session.currentCategoryPath());
    // A category with no file path has an empty base name, so "Category" names both the suggested
    // file and the exported document.
    const QString baseName = category.completeBaseName().isEmpty() ? QStringLiteral("Category")
                                                                    : category.completeBaseName();
    QString path = Dialogs::instance().newFileName(
        messages.dialogParent(), QStringLiteral("Export Category"), QStringLiteral("Export"), category.absolutePath(),
        baseName + QStringLiteral(".html"),
        QStringLiteral("Web page (*.html *.htm);;Markdown (*.md);;Text (*.txt)"));
    if (path.isEmpty())
        return;
    // A suffix that formatFromName does not accept, including none at all, falls back to HTML:
    // "notes" becomes "notes.html".
    auto format = formatFromName(QFileInfo(path).suffix());
    if (!format) {
        format = Format::Html;
        path += QStringLiteral(".html");
    }
    const QByteArray document = exportCategory(session.categoryModel(), baseName, *format);
    QSaveFile out(path);
    // QSaveFile puts the target in place only on commit, so a failed open or a short write leaves
    // any earlier file at path untouched.
    if (!out.open(QIODevice::WriteOnly) || out.write(document) != document.size() || !out.commit()) {
        messages.showErrorMessage(QStringLiteral("The category could not be exported to\r\n%1\r\n%2")
                             .arg(QDir::toNativeSeparators(path), out.errorString()));
    }
}

} // namespace exporter
