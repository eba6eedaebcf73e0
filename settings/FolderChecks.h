#pragma once
// Folder tests, path abbreviation and the removable-drive test of the welcome dialog.
#include <QString>
#include <functional>

// Receives the texts of showPlainErrorMessage.
using PlainErrorSink = std::function<void(const QString &)>;

// File operations of the folder rights test; tests fail chosen ones.
class DirectoryRightsOperations {
public:
    virtual ~DirectoryRightsOperations() = default;
    // Creates an empty file with a generated name in folder; "ERROR" on failure (after showing
    // its own message through plainError).
    virtual QString createEmptyFile(const QString &folder, const PlainErrorSink &plainError);
    virtual bool exists(const QString &path);
    // Gives the file write permission back (readOnly false) or takes it away (true).
    virtual bool setReadOnly(const QString &path, bool readOnly);
    virtual bool writeLine(const QString &path, const QByteArray &line);
    // The first line of the file without its line end; false when it cannot be read.
    virtual bool readFirstLine(const QString &path, QByteArray &line);
    virtual bool remove(const QString &path);
};

// Tests that files can be created, protected, written, read and deleted in folder:
// 0 all fine; 1 no file could be created; 2 its protection could not be changed; 3 it could
// not be written; 4 it did not read back exactly; 5 it could not be deleted. No test file is
// left behind except with 5.
int testDirectoryRights(const QString &folder, const PlainErrorSink &plainError = {},
                        DirectoryRightsOperations *operations = nullptr);

// The message for a code of testDirectoryRights, or 6 (the folder could not be created);
// empty for 0 and unknown codes.
QString directoryProblemText(int code, const QString &folder);
// Shows directoryProblemText through plainError (nothing for code 0).
void reportDirectoryProblem(int code, const QString &folder, const PlainErrorSink &plainError);

// A text longer than maximum characters as its first (maximum div 2 - 2) characters, "...",
// and its last (maximum div 2 - 1) characters; shorter texts unchanged.
QString abbreviatePath(const QString &text, int maximum);

// True when the program's folder lies on a USB or removable block device, as told by the
// /sys tree at sysRoot. Any failure (no block device behind the folder, no /sys) gives false.
bool isProgramOnUsbDrive(const QString &sysRoot = QStringLiteral("/sys"));
// The same test for any folder, against a /sys tree at sysRoot.
bool isFolderOnUsbDrive(const QString &folder, const QString &sysRoot = QStringLiteral("/sys"));
// The test for the block device major:minor against a /sys tree at sysRoot: the device (or
// the disk a partition belongs to) sits below a USB bus, or its "removable" flag is 1.
bool isBlockDeviceOnUsb(const QString &sysRoot, unsigned deviceMajor, unsigned deviceMinor);
