/*
 * Guesses the category to load at start, trying the command line first and the saved settings
 * second.
 */
#include "app/StartupCategory.h"

#include "app/HandOffRecord.h"
#include "settings/SettingsFile.h"
#include "storage/Paths.h"

#include <QDir>
#include <QFileInfo>

QString likelyStartCategory(const QStringList &parameters, const QString &programFolder)
{
    // Walking backwards makes the last existing file win: for the parameters a.qlw b.qlw, with
    // both files existing, b.qlw is returned.
    for (qsizetype i = parameters.size() - 1; i >= 0; --i) {
        const QString &p = parameters.at(i);
        if (p.isEmpty() || handoff::isIgnoredSwitch(p))
            continue;
        const QFileInfo file(p);
        if (file.isFile())
            return QDir::cleanPath(file.absoluteFilePath());
    }
    storage::StorageLocations locations;
    if (!locations.findSettingsFolder())
        return QString();
    TUser user;
    readUserFile(user, locations.getSettingsFileAndPath(), programFolder, storage::RetryWait());
    // Any load result other than okay gives an empty guess instead of a possibly stale path.
    if (user.userInternalLoadSaveState != storage::RESULT_LOADSAVEOKAY)
        return QString();
    // The stored path goes through resolvedPath with programFolder and is kept only when it is
    // absolute and names an existing file.
    const QString last = resolvedPath(user.userLastSelectedFileAndPath, programFolder);
    if (!QDir::isAbsolutePath(last) || !QFileInfo(last).isFile())
        return QString();
    return QDir::cleanPath(last);
}
