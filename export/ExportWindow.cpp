// "Export...": the category on screen as a document for other programs.
#include "app/MainWindow.h"
#include "storage/CategorySession.h"
#include "export/CategoryExport.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

// Any special mode is left first. The user then names a file beside the open category, and the
// session's category is exported in the format that the file's extension names.
void MainWindow::exportCategoryAs()
{
    leaveSpecialModes();
    const QFileInfo category(m_session->currentCategoryPath());
    const QString baseName = category.completeBaseName().isEmpty() ? QStringLiteral("Category")
                                                                    : category.completeBaseName();
    QString path = Dialogs::instance().newFileName(
        this, QStringLiteral("Export Category"), QStringLiteral("Export"), category.absolutePath(),
        baseName + QStringLiteral(".html"),
        QStringLiteral("Web page (*.html *.htm);;Markdown (*.md);;Text (*.txt)"));
    if (path.isEmpty())
        return;
    // A missing or unknown suffix means HTML with ".html" appended, so "notes" is saved as
    // "notes.html".
    auto format = exporter::formatFromName(QFileInfo(path).suffix());
    if (!format) {
        format = exporter::Format::Html;
        path += QStringLiteral(".html");
    }
    const QByteArray document = exporter::exportCategory(m_session->categoryModel(), baseName, *format);
    QSaveFile out(path);
    // Open, a write of every byte and commit must all succeed. QSaveFile replaces the file only on
    // commit, and errorString gives the reason shown to the user.
    if (!out.open(QIODevice::WriteOnly) || out.write(document) != document.size() || !out.commit()) {
        showErrorMessage(QStringLiteral("The category could not be exported to\r\n%1\r\n%2")
                             .arg(QDir::toNativeSeparators(path), out.errorString()));
    }
}
