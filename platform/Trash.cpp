#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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

// Why a trash folder (or its "files" or "info") may not be used, empty when it may: it must be
// a real folder (not a symbolic link: it could lead anywhere) of the user's own, on device, and
// a trash on a shared drive must be closed to everyone else. Anything else may have been made
// by another user to read (and delete) what the user throws away.
QString refusal(const QByteArray &path, dev_t device, bool closed)
{
    struct stat st;
    QString why;
    if (::lstat(path.constData(), &st) != 0)
        why = QStringLiteral("it cannot be made (%1)").arg(systemError(errno));
    else if (S_ISLNK(st.st_mode))
        why = QStringLiteral("it is a symbolic link");
    else if (!S_ISDIR(st.st_mode))
        why = QStringLiteral("it is not a folder");
    else if (st.st_uid != ::geteuid())
        why = QStringLiteral("it belongs to another user");
    else if (st.st_dev != device)
        why = QStringLiteral("it lies on another drive");
    else if (closed && (st.st_mode & 077) != 0)
        why = QStringLiteral("other users may open it (its mode is %1)").arg(st.st_mode & 07777, 4, 8, QChar(u'0'));
    if (why.isEmpty())
        return why;
    return QStringLiteral("The trash folder \"%1\" is not used: %2.").arg(QFile::decodeName(path), why);
}

// The trash folder with its "files" and "info" (made where missing, 0700) may be used; else
// the reason is added to refused. The home trash may be missing with its parents; a trash on
// a shared drive must be closed to others.
bool prepareTrash(const QByteArray &trash, dev_t device, bool home, QStringList &refused)
{
    if (home)
        QDir().mkpath(QFile::decodeName(trash));
    else
        ::mkdir(trash.constData(), 0700);
    for (const QByteArray &folder : {trash, QByteArray(trash + "/files"), QByteArray(trash + "/info")}) {
        if (folder != trash)
            ::mkdir(folder.constData(), 0700);
        const QString why = refusal(folder, device, !home);
        if (!why.isEmpty()) {
            refused.append(why);
            return false;
        }
    }
    return true;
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

// "$topdir/.Trash/$uid" when ".Trash" is a real folder with the sticky bit (only then may
// nobody remove or replace what another user put there), else "$topdir/.Trash-$uid"; empty
// when neither can be used (refused says why).
QByteArray topDirectoryTrash(const QByteArray &top, dev_t device, QStringList &refused)
{
    const QByteArray base = top == "/" ? QByteArray() : top;
    const QByteArray uid = QByteArray::number(uint(::getuid()));
    struct stat st;
    const QByteArray shared = base + "/.Trash";
    if (::lstat(shared.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            refused.append(QStringLiteral("The trash folder \"%1\" is not used: it is a symbolic link.")
                               .arg(QFile::decodeName(shared)));
        else if (S_ISDIR(st.st_mode) && !(st.st_mode & S_ISVTX))
            refused.append(QStringLiteral("The trash folder \"%1\" is not used: it has no sticky bit, so anybody "
                                          "may remove or replace its content.")
                               .arg(QFile::decodeName(shared)));
        else if (S_ISDIR(st.st_mode) && prepareTrash(shared + '/' + uid, device, false, refused))
            return shared + '/' + uid;
    }
    const QByteArray own = base + "/.Trash-" + uid;
    if (prepareTrash(own, device, false, refused))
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
    QStringList refused;
    bool inHome = false;
    {
        QDir().mkpath(QFile::decodeName(trash));
        struct stat ts;
        inHome = ::stat(trash.constData(), &ts) == 0 && ts.st_dev == st.st_dev
            && prepareTrash(trash, st.st_dev, true, refused);
    }
    QByteArray top;
    if (!inHome) {
        top = topDirectory(folder, st.st_dev);
        trash = topDirectoryTrash(top, st.st_dev, refused);
        if (trash.isEmpty()) {
            result.error = QStringLiteral("There is no trash folder on the drive of this file that could take it.");
            if (!refused.isEmpty())
                result.error += QStringLiteral("\r\n") + refused.join(QStringLiteral("\r\n"));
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
