/*
 * Works out the storage folders: the program, portable and XDG-based ones, each made absolute with
 * a trailing delimiter. It also makes GUID-based temp names and the relative paths stored in
 * portable mode. StorageLocations keeps the chosen category file, settings folder and temp folder;
 * when a choice is missing, its getters search the standard folders and set settingsChanged when
 * the choice must be written to the settings. Errors reach the caller only through the plainError
 * callback. The category getter and setter also change the process's current folder.
 */
#include "storage/Paths.h"

#include "storage/CategoryFiles.h"
#include "storage/PrivateFiles.h"
#include "storage/StorageMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace storage {

namespace {

const QString kSubfolder = QStringLiteral("Quillory Editor");

// Empty stays empty, so a missing folder never turns into the root "/".
QString withDelimiter(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString absoluteFolder(const QString &folder)
{
    return withDelimiter(QDir::cleanPath(QDir(folder).absolutePath()));
}

// An unset or relative value is ignored, as the XDG rules ask: XDG_CONFIG_HOME="cfg" gives the
// fallback ~/.config.
QString environmentFolder(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() || !QDir::isAbsolutePath(value) ? fallback : value;
}

} // namespace

bool isAutomatic(QStringView value)
{
    return value.compare(u"AUTOMATIC", Qt::CaseInsensitive) == 0;
}

QString getProgramFolder()
{
    // Before or without a QCoreApplication object, the current folder is used instead.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return absoluteFolder(dir);
}

QString getPortableDatabaseFolder() { return getProgramFolder() + QStringLiteral("Database/"); }
QString getPortableTempFolder() { return getProgramFolder() + QStringLiteral("Temp/"); }
QString getSettingsSubfolder() { return getProgramFolder() + QStringLiteral("Settings/"); }

QString getDefaultDatabaseFolder()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to ~/Documents when Qt knows no documents location.
    if (docs.isEmpty())
        docs = QDir::homePath() + QStringLiteral("/Documents");
    return absoluteFolder(docs + u'/' + kSubfolder);
}

QString getAppDataFolder()
{
    const QString config = environmentFolder("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
    return absoluteFolder(config + u'/' + kSubfolder);
}

QString getCommonAppDataFolder()
{
    // The first absolute entry of the colon-separated list wins, and /etc/xdg is used when there
    // is none; ":rel:/opt/xdg:/etc/xdg" gives /opt/xdg.
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    QString first = QStringLiteral("/etc/xdg");
    for (const QString &d : dirs.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d)) {
            first = d;
            break;
        }
    return absoluteFolder(first + u'/' + kSubfolder);
}

QString privateStateFolder(QStringView name)
{
    // What goes here holds notes (being saved, or typed since the last save): the folder, and the
    // program's folder above it, are the user's alone, also when they were made with wider modes
    // before.
    const QString state = environmentFolder("XDG_STATE_HOME", QDir::homePath() + QStringLiteral("/.local/state"));
    const QString own = QDir::cleanPath(state + u'/' + kSubfolder);
    const QString folder = own + u'/' + name;
    // The program's own folder is narrowed first; made only as a missing parent of folder, it
    // would keep the umask's modes.
    makePrivateFolder(own);
    makePrivateFolder(folder);
    // Returned without a trailing delimiter, unlike the other folder getters.
    return folder;
}

QString getSystemTempFolder()
{
    return privateStateFolder(u"Temp");
}

QString generateTemporaryFilename(QStringView prefix)
{
    return prefix.toString() + u'_' + QUuid::createUuid().toString(QUuid::WithBraces).toUpper() +
           QStringLiteral(".tmp");
}

QString makePathRelativeIfPortable(const QString &path, bool portable, const QString &programFolder)
{
    // Relative paths, AUTOMATIC and empty values pass through unchanged, so applying this twice
    // changes nothing.
    if (!portable || isAutomatic(path) || path.isEmpty() || !QDir::isAbsolutePath(path))
        return path;
    QString relative = QDir(programFolder).relativeFilePath(path);
    // relativeFilePath drops a trailing '/', so it is put back: "/p/Temp/" with the program folder
    // "/p/" gives "Temp/".
    if (path.endsWith(u'/') && !relative.endsWith(u'/'))
        relative += u'/';
    return relative;
}

QString makePathAbsolute(const QString &path, const QString &programFolder)
{
    if (path.isEmpty() || isAutomatic(path) || QDir::isAbsolutePath(path))
        return path;
    // cleanPath resolves ".." against the program folder: "../Data/" under "/p/" gives "/Data",
    // and the delimiter is then restored to "/Data/".
    QString absolute = QDir::cleanPath(withDelimiter(programFolder) + path);
    if (path.endsWith(u'/'))
        absolute = withDelimiter(absolute);
    return absolute;
}

// --- StorageLocations ----------------------------------------------------------------------

