#include "storage/SafeSave.h"

#include "storage/CategoryFiles.h"
#include "storage/Paths.h"
#include "storage/PrivateFiles.h"
#include "storage/StorageMessages.h"

#include <QFile>
#include <QFileInfo>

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
             const QString &permissionsOf, NewFileMode mode, FileStamp *stamp = nullptr)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    return writeNewFile(fs, step, to, bytes, permissionsOf, stamp, mode);
}

bool folderExists(const QString &folder)
{
    struct stat st;
    return ::stat(native(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

constexpr char kAccessAclAttribute[] = "system.posix_acl_access";

// A copy that stays beside its original gets the original's mode and access control list,
// never more: the group's permissions (and the list, whose group entries they mask) only
// where the copy has the original's group, as the group may be one the user shares the
// folder with and the user's own group another. The owner may always read and write it.
bool giveModeOfOriginal(const QString &original, int fd)
{
    const QByteArray name = native(original);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return false;
    struct stat own;
    if (::fstat(fd, &own) != 0)
        return false;
    if (own.st_gid != st.st_gid && ::fchown(fd, uid_t(-1), st.st_gid) == 0)
        own.st_gid = st.st_gid;
    mode_t mode = (st.st_mode & 0777) | S_IRUSR | S_IWUSR;
    if (own.st_gid == st.st_gid) {
        char acl[4096];
        const ssize_t aclSize = ::getxattr(name.constData(), kAccessAclAttribute, acl, sizeof acl);
        if (aclSize > 0)
            ::fsetxattr(fd, kAccessAclAttribute, acl, size_t(aclSize), 0);
    } else {
        mode &= ~mode_t(S_IRWXG);
    }
    return ::fchmod(fd, mode) == 0;
}

// Gives fd what a file made new in folder gets: 0666 less the umask, or, in a folder with a
// default access control list (a folder shared that way), the mode and list it gives; that is
// found by making a file there for a moment.
void giveNewFileMode(const QString &folder, int fd)
{
    char acl[4096];
    if (::getxattr(native(folder).constData(), "system.posix_acl_default", acl, sizeof acl) <= 0) {
        ::fchmod(fd, mode_t(newFileMode()));
        return;
    }
    const QByteArray probe = native(withDelimiter(folder) + generateTemporaryFilename(u"QuilloryNewFile"));
    const int made = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat st;
    if (made < 0 || ::fstat(made, &st) != 0) {
        if (made >= 0) {
            ::close(made);
            ::unlink(probe.constData());
        }
        ::fchmod(fd, mode_t(newFileMode()));
        return;
    }
    const ssize_t aclSize = ::fgetxattr(made, kAccessAclAttribute, acl, sizeof acl);
    ::close(made);
    ::unlink(probe.constData());
    if (aclSize > 0)
        ::fsetxattr(fd, kAccessAclAttribute, acl, size_t(aclSize), 0);
    ::fchmod(fd, st.st_mode & 0777);
}

} // namespace

// --- Real file operations ------------------------------------------------------------------

int SaveFileSystem::createFile(SaveStep, const QString &path)
{
    int fd;
    do
        fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    // The umask may have taken the owner's bits too; nobody else gets any until the content is
    // complete (a file system without modes keeps its own).
    if (fd >= 0)
        ::fchmod(fd, 0600);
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

int SaveFileSystem::rename(SaveStep, const QString &from, const QString &to)
{
    return ::rename(native(from).constData(), native(to).constData()) == 0 ? 0 : errno;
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
    const QByteArray name = native(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return false;
    // The group first (a shared folder's group stays the file's group; a group we are not a
    // member of cannot be given and is left), then the access control list, then the exact
    // mode, which also sets the list's mask.
    struct stat own;
    if (::fstat(fd, &own) == 0 && own.st_gid != st.st_gid)
        (void)!::fchown(fd, uid_t(-1), st.st_gid);
    char acl[4096];
    const ssize_t aclSize = ::getxattr(name.constData(), kAccessAclAttribute, acl, sizeof acl);
    if (aclSize > 0)
        ::fsetxattr(fd, kAccessAclAttribute, acl, size_t(aclSize), 0);
    return ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool SaveFileSystem::clearReadOnly(const QString &path)
{
    return clearWriteProtection(path);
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
    if (m_writingStep != int(step) || !m_writingHook || size < 2)
        return SaveFileSystem::write(step, fd, data, size);
    // Half of it, then the other process's look, then the caller writes the rest.
    const qint64 n = SaveFileSystem::write(step, fd, data, size / 2);
    if (n > 0)
        std::exchange(m_writingHook, nullptr)();
    return n;
}

bool FaultyFileSystem::syncFails()
{
    return m_syncs++ == m_failSync;
}

bool FaultyFileSystem::sync(SaveStep step, int fd)
{
    hook(step);
    if (fails(step) || syncFails())
        return false;
    return SaveFileSystem::sync(step, fd);
}

bool FaultyFileSystem::close(SaveStep step, int fd)
{
    const bool closed = SaveFileSystem::close(step, fd); // the descriptor is gone either way
    return closed && m_failClose != int(step);
}

int FaultyFileSystem::hardLink(SaveStep step, const QString &existing, const QString &newName)
{
    // Failing the copy of the backup means a file system without hard links whose copy fails too.
    if (fails(step) || m_fail == int(SaveStep::CopyBackup))
        return EPERM;
    return SaveFileSystem::hardLink(step, existing, newName);
}

int FaultyFileSystem::rename(SaveStep step, const QString &from, const QString &to)
{
    if (fails(step))
        return EIO;
    if (!m_crossDeviceFolder.isEmpty() && from.startsWith(m_crossDeviceFolder))
        return EXDEV;
    return SaveFileSystem::rename(step, from, to);
}

bool FaultyFileSystem::remove(SaveStep step, const QString &path)
{
    return !fails(step) && SaveFileSystem::remove(step, path);
}

bool FaultyFileSystem::syncFolder(SaveStep step, const QString &folder)
{
    hook(step);
    if (fails(step) || syncFails())
        return false;
    return SaveFileSystem::syncFolder(step, folder);
}

bool FaultyFileSystem::sameFileSystem(const QString &folderA, const QString &folderB)
{
    return !m_otherFileSystem && SaveFileSystem::sameFileSystem(folderA, folderB);
}

// --- The save ------------------------------------------------------------------------------

// Fills a new, open file: writes content, then (the content complete) gives it its mode (see
// NewFileMode), syncs it, takes its stamp and closes it. False when any of this failed; the
// file stays.
// newFileFolder: where the file will be when there is no original (LikeOriginal).
static bool fillNewFile(SaveFileSystem &fs, SaveStep writeStep, SaveStep syncStep, int fd, QByteArrayView content,
                        const QString &permissionsOf, NewFileMode mode, const QString &newFileFolder,
                        FileStamp *stamp)
{
    bool ok = true;
    const char *p = content.data();
    qint64 left = content.size();
    while (ok && left > 0) {
        const qint64 n = fs.write(writeStep, fd, p, left);
        ok = n > 0;
        if (ok) {
            p += n;
            left -= n;
        }
    }
    if (ok) {
        switch (mode) {
        case NewFileMode::LikeOriginal:
            if (permissionsOf.isEmpty() || !fs.copyPermissions(permissionsOf, fd))
                giveNewFileMode(newFileFolder, fd);
            break;
        case NewFileMode::CopyOfOriginal:
            if (!permissionsOf.isEmpty())
                giveModeOfOriginal(permissionsOf, fd);
            break;
        case NewFileMode::Private:
            break;
        }
    }
    ok = ok && fs.sync(syncStep, fd);
    if (ok && stamp)
        *stamp = fileTimestampOf(fd);
    return fs.close(writeStep, fd) && ok;
}

bool writeNewFile(SaveFileSystem &fs, SaveStep step, const QString &path, QByteArrayView content,
                  const QString &permissionsOf, FileStamp *stamp, NewFileMode mode)
{
    const int fd = fs.createFile(step, path);
    if (fd < 0)
        return false;
    const bool ok =
        fillNewFile(fs, step, step, fd, content, permissionsOf, mode,
                    folderOf(permissionsOf.isEmpty() ? path : permissionsOf), stamp);
    if (!ok)
        fs.remove(SaveStep::Cleanup, path);
    return ok;
}

SaveOutcome saveFileSafely(const QString &path, QByteArrayView content, const QString &tempFolder,
                           const QString &fallbackTempFolder, SaveFileSystem &fs,
                           const std::optional<FileStamp> &expectedStamp)
{
    SaveOutcome out;
    // A symbolic link stays a link: its real file is the one replaced.
    const QString target = resolveRealPath(path);
    const QString categoryFolder = folderOf(target);
    const auto notSaved = [&path]() {
        SaveOutcome o;
        o.status = SaveOutcome::NotSaved;
        o.retryQuestion = messages::saveRetryQuestion(path);
        return o;
    };

    // 0. A folder that cannot be reached (a drive or share that is away for now), a file that
    //    has gone since it was read, or links in a loop: nothing is touched, the changes stay
    //    where they are.
    if (target.isEmpty() || !folderExists(categoryFolder))
        return notSaved();
    const FileStamp before = getFileTimestamp(target);
    if (expectedStamp && expectedStamp->exists && !before.exists)
        return notSaved();
    // Somebody else saved the file since: their version stays, ours goes into a copy.
    const auto replacedByOthers = [&](const FileStamp &now) { return expectedStamp && now != *expectedStamp; };
    const auto conflict = [&]() {
        SaveOutcome o;
        o.conflictCopy = writeCopyBeside(target, content, u"conflict", tempFolder);
        if (o.conflictCopy.isEmpty())
            return notSaved();
        o.status = SaveOutcome::Conflict;
        return o;
    };
    if (replacedByOthers(before))
        return conflict();
    // The write mark goes (restoring the file's own mode, which the new file takes over).
    fs.clearReadOnly(target);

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

    // 2. Write the content, give it the old file's permissions and sync it; a failure leaves
    //    the category file untouched. The new stamp is taken from this very file.
    FileStamp newStamp;
    if (!fillNewFile(fs, SaveStep::Write, SaveStep::SyncTemp, fd, content, target, NewFileMode::LikeOriginal,
                     categoryFolder, &newStamp)) {
        fs.remove(SaveStep::Cleanup, temp);
        SaveOutcome o = notSaved();
        o.tempFolder = folder;
        return o;
    }

    const auto fatalKeepingTemp = [&](const QString &error) {
        out.status = SaveOutcome::Fatal;
        out.tempFile = temp;
        out.messages.push_back({SaveMessage::Error, error});
        out.messages.push_back({SaveMessage::Info, messages::savedInTempFile(QFileInfo(temp).fileName(), folder)});
        return out;
    };

    // 3. A rename only works within one file system: otherwise put a synced copy beside the
    //    category file first.
    QString source = temp;
    const auto putBeside = [&]() {
        source = categoryFolder + generateTemporaryFilename(QStringLiteral("QuilloryTempFile"));
        if (copyVia(fs, SaveStep::CopyBeside, temp, source, target, NewFileMode::LikeOriginal, &newStamp))
            return true;
        source = temp;
        return false;
    };
    const auto removeCopyBeside = [&]() {
        if (source != temp)
            fs.remove(SaveStep::Cleanup, source);
    };
    if (!fs.sameFileSystem(folder, categoryFolder) && !putBeside())
        return fatalKeepingTemp(messages::saveMoveFailed());

    // Replaced by somebody else while we wrote?
    const FileStamp now = getFileTimestamp(target);
    if (replacedByOthers(now)) {
        removeCopyBeside();
        fs.remove(SaveStep::Cleanup, temp);
        SaveOutcome o = conflict();
        o.tempFolder = folder;
        return o;
    }

    // 4. The old file keeps a second name until the new one is in place.
    QString backup;
    if (now.exists) {
        backup = categoryFolder + generateTemporaryFilename(QStringLiteral("QuilloryTempFile"));
        const int linkError = fs.hardLink(SaveStep::LinkBackup, target, backup);
        if (linkError != 0
            && (linkError == ENOENT
                || !copyVia(fs, SaveStep::CopyBackup, target, backup, target, NewFileMode::CopyOfOriginal))) {
            removeCopyBeside();
            return fatalKeepingTemp(messages::saveBackupFailed());
        }
    }

    // 5. One atomic step from the old to the new file. Two mounts of one device look alike to
    //    stat but do not rename across: then the copy beside the file is taken after all.
    int renameError = fs.rename(SaveStep::MoveIntoPlace, source, target);
    if (renameError == EXDEV && source == temp && putBeside())
        renameError = fs.rename(SaveStep::MoveIntoPlace, source, target);
    if (renameError != 0) {
        if (!backup.isEmpty())
            fs.remove(SaveStep::Cleanup, backup); // the old file is still in place
        removeCopyBeside();
        return fatalKeepingTemp(messages::saveMoveFailed());
    }

    // 6. Only a synced folder makes the new name last; until then the old version stays too.
    if (fs.syncFolder(SaveStep::SyncFolder, categoryFolder)) {
        if (!backup.isEmpty())
            fs.remove(SaveStep::DeleteBackup, backup); // a backup that cannot be deleted stays
    } else {
        out.keptBackup = backup;
        out.messages.push_back({SaveMessage::Error, messages::folderNotSynced(categoryFolder, backup)});
    }
    if (source != temp)
        fs.remove(SaveStep::DeleteBackup, temp);
    out.status = SaveOutcome::Saved;
    out.stamp = newStamp;
    return out;
}

} // namespace storage
