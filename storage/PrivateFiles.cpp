/*
 * POSIX helpers for private storage: reading the umask without changing it, creating folders (or
 * narrowing existing ones) to 0700 and reporting what was found, and reading a known number of
 * bytes from a descriptor. Qt is used only for path encoding and byte buffers.
 */
#include "storage/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

unsigned processUmask()
{
    // Linux shows the mask in /proc/self/status ("Umask:\t0022").
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // A single read of at most 4095 bytes, which leaves room for the terminator that the
        // string search needs.
        char buffer[4096];
        ssize_t n;
        do
            n = ::read(fd, buffer, sizeof buffer - 1);
        while (n < 0 && errno == EINTR);
        ::close(fd);
        if (n > 0) {
            buffer[n] = '\0';
            // Searching for "\nUmask:" matches the field only at the start of a line.
            if (const char *line = std::strstr(buffer, "\nUmask:")) {
                bool ok = false;
                // The value after the colon is parsed as octal: "\t0022", once trimmed, gives 022.
                const unsigned mask =
                    QByteArray(line + 7, int(std::strcspn(line + 7, "\n"))).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mask & 0777;
            }
        }
    }
    // Without /proc: the only way to learn it is to set it for a moment.
    const mode_t mask = ::umask(0077);
    ::umask(mask);
    return unsigned(mask) & 0777;
}

unsigned newFileMode()
{
    // With a umask of 022 this gives 0644.
    return 0666 & ~processUmask();
}

FolderCheck makePrivateFolder(const QString &folder)
{
    const QByteArray name = QFile::encodeName(QDir::cleanPath(folder));
    if (name.isEmpty())
        return FolderCheck::Missing;
    // Only a missing parent (ENOENT) leads to creating the parents and one more mkdir; EEXIST and
    // other errors go on to the checks below.
    if (::mkdir(name.constData(), 0700) != 0 && errno == ENOENT) {
        const QString parent = QFileInfo(QFile::decodeName(name)).absolutePath();
        if (QDir().mkpath(parent))
            ::mkdir(name.constData(), 0700);
    }
    // The folder as it is now, whoever made it: opened once, so that the checks and the change
    // of mode concern the same folder.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        struct stat st;
        // When the path cannot be opened as a folder, stat tells an existing non-folder apart from
        // nothing there.
        return ::stat(name.constData(), &st) == 0 ? FolderCheck::NotAFolder : FolderCheck::Missing;
    }
    struct stat st;
    FolderCheck check = FolderCheck::Private;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        check = FolderCheck::NotAFolder;
    else if (st.st_uid != ::geteuid())
        check = FolderCheck::OtherOwner;
    else if ((st.st_mode & 07777) != 0700 && (::fchmod(fd, 0700) != 0 || ::fstat(fd, &st) != 0 || (st.st_mode & 077) != 0))
        check = FolderCheck::StaysOpen;
    ::close(fd);
    return check;
}

bool readWhole(int fd, qint64 size, QByteArray &out)
{
    try {
        // A size too large to allocate returns false here instead of throwing.
        out.resize(qsizetype(size));
    } catch (const std::bad_alloc &) {
        return false;
    }
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, size_t(out.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before size bytes, so a short file counts as a failure.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace storage
