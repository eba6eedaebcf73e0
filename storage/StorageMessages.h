/*
 * Builds the user-facing texts as QStrings. Most fill "%s" placeholders in a Latin-1 format string
 * through fill(); a few join fixed text and a value by concatenation. No function keeps state, so
 * they can be called in any order. Line breaks in the texts are CR LF pairs. Format strings are
 * read as Latin-1, so only characters in that range show correctly.
 */
#pragma once
// Texts the storage operations show to the user. The storage functions return them as
// data; the main window shows them with its message boxes.
#include <QString>
#include <QStringList>

namespace storage::messages {

// Every "%s" in format gets the same value: "%s and %s" with a = "x" gives "x and x". Without a
// placeholder, format comes back unchanged.
inline QString fill(const char *format, const QString &a)
{
    return QString::fromLatin1(format).replace(QLatin1String("%s"), a);
}
// Fills the first "%s" with a and the next one with b. Any further "%s" stays as it is. With only
// one placeholder, b is dropped.
inline QString fill(const char *format, const QString &a, const QString &b)
{
    QString s = QString::fromLatin1(format);
    // i is where the first placeholder was, so the search for the second one can start after the
    // inserted a.
    const qsizetype i = s.indexOf(QLatin1String("%s"));
    if (i >= 0)
        s.replace(i, 2, a);
    // The search resumes after the inserted a, so a "%s" inside a is not taken for b's
    // placeholder. Example: format "A %s B %s" with a = "%s" gives i = 2 and a search from 4 that
    // finds 7, so the result is "A %s B " followed by b. Without a first placeholder the search
    // starts at 0.
    const qsizetype j = s.indexOf(QLatin1String("%s"), i < 0 ? 0 : i + a.size());
    if (j >= 0)
        s.replace(j, 2, b);
    return s;
}

// --- Loading and repair ---
inline QString loadLocked(const QString &path)
{
    // The path is set into the sentence as given, with no quotes or line breaks around it.
    return fill("Load Error! File %s is in use and locked. Close the program that uses the file and try again. "
                "Quillory will exit now.", path);
}
inline QString loadNotFound(const QString &path)
{
    return fill("Load Error! File not found:\r\n%s\r\nYou can try to reload the file or get a backup. If you are "
                "working in a network or from a USB stick, check the connection.", path);
}
inline QString loadDamaged(const QString &path)
{
    return fill("Load Error! File damaged:\r\n%s\r\n\r\nMaybe there is a file system problem. You can try to reload "
                "the file, get a backup or inspect the file with a text editor to recover some of the data.", path);
}
// A format for repairFound, kept as a char array so callers can pass it in. The first "%s" takes
// the category's display name and the second takes the error text.
inline constexpr char categoryRepairFormat[] =
    "File \"%s\" contains a category in which some of your notes could have been saved!\r\n\r\n"
    "This error has been found:\r\n%s";
// format must hold its placeholders in this order: displayName, then errorText. A format with one
// "%s" drops errorText.
inline QString repairFound(const char *format, const QString &displayName, const QString &errorText)
{
    return fill(format, displayName, errorText);
}
inline QString repairQuestion(const QString &displayName)
{
    return fill("Do you want to repair the file \"%s\" automatically? The file will be recreated with standard "
                "values. The old file will be renamed.\r\n\r\nRepair now?", displayName);
}
inline QString repairRenamed(const QString &backupName, const QString &backupFolder)
{
    // backupName fills the first placeholder and backupFolder the second, each on its own line.
    return fill("The old file has been renamed to:\r\n%s\r\nin this folder:\r\n%s\r\n\r\nYou can delete the file if "
                "the repair was successful.", backupName, backupFolder);
}
inline QString repairOpenFolderQuestion()
{
    return QStringLiteral("Do you want to open the folder with the damaged file in the file explorer?");
}
inline QString renameProblem() { return QStringLiteral("Rename Problem!"); }
inline QString richEditMissing() { return QStringLiteral("Exception in LoadCategory: RichEdit Missing! "); }
inline QString loadWhileSaving() { return QStringLiteral("Exception in LoadCategory: Already saving! "); }

// --- Saving ---
inline QString saveWhileSaving() { return QStringLiteral("Exception in SaveCategory: Already saving! "); }
inline QString savePathError()
{
    return QStringLiteral("Exception in getCategoryFileAndPath: Could not create Quillory file! ");
}
// Built by concatenation, not fill(), so a "%s" in tempPath stays literal text.
inline QString saveNoTempFile(const QString &tempPath)
{
    return QStringLiteral("Cannot save!\r\nCould not create temporary file in:\r\n") + tempPath +
           QStringLiteral("\r\nCheck if folder exists and you have all folder rights!");
}
inline QString saveRetryQuestion(const QString &path)
{
    // The path stands right before a line break, so the list of reasons starts on a new line.
    return fill("Could not save the file %s\r\nThe possible reasons: The file is locked by a different process, the "
                "target folder is full or write-protected, a network connection failed.\r\nDo you want to try to "
                "save to it again?", path);
}
inline QString saveBackupFailed()
{
    return QStringLiteral("Cannot save!\r\nCheck if the category file or the location still exists!");
}
inline QString saveMoveFailed() { return QStringLiteral("Cannot save: Rename of the temporary category is not possible!"); }
inline QString savedInTempFile(const QString &fileName, const QString &folder)
{
    return fill("Your file is saved in this temporary file:\r\n%s\r\n\r\nIn this path:\r\n%s", fileName, folder);
}
inline QString saveInternalError() { return QStringLiteral("Exception in SaveCategory: "); }
inline QString tempFileNotCreated(const QString &folder)
{
    // The folder is appended after a line break, so it ends the text on a line of its own.
    return QStringLiteral("Error: Cannot save to temporary file! Check if the temporary path is exisiting:\r\n") + folder;
}
inline QString generateTemporaryFilenameError() { return QStringLiteral("Error: generateTemporaryFilename!"); }
inline QString generateTemporaryFilenameInTempPathError()
{
    return QStringLiteral("Error: generateTemporaryFilenameInTempPath!");
}
inline QString createEmptyTempFileError() { return QStringLiteral("Error: createEmptyTempFile!"); }
inline QString createEmptyTempFileInTempPathError() { return QStringLiteral("Error: createEmptyTempFileInTempPath!"); }
inline QString categoryPathError() { return QStringLiteral("Error: getEDITORCategoryFileAndPath!"); }

// --- Write protection and change detection ---
inline QString lockTimestampConflict()
{
    return QStringLiteral("Error in lockActualCategory: Category is changed but the timestamp is also changed!");
}
// Appended to lockTimestampConflict() when this instance's changes went to a conflict copy.
inline QString conflictCopySaved(const QString &path)
{
    // Starts with two CR LF pairs, so once appended the note reads as a separate paragraph.
    return fill("\r\n\r\nYour unsaved changes have been saved in this file:\r\n%s", path);
}
// The program ends with changes that could not be written to the category file.
inline QString unsavedChangesKept(const QString &path)
{
    // The path is followed by a blank line and an instruction, so it stands alone on its line.
    return fill("Your changes could not be saved in the category file. So that nothing is lost, they have "
                "been kept in this file:\r\n%s\r\n\r\nOpen it with Quillory to get your notes back.",
                path);
}
inline QString unsavedChangesLost(const QString &path)
{
    return fill("Your changes could not be saved in the category file %s, and no copy could be written "
                "either. Check the free space and the rights of its folder.",
                path);
}
inline QString categoryUnreachable(const QString &path)
{
    return fill("The category cannot be reached at the moment:\r\n%s\r\n\r\nIts drive or network share may be "
                "disconnected, or the file was moved or renamed. Nothing is lost: what you see stays in the window. "
                "Try again when the file is back.", path);
}
inline QString conflictCopyNotWritten(const QString &path)
{
    // Uses one placeholder only, for the category path; the folders it mentions are not named.
    return fill("The category %s was changed by another program or user, but your own unsaved changes could not "
                "be kept in a copy beside it or in the temporary folder. They stay in the window; check the free "
                "space and the rights of these folders.", path);
}
// A save found the file replaced by somebody else since it was opened here.
inline QString saveConflict(const QString &path, const QString &copy)
{
    // path fills the first placeholder and copy the second. Swapping them would name the wrong
    // file as the saved one.
    return fill("The category %s was changed by another program or user after it was opened here. Their version "
                "stays in the category file; your changes have been saved in this file:\r\n%s", path, copy);
}
inline QString writeMarkNotSet(const QString &path)
{
    return fill("The category %s cannot be marked as being changed (its file system or rights do not allow it). "
                "Other instances will not see that you are changing it; if one of them saves it meanwhile, your "
                "changes are kept in a separate copy when you save.", path);
}
inline QString folderNotSynced(const QString &folder, const QString &backup)
{
    // An empty backup chooses the text with one placeholder; otherwise folder fills the first "%s"
    // and backup the second.
    if (backup.isEmpty())
        return fill("The category was saved, but the system could not confirm that the folder %s is written to "
                    "the disk. Check the drive before you remove it.", folder);
    return fill("The category was saved, but the system could not confirm that the folder %s is written to the "
                "disk. The previous version is kept in this file:\r\n%s", folder, backup);
}
inline QString leftoversRecovered(const QString &folder, const QStringList &names)
{
    // The names are joined with CR LF, so each sits on its own line, and the joined list fills the
    // second placeholder. An empty list leaves an empty line there.
    return fill("A save that did not finish (the program or the computer stopped) left notes behind. Nothing has "
                "been deleted; they are kept in this folder:\r\n%s\r\n\r\nas:\r\n%s\r\n\r\nOpen them to see "
                "whether they hold notes you miss, and delete them when you are done.",
                folder, names.join(QStringLiteral("\r\n")));
}

inline QString writeProtected()
{
    // The text tells the user to press 'Ignore', so it suits only a dialog that offers a button
    // with that name.
    return QStringLiteral("This Category is write protected. It may be in use by another task or user.\r\nIf you are "
                          "sure this is not the case, you can press 'Ignore' to remove the write protection!");
}

} // namespace storage::messages
