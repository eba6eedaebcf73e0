#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString defaultHomeTrash()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Trash");
}

// mkdir that leaves an existing folder alone; the trash's folders are the user's alone.
bool makeFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) == 0)
        return true;
    struct stat st;
    return errno == EEXIST && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The trash folder's "files" and "info" exist (made when missing) and lie on device.
bool prepareTrash(const QByteArray &trash, dev_t device, bool createTrash)
{
    struct stat st;
    if (createTrash) {
        // The home trash may be missing with its parents.
        if (!QDir().mkpath(QFile::decodeName(trash)))
            return false;
    } else if (!makeFolder(trash)) {
        return false;
    }
    if (::lstat(trash.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != device)
        return false;
    return makeFolder(trash + "/files") && makeFolder(trash + "/info");
}

// The mount point the file lies on: the highest folder above it on the same device.
QByteArray topDirectory(const QByteArray &folder, dev_t device)
{
    QByteArray top = folder;
    while (top.size() > 1) {
        const qsizetype slash = top.lastIndexOf('/');
        const QByteArray parent = slash <= 0 ? QByteArray("/") : top.left(slash);
        struct stat st;
        if (::stat(parent.constData(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// "$topdir/.Trash/$uid" when ".Trash" is a real folder with the sticky bit, else
// "$topdir/.Trash-$uid"; empty when neither can be used.
QByteArray topDirectoryTrash(const QByteArray &top, dev_t device)
{
    const QByteArray base = top == "/" ? QByteArray() : top;
    const QByteArray uid = QByteArray::number(uint(::getuid()));
    struct stat st;
    const QByteArray shared = base + "/.Trash";
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray own = shared + '/' + uid;
        if (prepareTrash(own, device, false))
            return own;
    }
    const QByteArray own = base + "/.Trash-" + uid;
    if (prepareTrash(own, device, false))
        return own;
    return QByteArray();
}

} // namespace

TrashResult moveToTrash(const QString &path, const QString &homeTrash, const QDateTime &when)
{
    TrashResult result;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray file = native(absolute);
    struct stat st;
    if (::lstat(file.constData(), &st) != 0) {
        result.error = systemError(errno);
        return result;
    }
    const QByteArray folder = native(QFileInfo(absolute).absolutePath());

    // The home trash when it is on the file's file system, else the trash of that mount.
    QByteArray trash = native(homeTrash.isEmpty() ? defaultHomeTrash() : QDir::cleanPath(homeTrash));
    bool inHome = false;
    {
        QDir().mkpath(QFile::decodeName(trash));
        struct stat ts;
        inHome = ::stat(trash.constData(), &ts) == 0 && ts.st_dev == st.st_dev && prepareTrash(trash, st.st_dev, true);
    }
    QByteArray top;
    if (!inHome) {
        top = topDirectory(folder, st.st_dev);
        trash = topDirectoryTrash(top, st.st_dev);
        if (trash.isEmpty()) {
            result.error = QStringLiteral("There is no trash folder on the drive of this file that could take it.");
            return result;
        }
    }

    // Path= is absolute in the home trash and relative to the mount in a mount's trash.
    QByteArray recorded = file;
    if (!inHome && top != "/")
        recorded = file.mid(top.size() + 1);
    else if (!inHome)
        recorded = file.mid(1);
    // Path= holds the bytes of the path percent-encoded, whatever their encoding.
    const QByteArray infoText = "[Trash Info]\nPath=" + recorded.toPercentEncoding("/") + "\nDeletionDate="
        + when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";

    // A name free in both folders; the info file is created first and claims it.
    const QByteArray name = file.mid(file.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray stem = dot > 0 ? name.left(dot) : name;
    const QByteArray suffix = dot > 0 ? name.mid(dot) : QByteArray();
    for (int n = 1; n < 1000; ++n) {
        const QByteArray candidate = n == 1 ? name : stem + '.' + QByteArray::number(n) + suffix;
        const QByteArray infoPath = trash + "/info/" + candidate + ".trashinfo";
        const QByteArray target = trash + "/files/" + candidate;
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            result.error = systemError(errno);
            return result;
        }
        struct stat existing;
        if (::lstat(target.constData(), &existing) == 0) { // a leftover without its info file
            ::close(fd);
            ::unlink(infoPath.constData());
            continue;
        }
        const bool written = ::write(fd, infoText.constData(), size_t(infoText.size())) == ssize_t(infoText.size());
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            const int error = errno;
            ::unlink(infoPath.constData());
            result.error = systemError(error);
            return result;
        }
        if (::rename(file.constData(), target.constData()) != 0) {
            const int error = errno;
            ::unlink(infoPath.constData());
            result.error = systemError(error);
            return result;
        }
        result.ok = true;
        result.trashedPath = QFile::decodeName(target);
        result.infoPath = QFile::decodeName(infoPath);
        return result;
    }
    result.error = QStringLiteral("The trash holds too many files of this name.");
    return result;
}

} // namespace platform
