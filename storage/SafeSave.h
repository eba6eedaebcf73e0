#pragma once
// Writing a file so that its path holds, at every instant, either the whole old or the
// whole new content:
//   0. a symbolic link is followed to the real file (the link stays a link); when the file is
//      missing or was replaced since it was last read or written, nothing is touched;
//   1. the content goes into a new temporary file (GUID name) in the temp folder, synced; it
//      is the user's alone (0600) until the content is complete, then it takes the old file's
//      permissions, group and access control list;
//   2. if the temp folder lies on another file system (or the rename says so), a synced copy
//      is put beside the file;
//   3. the old file keeps a second name as a backup (a hard link, or a copy that is 0600 until
//      complete, then has the old file's mode, never wider);
//   4. the new file is renamed over the old name in one step and the folder is synced;
//   5. the backup is deleted (it stays when the folder could not be synced).
// Every file operation goes through a SaveFileSystem, so tests can fail any step.
#include "storage/FileStamp.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace storage {

enum class SaveStep {
    CreateTemp,    // creating the temporary file
    Write,         // writing the content into it
    SyncTemp,      // syncing it to disk
    CopyBeside,    // copying it beside the category file (temp folder on another file system)
    LinkBackup,    // giving the old file its backup name by a hard link
    CopyBackup,    // ... or, where hard links are not supported, by a copy
    MoveIntoPlace, // renaming the new file over the category file
    SyncFolder,    // syncing the category folder
    DeleteBackup,  // deleting the backup
    Cleanup,       // removing what a failed save left behind
};

// File operations of the save, on POSIX calls. Subclasses may fail chosen steps.
class SaveFileSystem {
public:
    virtual ~SaveFileSystem() = default;
    // Creates path as a new file (never over an existing one nor through a symbolic link),
    // open for writing, with the mode 0600 whatever the umask; -1 on failure.
    virtual int createFile(SaveStep step, const QString &path);
    // Bytes written (possibly fewer than size), -1 on failure.
    virtual qint64 write(SaveStep step, int fd, const char *data, qint64 size);
    virtual bool sync(SaveStep step, int fd);
    virtual bool close(SaveStep step, int fd);
    // 0 on success, else the error number.
    virtual int hardLink(SaveStep step, const QString &existing, const QString &newName);
    // Replaces to in one step. 0 on success, else the error number (EXDEV: from and to lie on
    // different file systems).
    virtual int rename(SaveStep step, const QString &from, const QString &to);
    virtual bool remove(SaveStep step, const QString &path);
    virtual bool syncFolder(SaveStep step, const QString &folder);
    virtual bool sameFileSystem(const QString &folderA, const QString &folderB);
    // Gives fd the permission bits of path (with owner write), its group and its access control
    // list; false if path is missing.
    virtual bool copyPermissions(const QString &path, int fd);
    // Removes the write mark (see CategoryFiles.h); true for a missing file.
    virtual bool clearReadOnly(const QString &path);
};

SaveFileSystem &realFileSystem();

// A file system that fails one chosen step, or runs out of space after a number of bytes.
class FaultyFileSystem : public SaveFileSystem {
public:
    void failAt(SaveStep step) { m_fail = int(step); }
    void runOutOfSpaceAfter(SaveStep step, qint64 bytes)
    {
        m_spaceStep = int(step);
        m_space = bytes;
    }
    void treatAsOtherFileSystem(bool other) { m_otherFileSystem = other; }
    // The temp folder looks like the same file system, but renames out of it fail with EXDEV
    // (two mounts of one device).
    void renamesCrossDevice(const QString &tempFolder) { m_crossDeviceFolder = tempFolder; }
    // Calls of sync and syncFolder that succeeded, and the one (0-based, counted over both) to fail.
    int syncCount() const { return m_syncs; }
    void failSyncNumber(int n) { m_failSync = n; }
    // close() of the file written in step reports a failure (after closing it).
    void failCloseAt(SaveStep step) { m_failClose = int(step); }
    // Runs action when step's sync (SyncTemp, Write, CopyBeside) or folder sync is reached,
    // before it: lets a test act as another process at that moment.
    void runBefore(SaveStep step, std::function<void()> action)
    {
        m_hookStep = int(step);
        m_hook = std::move(action);
    }
    // Runs action once, after the first bytes of step's file are written (the file is half
    // written): lets a test look at it as another process would.
    void runWhileWriting(SaveStep step, std::function<void()> action)
    {
        m_writingStep = int(step);
        m_writingHook = std::move(action);
    }

