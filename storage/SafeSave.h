#pragma once
// Writing a file so that its path holds, at every instant, either the whole old or the
// whole new content:
//   1. the content goes into a new temporary file (GUID name) in the temp folder, synced;
//   2. if the temp folder lies on another file system, a synced copy is put beside the file;
//   3. the old file keeps a second name as a backup (a hard link, or a copy);
//   4. the new file is renamed over the old name in one step and the folder is synced;
//   5. the backup is deleted.
// Every file operation goes through a SaveFileSystem, so tests can fail any step.
#include "storage/FileStamp.h"

#include <QByteArrayView>
#include <QString>
#include <vector>

namespace storage {

enum class SaveStep {
    CreateTemp,    // creating the temporary file
    Write,         // writing the content into it
    SyncTemp,      // syncing it to disk
    CopyBeside,    // copying it beside the category file (temp folder on another file system)
    LinkBackup,    // giving the old file its backup name
    MoveIntoPlace, // renaming the new file over the category file
    SyncFolder,    // syncing the category folder
    DeleteBackup,  // deleting the backup
    Cleanup,       // removing what a failed save left behind
};

// File operations of the save, on POSIX calls. Subclasses may fail chosen steps.
class SaveFileSystem {
public:
    virtual ~SaveFileSystem() = default;
    // Creates path as a new file (never over an existing one), open for writing; -1 on failure.
    virtual int createFile(SaveStep step, const QString &path);
    // Bytes written (possibly fewer than size), -1 on failure.
    virtual qint64 write(SaveStep step, int fd, const char *data, qint64 size);
    virtual bool sync(SaveStep step, int fd);
    virtual bool close(SaveStep step, int fd);
    // 0 on success, else the error number.
    virtual int hardLink(SaveStep step, const QString &existing, const QString &newName);
    // Replaces to in one step.
    virtual bool rename(SaveStep step, const QString &from, const QString &to);
    virtual bool remove(SaveStep step, const QString &path);
    virtual bool syncFolder(SaveStep step, const QString &folder);
    virtual bool sameFileSystem(const QString &folderA, const QString &folderB);
    // Gives fd the permission bits of path (with owner write); false if path is missing.
    virtual bool copyPermissions(const QString &path, int fd);
    // Gives path its owner write permission back; true for a missing file.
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

    int createFile(SaveStep step, const QString &path) override;
    qint64 write(SaveStep step, int fd, const char *data, qint64 size) override;
    bool sync(SaveStep step, int fd) override;
    int hardLink(SaveStep step, const QString &existing, const QString &newName) override;
    bool rename(SaveStep step, const QString &from, const QString &to) override;
    bool remove(SaveStep step, const QString &path) override;
    bool syncFolder(SaveStep step, const QString &folder) override;
    bool sameFileSystem(const QString &folderA, const QString &folderB) override;

private:
    bool fails(SaveStep step) const { return m_fail == int(step); }
    int m_fail = -1;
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
        Saved,    // the file holds the new content
        NotSaved, // nothing changed on disk: ask retryQuestion (once until a save succeeds)
        Fatal,    // show messages, then end the program without saving anything more
    };
    Status status = NotSaved;
    std::vector<SaveMessage> messages; // to show in this order
    QString retryQuestion;             // NotSaved
    QString tempFile;                  // Fatal after writing: holds the new content whole
    QString tempFolder;                // the temp folder used (the fallback when the first failed)
    FileStamp stamp;                   // Saved: the file's new stamp
};

// Writes content to path as described above. tempFolder is tried first for the temporary
// file, then fallbackTempFolder (when set and different).
SaveOutcome saveFileSafely(const QString &path, QByteArrayView content, const QString &tempFolder,
                           const QString &fallbackTempFolder = QString(),
                           SaveFileSystem &fs = realFileSystem());

// Writes content to a new file through fs (create, write, sync, close), with the permissions
// of permissionsOf when that file exists; removes the file and returns false on failure.
bool writeNewFile(SaveFileSystem &fs, SaveStep step, const QString &path, QByteArrayView content,
                  const QString &permissionsOf = QString());

} // namespace storage
