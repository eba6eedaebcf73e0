/*
 * Holds three independent helpers for folder setup. testDirectoryRights walks one temporary file
 * through creation, protection changes, writing, reading back and deletion via a
 * DirectoryRightsOperations object, stopping at the first failing step with a numbered code that
 * directoryProblemText turns into a message. abbreviatePath shortens long texts around an
 * ellipsis. The USB test stats a folder for its device numbers, follows /sys/dev/block to the
 * device directory, and checks that path for a USB bus component before falling back to the
 * removable flag.
 */
#include "settings/FolderChecks.h"

#include "storage/Paths.h"
#include "storage/CategoryFiles.h"
#include "storage/StorageMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

// --- Folder rights test ------------------------------------------------------------------------

QString DirectoryRightsOperations::createEmptyFile(const QString &folder, const PlainErrorSink &plainError)
{
    storage::StorageLocations locations;
    locations.plainError = plainError;
    // The generated name is built from this prefix; failures are reported through plainError
    // before the error path comes back.
    return locations.createEmptyTempFile(folder, u"QuilloryTempFile");
}

bool DirectoryRightsOperations::exists(const QString &path)
{
    // isFile, so a folder or a missing path both count as not existing.
    return QFileInfo(path).isFile();
}

bool DirectoryRightsOperations::setReadOnly(const QString &path, bool readOnly)
{
    return readOnly ? storage::setWriteProtection(path) : storage::clearWriteProtection(path);
}

bool DirectoryRightsOperations::writeLine(const QString &path, const QByteArray &line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The CR LF ending is stripped again by readFirstLine, so the read-back compares the line
    // alone.
    const QByteArray bytes = line + "\r\n";
    // A short write, a failed flush or any recorded error all give false.
    return file.write(bytes) == bytes.size() && file.flush() && file.error() == QFileDevice::NoError;
}

bool DirectoryRightsOperations::readFirstLine(const QString &path, QByteArray &line)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // readLine stops after the first newline; an empty file gives an empty line, which then fails
    // the comparison with code 4.
    line = file.readLine();
    if (file.error() != QFileDevice::NoError)
        return false;
    // Strips any trailing mix of CR and LF, so "abc\r\n" becomes "abc".
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return true;
}

bool DirectoryRightsOperations::remove(const QString &path)
{
    return QFile::remove(path);
}

int testDirectoryRights(const QString &folder, const PlainErrorSink &plainError, DirectoryRightsOperations *operations)
{
    // Used only when the caller passes no operations.
    DirectoryRightsOperations standard;
    DirectoryRightsOperations &ops = operations ? *operations : standard;
    static const QByteArray testLine = QByteArrayLiteral("This is a Quillory Test!");

    const QString file = ops.createEmptyFile(folder, plainError);
    // Code 1 covers an empty name, the error path marker and a file not found after creation; no
    // deletion is attempted then.
    if (file.isEmpty() || file == QString::fromUtf16(storage::errorPath) || !ops.exists(file))
        return 1;
    // Deletes the test file before returning codes 2 to 4; the result of that deletion is not
    // checked.
    const auto failWith = [&](int code) {
        ops.remove(file);
        return code;
    };
    // Writable, read-only, then writable again, so both directions are tried and the file is left
    // writable for the write step.
    if (!ops.setReadOnly(file, false) || !ops.setReadOnly(file, true) || !ops.setReadOnly(file, false))
        return failWith(2);
    if (!ops.writeLine(file, testLine))
        return failWith(3);
    QByteArray first;
    if (!ops.readFirstLine(file, first) || first != testLine)
        return failWith(4);
    // Code 5 leaves the file in place, since deleting it is the step that failed.
    return ops.remove(file) ? 0 : 5;
}

