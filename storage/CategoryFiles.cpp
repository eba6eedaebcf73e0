#include "storage/CategoryFiles.h"

#include "storage/CategoryFormat.h"
#include "storage/Paths.h"
#include "storage/PrivateFiles.h"
#include "storage/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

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
    s.inode = quint64(st.st_ino);
    return s;
}

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr char kModeAttribute[] = "user.quillory.mode";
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

QString repairErrorText(TInternalLoadSaveState state)
{
    switch (state) {
    case RESULT_ERRORINDEX: return QStringLiteral("XML tag not found");
    case RESULT_ERRORPARSE: return QStringLiteral("XML parsing error");
    case RESULT_ERROREMPTY: return QStringLiteral("The file is empty or too short");
    default: return QString();
    }
}

bool isFileReachable(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0;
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
    const QByteArray name = native(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return false;
    const mode_t mode = st.st_mode & 07777;
    if ((mode & kWriteBits) == 0)
        return true; // marked already
    const QByteArray kept = QByteArray::number(uint(mode), 8);
    ::setxattr(name.constData(), kModeAttribute, kept.constData(), size_t(kept.size()), 0);
    return ::chmod(name.constData(), mode & ~kWriteBits) == 0;
}

bool clearWriteProtection(const QString &path)
{
    const QByteArray name = native(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT;
    const mode_t mode = st.st_mode & 07777;
    char kept[16] = {};
    const ssize_t n = ::getxattr(name.constData(), kModeAttribute, kept, sizeof kept - 1);
    if (mode & S_IWUSR) {
        if (n > 0) // a mark removed by hand, or a mode set since
            ::removexattr(name.constData(), kModeAttribute);
        return true;
    }
    bool valid = false;
    const mode_t before = n > 0 ? mode_t(QByteArray(kept, int(n)).toUInt(&valid, 8)) : 0;
    mode_t restored;
    if (valid && (before & ~kWriteBits) == (mode & ~kWriteBits)) {
        restored = before | S_IWUSR;
    } else {
        const mode_t allowed = ~mode_t(processUmask());
        restored = mode | S_IWUSR;
        if ((mode & S_IRGRP) && (allowed & S_IWGRP))
            restored |= S_IWGRP;
        if ((mode & S_IROTH) && (allowed & S_IWOTH))
            restored |= S_IWOTH;
    }
    if (::chmod(name.constData(), restored) != 0)
        return false;
    if (n > 0)
        ::removexattr(name.constData(), kModeAttribute);
    return true;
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
    if (fs.rename(SaveStep::MoveIntoPlace, temp, path) != 0) {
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
    const QByteArray from = native(path);
    struct stat st;
    if (::lstat(native(backup).constData(), &st) == 0)
        return QString(); // never over another file
    if (::rename(from.constData(), native(backup).constData()) == 0)
        return backup;
    if (errno != EXDEV)
        return QString();
    // Another file system: a copy, then the file goes.
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError
        || !writeNewFile(realFileSystem(), SaveStep::Write, backup, bytes, path, nullptr, NewFileMode::CopyOfOriginal))
        return QString();
    if (::unlink(from.constData()) != 0) {
        ::unlink(native(backup).constData());
        return QString();
    }
    return backup;
}

QString writeCopyBeside(const QString &categoryPath, QByteArrayView content, QStringView label,
                        const QString &fallbackFolder, const QDateTime &when, SaveFileSystem &fs)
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
            if (writeNewFile(fs, SaveStep::Write, path, content, categoryPath, nullptr, NewFileMode::CopyOfOriginal))
                return path;
            break; // this folder does not take the file; try the next one
        }
    }
    return QString();
}

QStringList recoverSaveLeftovers(const QString &folder, qint64 minimumAgeSeconds, const QDateTime &now)
{
    static const QRegularExpression leftoverName(QStringLiteral(
        "^QuilloryTempFile_\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\\.tmp$"));
    QStringList recovered;
    QDir dir(folder);
    const QFileInfoList leftovers =
        dir.entryInfoList({QStringLiteral("QuilloryTempFile_*.tmp")}, QDir::Files | QDir::Hidden, QDir::Name);
    if (leftovers.isEmpty())
        return recovered;
    QFileInfoList categories;
    bool categoriesListed = false;
    for (const QFileInfo &leftover : leftovers) {
        if (!leftoverName.match(leftover.fileName()).hasMatch() || leftover.isSymLink())
            continue;
        const QDateTime modified = leftover.lastModified();
        if (modified.secsTo(now) < minimumAgeSeconds)
            continue;
        QFile file(leftover.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (!categoriesListed) {
            categories = dir.entryInfoList({QStringLiteral("*.qlw")}, QDir::Files | QDir::Hidden);
            categoriesListed = true;
        }
        // Only a category of the same size can hold the same bytes: the leftover is read once,
        // and only when there is one.
        QByteArray bytes;
        bool read = false;
        bool duplicate = false;
        for (const QFileInfo &category : std::as_const(categories)) {
            if (category.size() != leftover.size())
                continue;
            if (!std::exchange(read, true))
                bytes = file.read(qint64(256) * 1024 * 1024);
            QFile other(category.absoluteFilePath());
            if (other.open(QIODevice::ReadOnly) && other.readAll() == bytes) {
                duplicate = true;
                break;
            }
        }
        file.close();
        if (duplicate) {
            QFile::remove(leftover.absoluteFilePath());
            continue;
        }
        const QString stem = dir.absolutePath() + QStringLiteral("/Recovered ")
            + modified.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
        for (int n = 1; n < 100; ++n) {
            const QString name = stem + (n == 1 ? QString() : u' ' + QString::number(n)) + QStringLiteral(".qlw");
            // A hard link and an unlink, so that an existing copy is never overwritten.
            if (::link(native(leftover.absoluteFilePath()).constData(), native(name).constData()) == 0) {
                ::unlink(native(leftover.absoluteFilePath()).constData());
                recovered.append(name);
                break;
            }
            if (errno != EEXIST) {
                if (!QFileInfo::exists(name) && QFile::rename(leftover.absoluteFilePath(), name))
                    recovered.append(name);
                break;
            }
        }
    }
    return recovered;
}

} // namespace storage
