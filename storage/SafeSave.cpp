#include "storage/SafeSave.h"

#include "storage/Paths.h"
#include "storage/StorageMessages.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Folder of a path with a trailing delimiter.
QString folderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString withDelimiter(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool copyVia(SaveFileSystem &fs, SaveStep step, const QString &from, const QString &to,
             const QString &permissionsOf)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    return writeNewFile(fs, step, to, bytes, permissionsOf);
}

} // namespace

// --- Real file operations ------------------------------------------------------------------

int SaveFileSystem::createFile(SaveStep, const QString &path)
{
    int fd;
    do
        fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

qint64 SaveFileSystem::write(SaveStep, int fd, const char *data, qint64 size)
{
    ssize_t n;
    do
        n = ::write(fd, data, size_t(size));
    while (n < 0 && errno == EINTR);
    return qint64(n);
}

bool SaveFileSystem::sync(SaveStep, int fd)
{
    return ::fsync(fd) == 0;
}

bool SaveFileSystem::close(SaveStep, int fd)
{
    return ::close(fd) == 0;
}

int SaveFileSystem::hardLink(SaveStep, const QString &existing, const QString &newName)
{
    return ::link(native(existing).constData(), native(newName).constData()) == 0 ? 0 : errno;
}

bool SaveFileSystem::rename(SaveStep, const QString &from, const QString &to)
{
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

bool SaveFileSystem::remove(SaveStep, const QString &path)
{
    return ::unlink(native(path).constData()) == 0;
}

bool SaveFileSystem::syncFolder(SaveStep, const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool SaveFileSystem::sameFileSystem(const QString &folderA, const QString &folderB)
{
    struct stat a, b;
    if (::stat(native(folderA).constData(), &a) != 0 || ::stat(native(folderB).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev;
}

bool SaveFileSystem::copyPermissions(const QString &path, int fd)
{
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return false;
    return ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool SaveFileSystem::clearReadOnly(const QString &path)
{
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return errno == ENOENT;
    if (st.st_mode & S_IWUSR)
        return true;
    return ::chmod(native(path).constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

SaveFileSystem &realFileSystem()
{
    static SaveFileSystem fs;
    return fs;
}

// --- Fault injection -----------------------------------------------------------------------

int FaultyFileSystem::createFile(SaveStep step, const QString &path)
{
    if (fails(step)) {
        errno = EACCES;
        return -1;
    }
    return SaveFileSystem::createFile(step, path);
}

qint64 FaultyFileSystem::write(SaveStep step, int fd, const char *data, qint64 size)
{
    if (fails(step)) {
        errno = EIO;
        return -1;
    }
    if (m_spaceStep == int(step)) {
        if (m_space <= 0) {
            errno = ENOSPC;
            return -1;
        }
        const qint64 n = SaveFileSystem::write(step, fd, data, qMin(size, m_space));
        if (n > 0)
            m_space -= n;
        return n;
    }
    return SaveFileSystem::write(step, fd, data, size);
}

bool FaultyFileSystem::sync(SaveStep step, int fd)
{
    return !fails(step) && SaveFileSystem::sync(step, fd);
}

int FaultyFileSystem::hardLink(SaveStep step, const QString &existing, const QString &newName)
{
    return fails(step) ? EPERM : SaveFileSystem::hardLink(step, existing, newName);
}

bool FaultyFileSystem::rename(SaveStep step, const QString &from, const QString &to)
{
    return !fails(step) && SaveFileSystem::rename(step, from, to);
}

bool FaultyFileSystem::remove(SaveStep step, const QString &path)
{
    return !fails(step) && SaveFileSystem::remove(step, path);
}

bool FaultyFileSystem::syncFolder(SaveStep step, const QString &folder)
{
    return !fails(step) && SaveFileSystem::syncFolder(step, folder);
}

bool FaultyFileSystem::sameFileSystem(const QString &folderA, const QString &folderB)
{
    return !m_otherFileSystem && SaveFileSystem::sameFileSystem(folderA, folderB);
}

// --- The save ------------------------------------------------------------------------------

bool writeNewFile(SaveFileSystem &fs, SaveStep step, const QString &path, QByteArrayView content,
                  const QString &permissionsOf)
{
    const int fd = fs.createFile(step, path);
    if (fd < 0)
        return false;
    bool ok = true;
    const char *p = content.data();
    qint64 left = content.size();
    while (ok && left > 0) {
        const qint64 n = fs.write(step, fd, p, left);
        ok = n > 0;
        if (ok) {
            p += n;
            left -= n;
        }
    }
    ok = ok && fs.sync(step, fd);
    if (ok && !permissionsOf.isEmpty())
        fs.copyPermissions(permissionsOf, fd);
    ok = fs.close(step, fd) && ok;
    if (!ok)
        fs.remove(SaveStep::Cleanup, path);
    return ok;
}

SaveOutcome saveFileSafely(const QString &path, QByteArrayView content, const QString &tempFolder,
                           const QString &fallbackTempFolder, SaveFileSystem &fs)
{
    SaveOutcome out;
    const QString categoryFolder = folderOf(path);

    // 1. A new temporary file in the temp folder (or in the fallback folder).
    QString folder = withDelimiter(tempFolder);
    QString temp = folder + generateTemporaryFilename(QStringLiteral("QuilloryTempFile"));
    int fd = fs.createFile(SaveStep::CreateTemp, temp);
    if (fd < 0) {
        out.messages.push_back({SaveMessage::PlainError, messages::tempFileNotCreated(folder)});
        if (!fallbackTempFolder.isEmpty() && withDelimiter(fallbackTempFolder) != folder) {
            folder = withDelimiter(fallbackTempFolder);
            temp = folder + generateTemporaryFilename(QStringLiteral("QuilloryTempFile"));
            fd = fs.createFile(SaveStep::CreateTemp, temp);
            if (fd < 0)
                out.messages.push_back({SaveMessage::PlainError, messages::tempFileNotCreated(folder)});
        }
    }
    out.tempFolder = folder;
    if (fd < 0) {
        out.status = SaveOutcome::Fatal;
        out.messages.push_back({SaveMessage::Error, messages::saveNoTempFile(folder)});
        return out;
    }

    // 2. Write and sync the content; a failure leaves the category file untouched.
    bool ok = true;
    const char *p = content.data();
    qint64 left = content.size();
    while (ok && left > 0) {
        const qint64 n = fs.write(SaveStep::Write, fd, p, left);
        ok = n > 0;
        if (ok) {
            p += n;
            left -= n;
        }
    }
    ok = ok && fs.sync(SaveStep::SyncTemp, fd);
    if (ok)
        fs.copyPermissions(path, fd); // the new file keeps the old one's permissions
    ok = fs.close(SaveStep::Write, fd) && ok;
    if (!ok) {
        fs.remove(SaveStep::Cleanup, temp);
        out.status = SaveOutcome::NotSaved;
        out.retryQuestion = messages::saveRetryQuestion(path);
        return out;
    }

    const auto fatalKeepingTemp = [&](const QString &error) {
        out.status = SaveOutcome::Fatal;
        out.tempFile = temp;
        out.messages.push_back({SaveMessage::Error, error});
        out.messages.push_back({SaveMessage::Info, messages::savedInTempFile(QFileInfo(temp).fileName(), folder)});
        return out;
    };

    // 3. A rename only works within one file system: otherwise put a synced copy beside
    //    the category file first.
    QString source = temp;
    if (!fs.sameFileSystem(folder, categoryFolder)) {
        source = categoryFolder + generateTemporaryFilename(QStringLiteral("QuilloryTempFile"));
        if (!copyVia(fs, SaveStep::CopyBeside, temp, source, path))
            return fatalKeepingTemp(messages::saveMoveFailed());
    }

    // 4. The old file keeps a second name until the new one is in place.
    fs.clearReadOnly(path);
    const QString backup = categoryFolder + generateTemporaryFilename(QStringLiteral("QuilloryTempFile"));
    const int linkError = fs.hardLink(SaveStep::LinkBackup, path, backup);
    if (linkError != 0 && (linkError == ENOENT || !copyVia(fs, SaveStep::LinkBackup, path, backup, QString()))) {
        if (source != temp)
            fs.remove(SaveStep::Cleanup, source);
        return fatalKeepingTemp(messages::saveBackupFailed());
    }

    // 5. One atomic step from the old to the new file.
    if (!fs.rename(SaveStep::MoveIntoPlace, source, path)) {
        fs.remove(SaveStep::Cleanup, backup); // the old file is still in place
        if (source != temp)
            fs.remove(SaveStep::Cleanup, source);
        return fatalKeepingTemp(messages::saveMoveFailed());
    }
    fs.syncFolder(SaveStep::SyncFolder, categoryFolder);

    // 6. Clean up; a backup that cannot be deleted stays.
    fs.remove(SaveStep::DeleteBackup, backup);
    if (source != temp)
        fs.remove(SaveStep::DeleteBackup, temp);
    out.status = SaveOutcome::Saved;
    out.stamp = getFileTimestamp(path);
    return out;
}

} // namespace storage
