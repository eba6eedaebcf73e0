#include "storage/CategoryFiles.h"

#include "storage/CategoryFormat.h"
#include "storage/Paths.h"
#include "storage/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace storage {

namespace {
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

FileStamp stampOf(const struct stat &st)
{
    FileStamp s;
    s.exists = true;
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + qint64(st.st_mtim.tv_nsec);
    s.size = qint64(st.st_size);
    return s;
}

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
} // namespace

FileStamp getFileTimestamp(const QString &path)
{
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return FileStamp();
    return stampOf(st);
}

FileStamp fileTimestampOf(int fd)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return FileStamp();
    return stampOf(st);
}

bool fileStampChanged(const QString &path, const FileStamp &recorded)
{
    return getFileTimestamp(path) != recorded;
}

QString repairErrorText(TInternalLoadSaveState state)
{
    switch (state) {
    case RESULT_ERRORINDEX: return QStringLiteral("XML tag not found");
    case RESULT_ERRORPARSE: return QStringLiteral("XML parsing error");
    case RESULT_ERROREMPTY: return QStringLiteral("The file is empty or too short");
    default: return QString();
    }
}

bool isWriteProtected(const QString &path)
{
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return errno != ENOENT;
    return (st.st_mode & kWriteBits) == 0;
}

bool setWriteProtection(const QString &path)
{
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return false;
    return ::chmod(native(path).constData(), (st.st_mode & 07777) & ~kWriteBits) == 0;
}

bool clearWriteProtection(const QString &path)
{
    return realFileSystem().clearReadOnly(path);
}

bool forceFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    QDir().mkpath(path);
    return QFileInfo(path).isDir();
}

QString findFirstCategoryFile(const QString &folder)
{
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.qlw")});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QStringList names = dir.entryList();
    return names.isEmpty() ? QString() : names.first();
}

QString getGrandparentFolder(const QString &filePath)
{
    if (filePath.isEmpty())
        return QString();
    QDir dir = QFileInfo(filePath).absoluteDir();
    if (!dir.cdUp())
        return QString();
    const QString path = dir.absolutePath();
    return path.endsWith(u'/') ? path : path + u'/';
}

bool writeEmptyCategoryFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath() + u'/';
    const QString temp = folder + generateTemporaryFilename(QStringLiteral("QuilloryTempFile"));
    SaveFileSystem &fs = realFileSystem();
    if (!writeNewFile(fs, SaveStep::Write, temp, emptyCategoryFileBytes()))
        return false;
    if (!fs.rename(SaveStep::MoveIntoPlace, temp, path)) {
        fs.remove(SaveStep::MoveIntoPlace, temp);
        return false;
    }
    fs.syncFolder(SaveStep::SyncFolder, folder);
    return true;
}

QString moveDamagedFileAside(const QString &path, const QString &tempFolder, const QString &kind)
{
    QString folder = tempFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString backup = folder + generateTemporaryFilename(kind);
    clearWriteProtection(path);
    // QFile::rename copies and deletes when the folders lie on different file systems.
    return QFile::rename(path, backup) ? backup : QString();
}

QString writeCopyBeside(const QString &categoryPath, QByteArrayView content, QStringView label,
                        const QString &fallbackFolder, const QDateTime &when)
{
    const QFileInfo info(categoryPath);
    const QString name = info.completeBaseName() + QStringLiteral(" (") + label + u' '
        + when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QStringList folders{info.absolutePath()};
    if (!fallbackFolder.isEmpty())
        folders.append(QDir(fallbackFolder).absolutePath());
    for (const QString &folder : std::as_const(folders)) {
        const QString stem = folder + u'/' + name;
        for (int n = 1; n < 100; ++n) {
            const QString path = stem + (n == 1 ? QString() : u' ' + QString::number(n)) + QStringLiteral(").qlw");
            if (QFileInfo::exists(path))
                continue;
            if (writeNewFile(realFileSystem(), SaveStep::Write, path, content))
                return path;
            break; // this folder does not take the file; try the next one
        }
    }
    return QString();
}

} // namespace storage
