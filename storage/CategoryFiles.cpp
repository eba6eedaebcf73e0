/*
 * Wraps POSIX calls for category storage. These cover change stamps from stat, write protection
 * that clears the write bits and keeps the old mode in an extended attribute, folder helpers, and
 * copies written through the save helpers. Leftovers of unfinished saves are handled in two steps.
 * findSaveLeftovers only lists and stats names, claiming each file in a process-wide set behind a
 * mutex. recoverSaveLeftovers then opens each file and checks it is unchanged, then deletes it as
 * a duplicate of a category or links it to a new name. A file stays claimed until release drops
 * it.
 */
#include "storage/CategoryFiles.h"

#include "storage/CategoryFormat.h"
#include "storage/Paths.h"
#include "storage/PrivateFiles.h"
#include "storage/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <set>
#include <tuple>
#include <utility>

#include <cerrno>
#include <fcntl.h>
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
    // Stamps are in nanoseconds: 10 s and 250 ns give 10000000250, so stamps differ below one
    // second where the file system records it.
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
    // A missing file is not protected, but any other stat failure counts as protected.
    if (::stat(native(path).constData(), &st) != 0)
        return errno != ENOENT;
    // Only a mode with none of the three write bits counts: 0444 is protected, while 0644 and 0464
    // are not.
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
    // The mode is kept as octal text: 0644 is stored as "644", and the file becomes 0444. The
    // chmod follows whatever setxattr returns.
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
    // An owner write bit means there is no mark: true is returned at once, and any kept mode is
    // dropped so it cannot be applied later.
    if (mode & S_IWUSR) {
        if (n > 0) // a mark removed by hand, or a mode set since
            ::removexattr(name.constData(), kModeAttribute);
        return true;
    }
    bool valid = false;
    const mode_t before = n > 0 ? mode_t(QByteArray(kept, int(n)).toUInt(&valid, 8)) : 0;
    mode_t restored;
    // The kept mode is used only when it differs from the present one in write bits alone. Kept
    // "644" with present 0444 restores 0644; a present 0400 means the mode was changed since.
    if (valid && (before & ~kWriteBits) == (mode & ~kWriteBits)) {
        restored = before | S_IWUSR;
    } else {
        // With no usable kept mode, take present 0444 and a umask of 022: the owner gains write,
        // but the umask forbids it for group and others, giving 0644.
        const mode_t allowed = ~mode_t(processUmask());
        restored = mode | S_IWUSR;
        if ((mode & S_IRGRP) && (allowed & S_IWGRP))
            restored |= S_IWGRP;
        if ((mode & S_IROTH) && (allowed & S_IWOTH))
            restored |= S_IWOTH;
    }
    // The attribute is removed only after the chmod succeeds, so a failed restore keeps the old
    // mode for a later try.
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
    // mkpath's result is not used; the folder's presence afterwards decides, so a folder made
    // meanwhile by another process still counts.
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
    // For /a/b/c.qlw the file's folder is /a/b, and one level up gives "/a" plus a delimiter,
    // "/a/". For /a/c.qlw the result is "/", which already ends in one. A file in / has no level
    // up and gives an empty string.
    QDir dir = QFileInfo(filePath).absoluteDir();
    if (!dir.cdUp())
        return QString();
    const QString path = dir.absolutePath();
    return path.endsWith(u'/') ? path : path + u'/';
}

bool writeEmptyCategoryFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath() + u'/';
    // The temporary file sits in the target's own folder, so the rename below stays on one file
    // system.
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
    // rename replaces an existing target without asking, so the backup name is checked first;
    // lstat also sees a dangling link there.
    if (::lstat(native(backup).constData(), &st) == 0)
        return QString(); // never over another file
    if (::rename(from.constData(), native(backup).constData()) == 0)
        return backup;
    // Only a move across file systems is retried, as a copy; any other rename failure gives up.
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
    // If the original cannot be removed, the copy goes too, so the file never ends up in two
    // places.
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
            // The first name has no number, then 2 to 99 follow, e.g. "Notes (conflict
            // <time>).qlw", then "Notes (conflict <time> 2).qlw"; taken names are skipped.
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

namespace {

// A leftover as the system knows it: device, inode, size, modification time.
using LeftoverIdentity = std::tuple<quint64, quint64, qint64, qint64>;

LeftoverIdentity identityOf(const SaveLeftover &l)
{
    return {l.device, l.inode, l.size, l.modifiedNs};
}

LeftoverIdentity identityOf(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000LL + qint64(st.st_mtim.tv_nsec)};
}

// The leftovers claimed by a scan this run: being examined, or examined and still there.
QMutex claimedLock;
std::set<LeftoverIdentity> &claimed()
{
    static std::set<LeftoverIdentity> set;
    return set;
}

bool claim(const SaveLeftover &l)
{
    QMutexLocker lock(&claimedLock);
    // insert reports whether the identity was new, so of two scans finding the same file only the
    // first claims it.
    return claimed().insert(identityOf(l)).second;
}

// A leftover that is gone may come back as another file with the same inode.
void release(const SaveLeftover &l)
{
    QMutexLocker lock(&claimedLock);
    claimed().erase(identityOf(l));
}

// Whether path holds exactly bytes.
bool holdsBytes(const QString &path, const QByteArray &bytes)
{
    QFile other(path);
    if (!other.open(QIODevice::ReadOnly) || other.size() != bytes.size())
        return false;
    return other.readAll() == bytes;
}