    int createFile(SaveStep step, const QString &path) override;
    qint64 write(SaveStep step, int fd, const char *data, qint64 size) override;
    bool sync(SaveStep step, int fd) override;
    bool close(SaveStep step, int fd) override;
    int hardLink(SaveStep step, const QString &existing, const QString &newName) override;
    int rename(SaveStep step, const QString &from, const QString &to) override;
    bool remove(SaveStep step, const QString &path) override;
    bool syncFolder(SaveStep step, const QString &folder) override;
    bool sameFileSystem(const QString &folderA, const QString &folderB) override;

private:
    bool fails(SaveStep step) const { return m_fail == int(step); }
    bool syncFails();
    int m_fail = -1;
    int m_failClose = -1;
    int m_hookStep = -1;
    std::function<void()> m_hook;
    int m_writingStep = -1;
    std::function<void()> m_writingHook;
    void hook(SaveStep step)
    {
        if (m_hookStep == int(step) && m_hook)
            std::exchange(m_hook, nullptr)();
    }
    int m_syncs = 0;
    int m_failSync = -1;
    QString m_crossDeviceFolder;
    int m_spaceStep = -1;
    qint64 m_space = 0;
    bool m_otherFileSystem = false;
};

struct SaveMessage {
    enum Kind {
        PlainError, // showPlainErrorMessage
        Error,      // showErrorMessage
        Info,       // showInfoMessage
    };
    Kind kind;
    QString text;
};

struct SaveOutcome {
    enum Status {
        Saved,    // the file holds the new content (messages may still report a problem)
        NotSaved, // nothing changed on disk: show messages, ask retryQuestion (once until a save succeeds)
        Conflict, // the file was replaced by somebody else since expectedStamp: it keeps their
                  // version, the new content went to conflictCopy
        Fatal,    // show messages, then end the program without saving anything more
    };
    Status status = NotSaved;
    std::vector<SaveMessage> messages; // to show in this order
    QString retryQuestion;             // NotSaved
    QString tempFile;                  // Fatal after writing: holds the new content whole
    QString tempFolder;                // the temp folder used (the fallback when the first failed)
    FileStamp stamp;                   // Saved: the file's new stamp
    QString conflictCopy;              // Conflict: holds the new content
    QString keptBackup;                // Saved: the old version, kept because the folder sync failed
};

// Writes content to path as described above. tempFolder is tried first for the temporary
// file, then fallbackTempFolder (when set and different). With expectedStamp (the stamp of the
// last load or save), a file whose stamp differs is not replaced (Conflict), and a file that
// has gone missing is not recreated (NotSaved: its folder may just be unreachable for now).
SaveOutcome saveFileSafely(const QString &path, QByteArrayView content, const QString &tempFolder,
                           const QString &fallbackTempFolder = QString(),
                           SaveFileSystem &fs = realFileSystem(),
                           const std::optional<FileStamp> &expectedStamp = std::nullopt);

// The mode a file written by writeNewFile has once its content is complete (until then it
// is 0600: nobody else reads a half-written file).
enum class NewFileMode {
    // The permissions, group and access control list of permissionsOf (with the owner's
    // write permission); without it what a new file in its folder gets (0666 less the umask,
    // or what the folder's default access control list gives): the file takes its place.
    LikeOriginal,
    // A copy of permissionsOf that stays beside it (a backup, a conflict or unsaved copy):
    // its mode and access control list, never wider: the group's permissions only where the
    // copy has the original's group; 0600 without an original.
    CopyOfOriginal,
    // 0600 (the crash journal).
    Private,
};

// Writes content to a new file through fs (create, write, sync, close), ending with the mode
// of NewFileMode; removes the file and returns false on failure. stamp, when given, receives
// the new file's stamp.
bool writeNewFile(SaveFileSystem &fs, SaveStep step, const QString &path, QByteArrayView content,
                  const QString &permissionsOf = QString(), FileStamp *stamp = nullptr,
                  NewFileMode mode = NewFileMode::LikeOriginal);

} // namespace storage
