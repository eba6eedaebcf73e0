/*
 * Tells the user a file could not be read, fills the caller's format with the file's display name
 * and the error text, and offers to move the file aside into the temp folder. If the user
 * declines, it offers to show the file's folder in the file manager instead.
 */
#include "storage/DamagedFileRepair.h"

#include "platform/Messages.h"
#include "platform/Shell.h"
#include "storage/CategoryFiles.h"
#include "storage/StorageMessages.h"

#include <QApplication>
#include <QFileInfo>

namespace storage {

bool offerRepair(Messages &boxes, const QString &path, const QString &displayName, const QString &kind,
                 TInternalLoadSaveState state, const QString &format, const QString &tempPath)
{
    boxes.showErrorMessage(messages::loadDamaged(path));
    QString text = format;
    // Each value replaces the first "%s" still left, so the display name takes the first one and
    // the error text the second; a format with fewer "%s" just drops the values that have no
    // place.
    for (const QString &value : {displayName, repairErrorText(state)}) {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, value);
    }
    boxes.showInfoMessage(text);
    if (boxes.askYesNo(messages::repairQuestion(displayName))) {
        const QString moved = moveDamagedFileAside(path, tempPath, kind);
        // An empty path means the move failed, so the file stays where it is.
        if (moved.isEmpty())
            return false;
        boxes.showInfoMessage(
            messages::repairRenamed(QFileInfo(moved).fileName(), QFileInfo(moved).absolutePath()));
        return true;
    }
    if (boxes.askYesNo(messages::repairOpenFolderQuestion()))
        showFileInFileManager(path);
    return false;
}

void showFileInFileManager(const QString &path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Shell::showFileInFileManager(path);
    QApplication::restoreOverrideCursor();
}

} // namespace storage
