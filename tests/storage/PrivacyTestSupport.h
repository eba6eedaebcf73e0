#pragma once
// What privacy tests need: another user (a forked child that becomes user "nobody", possible
// only for root), another file system (a tmpfs mounted for the test, or /dev/shm), a fixed umask
// and the modes of files.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace privacytest {

inline constexpr uid_t otherUid = 65534; // nobody
inline constexpr gid_t otherGid = 65534;

// Runs action in a child process as user nobody; its result (0 to 125) is returned. Nothing when
// the user cannot be changed here. action runs after fork: plain system calls only.
inline std::optional<int> asOtherUser(const std::function<int()> &action)
{
    if (::geteuid() != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(otherGid) != 0 || ::setuid(otherUid) != 0 || ::geteuid() == 0)
            ::_exit(126);
        ::_exit(action());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 126)
        return std::nullopt;
    return WEXITSTATUS(status);
}

// Whether user nobody can read a byte of path; nothing where that cannot be tried.
inline std::optional<bool> otherUserCanRead(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const std::optional<int> r = asOtherUser([&name] {
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return 1;
        char c;
        const bool read = ::read(fd, &c, 1) >= 0;
        ::close(fd);
        return read ? 0 : 1;
    });
    if (!r)
        return std::nullopt;
    return *r == 0;
}

inline struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Permission bits (with setuid, setgid and sticky) of path itself (a link is not followed).
inline unsigned modeOf(const QString &path)
{
    return unsigned(statOf(path).st_mode & 07777);
}

inline void setMode(const QString &path, unsigned mode)
{
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

// The umask for the scope.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// A folder on a file system other than the temp folder's: the root of a tmpfs mounted for the
// test where the system allows it, else a new folder in /dev/shm. path() is empty when there
// is neither.
class OtherFileSystem {
public:
    OtherFileSystem()
    {
        const QByteArray point = QFile::encodeName(m_mountPoint.path());
        if (m_mountPoint.isValid()
            && ::mount("tmpfs", point.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64m,mode=1777") == 0) {
            m_mounted = true;
            m_path = m_mountPoint.path();
            return;
        }
        m_shm.emplace(QStringLiteral("/dev/shm/quillory-XXXXXX"));
        struct stat a, b;
        if (m_shm->isValid() && ::stat(QFile::encodeName(m_shm->path()).constData(), &a) == 0
            && ::stat(QFile::encodeName(QDir::tempPath()).constData(), &b) == 0 && a.st_dev != b.st_dev)
            m_path = m_shm->path();
    }
    ~OtherFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    }
    OtherFileSystem(const OtherFileSystem &) = delete;
    OtherFileSystem &operator=(const OtherFileSystem &) = delete;

    const QString &path() const { return m_path; }
    // The folder is the top of its own file system (a mount made for the test).
    bool isOwnMount() const { return m_mounted; }

private:
    QTemporaryDir m_mountPoint;
    std::optional<QTemporaryDir> m_shm;
    QString m_path;
    bool m_mounted = false;
};

// Removes path: a link or file itself, a folder with everything in it (links inside are removed,
// never followed).
inline void removeTree(const QString &path)
{
    const struct stat st = statOf(path);
    if (S_ISDIR(st.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(QFile::encodeName(path).constData());
}

} // namespace privacytest