QString directoryProblemText(int code, const QString &folder)
{
    using storage::messages::fill;
    switch (code) {
    case 1:
        return fill("Error: Quillory could not create any files! Please check if you have sufficient Windows User "
                    "rights to create files in this folder:\r\n%s",
                    folder);
    case 2:
        return QStringLiteral("Attributes: Problem at setting file readable/read-only! Please check if you have "
                              "sufficient rights to change file settings in:\r\n") +
               folder;
    case 3:
        return QStringLiteral("Write: Problem to save to file! Please check if you have sufficient rights to save in "
                              "files in:\r\n") +
               folder;
    case 4:
        return QStringLiteral("Read: Problem to read exact text from test file! Please check if you have sufficient "
                              "rights to read from files in:\r\n") +
               folder;
    case 5:
        return QStringLiteral("Delete: Cannot delete a exiting file! Please check if you have sufficient rights to "
                              "delete files in:\r\n") +
               folder;
    case 6:
        return fill("Error: Quillory could not create the following directory! Please check if you have sufficient "
                    "user rights to create this folder:\r\n%s",
                    folder);
    default:
        return QString();
    }
}

void reportDirectoryProblem(int code, const QString &folder, const PlainErrorSink &plainError)
{
    const QString text = directoryProblemText(code, folder);
    if (!text.isEmpty() && plainError)
        plainError(text);
}

// --- Path abbreviation -------------------------------------------------------------------------

QString abbreviatePath(const QString &text, int maximum)
{
    if (text.size() <= maximum)
        return text;
    // With maximum 20 a 30-character text becomes 8 characters, "...", and 9 characters, 20 in
    // all; with maximum 21 the parts are the same 8 and 9.
    const int head = qMax(0, maximum / 2 - 2);
    const int tail = qMax(0, maximum / 2 - 1);
    return text.left(head) + QStringLiteral("...") + text.right(tail);
}

// --- Removable drive ---------------------------------------------------------------------------

namespace {

QByteArray readSysFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // At most 64 bytes, trimmed of the newline that sysfs values end with; an unreadable file
    // gives an empty array, which never equals "1".
    return file.read(64).trimmed();
}

// A device directory below a USB bus: some component of its real path names a USB device
// ("usb1", "1-2", "1-2:1.0" below ".../usb1/").
bool belowUsbBus(const QString &devicePath)
{
    // A part such as "usb1" matches; "usb" alone or "usbmisc" does not, since the fourth character
    // must be a digit.
    const QStringList parts = devicePath.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts)
        if (part.startsWith(u"usb") && part.size() > 3 && part.at(3).isDigit())
            return true;
    return false;
}

} // namespace

bool isBlockDeviceOnUsb(const QString &sysRoot, unsigned deviceMajor, unsigned deviceMinor)
{
    // Under sysfs, dev/block/MAJOR:MINOR is a symbolic link to the device's directory in the
    // devices tree.
    const QString link = sysRoot + QStringLiteral("/dev/block/%1:%2").arg(deviceMajor).arg(deviceMinor);
    const QFileInfo info(link);
    if (!info.exists())
        return false;
    // Resolves the link to the real device directory; an empty result means it could not be
    // resolved.
    QString device = info.canonicalFilePath();
    if (device.isEmpty())
        return false;
    // A partition's flags are those of its disk, the folder above it.
    if (QFileInfo::exists(device + QStringLiteral("/partition")))
        device = QFileInfo(device).absolutePath();
    // Matching is done on the resolved path, so the USB bus shows up as one of the directories the
    // device sits under.
    if (belowUsbBus(device))
        return true;
    return readSysFile(device + QStringLiteral("/removable")) == "1";
}

bool isFolderOnUsbDrive(const QString &folder, const QString &sysRoot)
{
    struct stat st;
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    // major and minor from sys/sysmacros.h split st_dev into the numbers sysfs uses in its
    // dev/block names.
    const unsigned maj = major(st.st_dev);
    const unsigned min = minor(st.st_dev);
    if (maj == 0) // anonymous devices: tmpfs, overlay, network file systems
        return false;
    return isBlockDeviceOnUsb(sysRoot, maj, min);
}

bool isProgramOnUsbDrive(const QString &sysRoot)
{
    // Works on the folder the program runs from, as storage::getProgramFolder gives it.
    return isFolderOnUsbDrive(storage::getProgramFolder(), sysRoot);
}