bool sameFile(const QString &path, const struct stat &st)
{
    struct stat now;
    // lstat looks at a link placed at the name itself and never follows it; device and inode
    // together name one file.
    return ::lstat(native(path).constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

} // namespace

SaveLeftoverScan findSaveLeftovers(const QString &folder, qint64 minimumAgeSeconds, const QDateTime &now)
{
    static const QRegularExpression leftoverName(QStringLiteral(
        "^QuilloryTempFile_\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\\.tmp$"));
    SaveLeftoverScan scan;
    QDir dir(folder);
    scan.folder = dir.absolutePath();
    const QStringList names =
        dir.entryList({QStringLiteral("QuilloryTempFile_*.tmp")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    const qint64 nowNs = now.toMSecsSinceEpoch() * 1000000LL;
    const uid_t user = ::geteuid();
    for (const QString &name : names) {
        if (!leftoverName.match(name).hasMatch())
            continue;
        const QString path = scan.folder + u'/' + name;
        struct stat st;
        // Regular files of the user's own; links, and files of others, are none of the user's saves.
        if (::lstat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user)
            continue;
        SaveLeftover l;
        l.path = path;
        std::tie(l.device, l.inode, l.size, l.modifiedNs) = identityOf(st);
        // Age is tested before claim, and || stops at the first true. With minimumAgeSeconds 600,
        // a file written 300 s ago is skipped unclaimed, so a later scan can still take it.
        if (nowNs - l.modifiedNs < minimumAgeSeconds * 1000000000LL || !claim(l))
            continue;
        scan.leftovers.push_back(std::move(l));
    }
    if (scan.leftovers.empty())
        return scan;
    // Only a category of the same size can hold the same bytes.
    const QFileInfoList categories = dir.entryInfoList({QStringLiteral("*.qlw")}, QDir::Files | QDir::Hidden);
    // needsReading turns true once any leftover's size equals any category's size; otherwise the
    // leftovers can only be renamed.
    for (const SaveLeftover &l : scan.leftovers) {
        for (const QFileInfo &category : categories)
            scan.needsReading = scan.needsReading || category.size() == l.size;
    }
    return scan;
}

QStringList recoverSaveLeftovers(const SaveLeftoverScan &scan)
{
    QStringList recovered;
    if (scan.leftovers.empty())
        return recovered;
    QDir dir(scan.folder);
    const QFileInfoList categories = dir.entryInfoList({QStringLiteral("*.qlw")}, QDir::Files | QDir::Hidden);
    for (const SaveLeftover &leftover : scan.leftovers) {
        const QByteArray from = native(leftover.path);
        // O_NOFOLLOW refuses a link at the name, and O_NONBLOCK keeps a special file from blocking
        // the open.
        const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            release(leftover); // gone, or not to be read: the next scan sees what it is then
            continue;
        }
        struct stat st;
        // The very file found: replaced since, it is another one (the next scan looks at it).
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || identityOf(st) != identityOf(leftover)) {
            ::close(fd);
            release(leftover);
            continue;
        }
        bool duplicate = false;
        QByteArray bytes;
        bool read = false;
        for (const QFileInfo &category : categories) {
            if (category.size() != leftover.size)
                continue;
            // The bytes are read at most once, at the first category of equal size, where
            // std::exchange flips read. A failed read ends the comparison, so the leftover is
            // recovered rather than removed.
            if (!std::exchange(read, true) && !readWhole(fd, leftover.size, bytes))
                break;
            if (holdsBytes(category.absoluteFilePath(), bytes)) {
                duplicate = true;
                break;
            }
        }
        ::close(fd);
        if (duplicate) {
            // The name is unlinked only while it still refers to the file that was read.
            if (sameFile(leftover.path, st) && ::unlink(from.constData()) == 0)
                release(leftover);
            continue; // one that cannot be removed stays claimed: it is not read again
        }
        const QString stem = dir.absolutePath() + QStringLiteral("/Recovered ")
            + QDateTime::fromMSecsSinceEpoch(leftover.modifiedNs / 1000000LL)
                  .toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
        // When all 99 names are taken, the leftover stays where it is and remains claimed.
        for (int n = 1; n < 100; ++n) {
            const QString name = stem + (n == 1 ? QString() : u' ' + QString::number(n)) + QStringLiteral(".qlw");
            const QByteArray to = native(name);
            // A hard link and an unlink, so that an existing copy is never overwritten.
            if (::link(from.constData(), to.constData()) == 0) {
                // Only when the new name proves to be this very file is the old name unlinked, so
                // the data keeps at least one name throughout.
                if (!sameFile(name, st)) { // the name was replaced between the look and the link
                    ::unlink(to.constData());
                    break;
                }
                ::unlink(from.constData());
                recovered.append(name);
                release(leftover);
                break;
            }
            // EEXIST moves on to the next number. Any other failure, such as a file system
            // refusing hard links, falls back to a rename, which runs only when the name is free
            // and the leftover is unchanged.
            if (errno != EEXIST) {
                if (!QFileInfo::exists(name) && sameFile(leftover.path, st) && QFile::rename(leftover.path, name)) {
                    recovered.append(name);
                    release(leftover);
                }
                break;
            }
        }
    }
    return recovered;
}

QStringList recoverSaveLeftovers(const QString &folder, qint64 minimumAgeSeconds, const QDateTime &now)
{
    return recoverSaveLeftovers(findSaveLeftovers(folder, minimumAgeSeconds, now));
}

} // namespace storage
