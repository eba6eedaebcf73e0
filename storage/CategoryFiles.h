#pragma once
// Load and save results, and the file helpers of category storage: timestamps, write
// protection, folders, the empty category file, moving damaged files aside and conflict
// copies.
#include "storage/FileStamp.h"
#include "storage/TagReader.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace storage {

// The repair dialog's error text for a load result: "XML tag not found",
// "XML parsing error", "The file is empty or too short"; empty for the other results.
QString repairErrorText(TInternalLoadSaveState state);

// --- Change detection ---
// (getFileTimestamp, see FileStamp.h.) True when the file's stamp is not exactly the recorded one.
bool fileStampChanged(const QString &path, const FileStamp &recorded);

// --- Write protection: a file is write-protected when it has no write permission bit ---
// True when the file (the target of a symbolic link) exists without any write permission bit,
// and when its state cannot be read; false for a missing file.
bool isWriteProtected(const QString &path);
// Removes every write permission bit.
bool setWriteProtection(const QString &path);
// Gives the owner write permission back; true for a missing file.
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
// "User"). Returns the new path, or empty when the move failed.
QString moveDamagedFileAside(const QString &path, const QString &tempFolder, const QString &kind);

// Writes content as "Name (<label> YYYY-MM-DD HH-MM-SS).qlw" beside the category file, or in
// fallbackFolder when that fails; returns its path, or empty when neither worked.
QString writeCopyBeside(const QString &categoryPath, QByteArrayView content, QStringView label,
                        const QString &fallbackFolder = QString(),
                        const QDateTime &when = QDateTime::currentDateTime());
// The copy kept when another program saved over this instance's unsaved changes:
// "Name (conflict YYYY-MM-DD HH-MM-SS).qlw" beside the category file.
inline QString writeConflictCopy(const QString &categoryPath, QByteArrayView content,
                                 const QDateTime &when = QDateTime::currentDateTime())
{
    return writeCopyBeside(categoryPath, content, u"conflict", QString(), when);
}

} // namespace storage