QString StorageLocations::getEDITORCategoryFileAndPath()
{
    // An explicit folder and name win outright, even when the file does not exist yet.
    if (!categoryFolder.isEmpty() && !categoryFileName.isEmpty() && !isAutomatic(categoryFileName))
        return QDir::cleanPath(QDir(categoryFolder).absoluteFilePath(categoryFileName));

    bool found = false;
    // Otherwise a stored full path to an existing file is split into its folder and name.
    if (!isAutomatic(categoryFileName) && !categoryFileAndPath.isEmpty() && QFileInfo(categoryFileAndPath).isFile()) {
        const QFileInfo info(categoryFileAndPath);
        categoryFolder = absoluteFolder(info.absolutePath());
        categoryFileName = info.fileName();
        found = true;
    }
    if (!found) {
        // The search order is the portable database folder, then the program folder; otherwise
        // documents, user config, then system config. The first folder holding a category file
        // wins, and the choice is marked for saving.
        const QStringList folders = isPortable
            ? QStringList{getPortableDatabaseFolder(), getProgramFolder()}
            : QStringList{getDefaultDatabaseFolder(), getAppDataFolder(), getCommonAppDataFolder()};
        for (const QString &folder : folders) {
            const QString name = findFirstCategoryFile(folder);
            if (!name.isEmpty()) {
                categoryFolder = absoluteFolder(folder);
                categoryFileName = name;
                categoryFileAndPath = categoryFolder + name;
                settingsChanged = true;
                found = true;
                break;
            }
        }
    }
    // When nothing is found, the default name in the mode's database folder is used; that folder
    // need not exist yet.
    if (!found) {
        categoryFolder = isPortable ? getPortableDatabaseFolder() : getDefaultDatabaseFolder();
        categoryFileName = QString::fromUtf16(defaultCategoryFileName);
        settingsChanged = true;
    }
    if (categoryFolder.isEmpty()) {
        reportPlainError(messages::categoryPathError());
        return QString::fromUtf16(errorPath);
    }
    // The process's current folder moves to the category folder, so later relative paths resolve
    // there.
    QDir::setCurrent(categoryFolder);
    return QDir::cleanPath(categoryFolder + categoryFileName);
}

void StorageLocations::setEDITORCategoryFileAndPath(const QString &path)
{
    const QFileInfo info(path);
    categoryFileName = info.fileName();
    // A bare name or AUTOMATIC gives the default file in the mode's database folder, and the bare
    // name is replaced by the default name.
    if (path.contains(u'/') && !isAutomatic(path)) {
        categoryFolder = absoluteFolder(info.absolutePath());
    } else {
        categoryFolder = isPortable ? getPortableDatabaseFolder() : getDefaultDatabaseFolder();
        categoryFileName = QString::fromUtf16(defaultCategoryFileName);
        settingsChanged = true;
    }
    // A missing folder is created before it becomes the current folder.
    if (!QFileInfo(categoryFolder).isDir())
        forceFolder(categoryFolder);
    QDir::setCurrent(categoryFolder);
    categoryFileAndPath = QDir::cleanPath(categoryFolder + categoryFileName);
}

QString StorageLocations::getEDITORCategoryFileName() const
{
    if (QFileInfo(categoryFolder + categoryFileName).isFile())
        return categoryFileName;
    return QString::fromUtf16(defaultCategoryFileName);
}

bool StorageLocations::findSettingsFolder()
{
    // The settings subfolder and the program folder are searched before the XDG folders;
    // settingsFolder is left as it was when none of them holds the file.
    const QStringList folders{getSettingsSubfolder(), getProgramFolder(), getAppDataFolder(), getCommonAppDataFolder()};
    for (const QString &folder : folders) {
        if (QFileInfo(folder + QString::fromUtf16(settingsFileName)).isFile()) {
            settingsFolder = folder;
            return true;
        }
    }
    return false;
}

QString StorageLocations::automaticTempFolder() const
{
    // In portable mode the Temp folder beside the program is used if it exists or can be made;
    // otherwise the per-user state folder is used.
    if (isPortable) {
        // Narrowed to the user where the user owns it and the stick's file system keeps modes.
        const QString portable = getPortableTempFolder();
        makePrivateFolder(portable);
        if (QFileInfo(portable).isDir())
            return portable;
    }
    return getSystemTempFolder();
}

void StorageLocations::setTempPath(const QString &value)
{
    if (!isAutomatic(value) && !value.isEmpty() && QFileInfo(value).isDir())
        tempPath = absoluteFolder(value);
    else
        tempPath = automaticTempFolder();
}

bool StorageLocations::isTempPathAutomatic() const
{
    const QString automatic = isPortable ? getPortableTempFolder() : getSystemTempFolder();
    // Delimiters are added on both sides because the system temp folder comes without one.
    return withDelimiter(tempPath) == withDelimiter(automatic);
}

QString StorageLocations::generateTemporaryFilenameInTempPath(QStringView prefix) const
{
    return withDelimiter(tempPath) + generateTemporaryFilename(prefix);
}

QString StorageLocations::createEmptyTempFile(const QString &folder, QStringView prefix)
{
    const QString base = folder.isEmpty() ? automaticTempFolder() : folder;
    const QString name = withDelimiter(base) + generateTemporaryFilename(prefix);
    QFile file(name);
    // NewOnly fails on an existing name, so an existing file is never reused; the new file stays
    // empty and is closed when QFile goes out of scope.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        reportPlainError(messages::tempFileNotCreated(withDelimiter(base)));
        return QString::fromUtf16(errorPath);
    }
    return name;
}

QString StorageLocations::createEmptyTempFileInTempPath()
{
    QString name = createEmptyTempFile(tempPath, u"QuilloryTempFile");
    // On failure the temp path falls back to the automatic folder and one more attempt is made;
    // that second result is returned as it is, possibly "ERROR".
    if (name == QString::fromUtf16(errorPath) || name.isEmpty()) {
        tempPath = withDelimiter(automaticTempFolder());
        name = createEmptyTempFile(tempPath, u"QuilloryTempFile");
    }
    return name;
}

} // namespace storage
