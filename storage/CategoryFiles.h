#pragma once
// Load and save results, and the file helpers of category storage: timestamps, write
// protection, folders, the empty category file, moving damaged files aside and conflict
// copies.
#include "storage/FileStamp.h"
#include "storage/RealPath.h"
#include "storage/TagReader.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace storage {

class SaveFileSystem;
SaveFileSystem &realFileSystem();

// The repair dialog's error text for a load result: "XML tag not found",
// "XML parsing error", "The file is empty or too short"; empty for the other results.
QString repairErrorText(TInternalLoadSaveState state);

// --- Change detection: a file changed when its stamp (getFileTimestamp, see FileStamp.h) is
// not exactly the recorded one ---
// True when the file can be looked at (stat succeeds): false when it is missing, or its
// folder is on a drive or share that is away.
bool isFileReachable(const QString &path);

// --- Write protection: a file is write-protected when it has no write permission bit ---
// True when the file (the target of a symbolic link) exists without any write permission bit,
// and when its state cannot be read; false for a missing file.
bool isWriteProtected(const QString &path);
// Removes every write permission bit. The exact mode before is kept in an extended attribute
// of the file, so that whichever instance removes the mark restores it.
bool setWriteProtection(const QString &path);
// Removes the mark: the mode kept by setWriteProtection comes back; without it (a file system
// without extended attributes) the owner, and the group and others that may read and whom the
// umask lets write, get write permission. True for a missing file.
bool clearWriteProtection(const QString &path);

// --- Folders and files ---
// Creates the folder and its missing parents; true when it exists afterwards.
bool forceFolder(const QString &path);
// Name of the first "*.qlw" file in folder (in name order, any letter case), or empty.
QString findFirstCategoryFile(const QString &folder);
// The folder that holds the file's folder, with a trailing delimiter; empty on error.
QString getGrandparentFolder(const QString &filePath);

// Writes the eleven-line empty category file at path (through a file beside it and a
// rename); the folder must exist.
bool writeEmptyCategoryFile(const QString &path);

// Moves a damaged file to tempFolder + kind + "_" + GUID + ".tmp" (kind "Category" or
// "User"); on another file system through a copy that nobody else can read while it is
// written and then has the file's mode (never wider). Returns the new path, or empty when
// the move failed.
QString moveDamagedFileAside(const QString &path, const QString &tempFolder, const QString &kind);

// Writes content as "Name (<label> YYYY-MM-DD HH-MM-SS).qlw" beside the category file, or in
// fallbackFolder when that fails; returns its path, or empty when neither worked. The copy is
// 0600 while it is written, then has the category file's mode, never wider (0600 when the
// category file is gone).
QString writeCopyBeside(const QString &categoryPath, QByteArrayView content, QStringView label,
                        const QString &fallbackFolder = QString(),
                        const QDateTime &when = QDateTime::currentDateTime(),
                        SaveFileSystem &fs = realFileSystem());
// The copy kept when another program saved over this instance's unsaved changes:
// "Name (conflict YYYY-MM-DD HH-MM-SS).qlw" beside the category file, or in fallbackFolder.
inline QString writeConflictCopy(const QString &categoryPath, QByteArrayView content,
                                 const QString &fallbackFolder,
                                 const QDateTime &when = QDateTime::currentDateTime())
{
    return writeCopyBeside(categoryPath, content, u"conflict", fallbackFolder, when);
}

// --- Leftovers of saves that did not finish ---
// A save that is killed leaves its temporary file or the backup ("QuilloryTempFile_{GUID}.tmp")
// beside the category. Those in folder older than minimumAgeSeconds (a younger one may belong
// to a save another instance is doing right now) are removed when they are byte-identical to a
// category of the folder, and otherwise renamed to "Recovered YYYY-MM-DD HH-MM-SS.qlw" (their
// modification time).
//
// Only the user's own files count: in a shared folder a file of that name from another user
// is none of the user's saves. Each file is examined once a run: one that stays (it could not
// be removed or renamed) is known by its device, inode, size and modification time and passed
// over from then on.

// A leftover found, as it was when it was found.
struct SaveLeftover {
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
};

struct SaveLeftoverScan {
    QString folder;
    std::vector<SaveLeftover> leftovers;
    // A leftover has the size of a category of the folder: bytes must be read and compared
    // (off the user-interface thread).
    bool needsReading = false;
};

// Looks for leftovers in folder without opening any file, and claims them: a later scan
// passes over them (also while they are being examined).
SaveLeftoverScan findSaveLeftovers(const QString &folder, qint64 minimumAgeSeconds = 600,
                                   const QDateTime &now = QDateTime::currentDateTime());
// Removes or recovers the leftovers of scan; the paths of the recovered copies. A leftover
// that was replaced since the scan is left alone.
QStringList recoverSaveLeftovers(const SaveLeftoverScan &scan);
// Both in one step.
QStringList recoverSaveLeftovers(const QString &folder, qint64 minimumAgeSeconds = 600,
                                 const QDateTime &now = QDateTime::currentDateTime());

} // namespace storage
