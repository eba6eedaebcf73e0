#pragma once
// The settings file "UserEditor.xml": a fixed sequence of tagged lines in the single-byte
// code page with CR LF line ends. The reader finds each block by its exact opening line and
// each value by its distance from it; the writer produces the lines in a fixed order.
//
// Paths are written in stored form: in PORTABLE mode relative to the program folder when they
// lie on the program folder's file system, otherwise unchanged; "AUTOMATIC" is never touched.
#include "settings/TUser.h"
#include "storage/Paths.h"
#include "storage/SafeSave.h"
#include "storage/TagReader.h"

#include <QByteArray>
#include <QString>

#include <optional>

inline constexpr char16_t userRootTag[] = u"QuilloryUser";
// Wait before the second attempt to read a settings file that could not be read.
inline constexpr int settingsReadRetryMs = 1000;
// Wait before the second attempt to write the settings file (skipped when a save error was
// already reported).
inline constexpr int settingsWriteRetryMs = 10000;

// What the writer takes from the storage state in force instead of from the record.
struct TUserFileSources {
    bool isPortable = false;         // the source-mode line and the stored form of paths
    QString programFolder;           // base of relative paths
    QString categoryFileAndPath;     // the current category file, absolute
    bool tempPathIsAutomatic = true; // write "AUTOMATIC" as the temp path
};
// The sources from the running program's storage state (chooses a current category file if
// none is set yet, as getEDITORCategoryFileAndPath does).
TUserFileSources userFileSources(storage::StorageLocations &locations,
                                 const QString &programFolder = storage::getProgramFolder());

// The stored form of a path (see above).
QString storedPath(const QString &path, bool portable, const QString &programFolder);
// A stored path made absolute again: a relative path other than "AUTOMATIC" is joined to the
// program folder; absolute paths and "AUTOMATIC" stay as they are.
QString resolvedPath(const QString &path, const QString &programFolder);

// Reads the file into user: first the defaults (the home fields are kept when the file has
// no Home block), then every value found, clamped to its range. userInternalLoadSaveState
// tells the outcome: the tag reader's result, or RESULT_ERRORPARSE when a block is missing or
// ends early (the values read up to there are kept, the rest stay at their defaults).
// History and home paths are resolved against programFolder; userLastSelectedFileAndPath and
// userTempPath are left in stored form (they are resolved when the storage settings are
// applied, see applyStorageSettings). failure, when given, receives why a file that could not
// be read (RESULT_ERRORLOCKED) was refused.
void readUserFile(TUser &user, const QString &path,
                  const QString &programFolder = storage::getProgramFolder(),
                  const storage::RetryWait &wait = storage::blockingWait,
                  storage::ReadFailure *failure = nullptr);
// The same on lines already read (positioned after the root line).
void readUserLines(TUser &user, const storage::TaggedLines &lines, const QString &programFolder);

// The file's bytes for the record. Windows-1252 when every text fits, otherwise UTF-8 with a
// byte-order mark (the tag reader recognises both).
QByteArray formatUserFile(const TUser &user, const TUserFileSources &sources, const QString &versionText);

// Injection points of the writer.
struct TUserFileWriting {
    // Waits before the retry; the window passes one that shows the wait cursor.
    storage::RetryWait wait = storage::blockingWait;
    // File operations (tests pass a failing one).
    storage::SaveFileSystem *fileSystem = nullptr;
};

// Writes the file: the lines go into a new file beside it (GUID name), which is synced and
// then renamed over the old file, so the old file stays whole until the new one is complete.
// When path is a symbolic link, or a chain of them, the links stay and the file they lead to
// gets the new content (see resolveRealPath); links in a loop are not written.
// If that fails: unless saveErrorReported, wait settingsWriteRetryMs; then try once more.
// Returns 0 on success, 1 when both attempts failed.
int writeUserFile(const TUser &user, const QString &path, bool saveErrorReported, const QString &versionText,
                  const TUserFileSources &sources, const TUserFileWriting &writing = {});

// --- Several instances on one settings file -------------------------------------------------
// Every running instance holds the settings in memory and writes them when they changed. So
// that one instance's write does not undo what another wrote meanwhile, an instance writes only
// the settings it changed itself since the file last held its record (at its start, or at its
// last write), over the file as it is now.

// The record as the file holds it once written with sources: the current category file, the
// temp path and the storage mode in force take the place of the record's own; paths absolute.
TUser userAsWritten(const TUser &user, const TUserFileSources &sources);
// A record read from the file with its paths made absolute, comparable with userAsWritten.
TUser userAsRead(const TUser &user, const QString &programFolder);
// The record to write: onDisk (what the file holds now), with every setting that differs
// between inFile (what it held when this instance last read or wrote it) and ours (this
// instance's record) taken from ours. Settings that belong together go as one: the window's
// place and size, the last category with its page, the history, the home. All three records
// as userAsWritten or userAsRead give them.
TUser mergeUserChanges(const TUser &inFile, const TUser &ours, const TUser &onDisk);
// Writes user as writeUserFile does, but only what changed since the file held inFile (as
// userAsWritten or userAsRead gave it) over what the file holds now: the file is read again
// first. Another instance's changes meanwhile stay. Without inFile (the file's content is not
// known: first start, after a reset or a repair), or when the file cannot be read whole, the
// whole record is written. The read, the merge and the replacement happen under a lock on the
// settings folder, held for at most a few seconds, so that two instances writing at the same
// moment (at a logout, say) keep each other's changes.
int writeUserChanges(const TUser &user, const std::optional<TUser> &inFile, const QString &path,
                     bool saveErrorReported, const QString &versionText, const TUserFileSources &sources,
                     const TUserFileWriting &writing = {});

// The record part of resetting the settings: defaults, and the current category file as the
// home with page 1.
void resetUserToDefaults(TUser &user, const QString &currentCategoryFile);

// Applies the storage settings read at start: the portable flag from userSourceModeType,
// the last category file (made absolute) as the current one when its folder exists, and the
// temp path (made absolute). Returns the message to show when the last category file's
// location is missing (no current file is set then), else an empty text.
QString applyStorageSettings(const TUser &user, storage::StorageLocations &locations,
                             const QString &programFolder = storage::getProgramFolder());

// --- Texts of loading and saving the settings -------------------------------------------------
// Locked or unreadable file (followed by the emergency exit).
QString settingsLockedText(const QString &path);
// The file vanished between the search and the read; the bug-report suffix follows.
QString settingsNotFoundText();
// Template of the repair dialog for the settings file: file name, then the error found.
const char *settingsRepairFormat();
// Kind word and display name passed to the repair.
inline QString settingsRepairKind() { return QStringLiteral("User"); }
inline QString settingsDisplayName() { return QString::fromUtf16(storage::settingsFileName); }
