#pragma once
// Where the category file, the settings file and temporary files live, temporary file
// names, and paths stored relative to the program folder in PORTABLE mode.
//
// On Linux: the documents folder is the XDG documents folder, the roaming application
// data folder the XDG config home, the common application data folder the first XDG
// config dir, and the automatic temp folder a per-user folder under the XDG state home
// (it survives a reboot: damaged files are moved there and saves go through it).
#include <QString>
#include <QStringView>
#include <functional>

namespace storage {

inline constexpr char16_t settingsFileName[] = u"UserEditor.xml";
inline constexpr char16_t defaultCategoryFileName[] = u"New Quillory Category.qlw";
inline constexpr char16_t errorPath[] = u"ERROR";

// "AUTOMATIC" in any letter case.
bool isAutomatic(QStringView value);

// Folders, each with a trailing delimiter unless noted.
QString getProgramFolder();
QString getPortableDatabaseFolder(); // program folder + "Database"
QString getPortableTempFolder();     // program folder + "Temp"
QString getSettingsSubfolder();      // program folder + "Settings"
QString getDefaultDatabaseFolder();  // documents + "Quillory Editor"
QString getAppDataFolder();          // XDG config home + "Quillory Editor"
QString getCommonAppDataFolder();    // first XDG config dir + "Quillory Editor"
// The folder name in the program's state folder, made (or narrowed to) the user's alone.
QString privateStateFolder(QStringView name);
// The automatic temp folder, without a trailing delimiter (created when missing).
QString getSystemTempFolder();

// prefix + "_" + a new GUID ({8-4-4-4-12}, upper case) + ".tmp".
QString generateTemporaryFilename(QStringView prefix);

// PORTABLE mode: path relative to programFolder ("AUTOMATIC" and relative paths unchanged).
QString makePathRelativeIfPortable(const QString &path, bool portable,
                                   const QString &programFolder = getProgramFolder());
// A relative path other than "AUTOMATIC" joined to programFolder and made absolute.
QString makePathAbsolute(const QString &path, const QString &programFolder = getProgramFolder());

// The storage state of the running program: the current category file, the settings
// folder and the temp folder.
class StorageLocations {
public:
    // Receives the texts of showPlainErrorMessage.
    std::function<void(const QString &)> plainError;
    // Set when a choice made here must be written to the settings.
    bool settingsChanged = false;
    bool isPortable = false;

    QString categoryFolder;      // with a trailing delimiter
    QString categoryFileName;
    QString categoryFileAndPath;
    QString settingsFolder;      // with a trailing delimiter
    QString tempPath;            // with a trailing delimiter (the system temp folder without)

    // Full path of the current category file, choosing one if none is set; "ERROR" on failure.
    QString getEDITORCategoryFileAndPath();
    void setEDITORCategoryFileAndPath(const QString &path);
    // categoryFileName if that file exists in categoryFolder, else "New Quillory Category.qlw".
    QString getEDITORCategoryFileName() const;

    // Finds the folder holding "UserEditor.xml": the settings subfolder, the program folder,
    // the application data folder, the common application data folder.
    bool findSettingsFolder();
    QString getSettingsFileAndPath() const { return settingsFolder + QString::fromUtf16(settingsFileName); }

    void setTempPath(const QString &value);
    QString getTempPath() const { return tempPath; }
    bool isTempPathAutomatic() const;
    // The automatic temp folder of the current mode.
    QString automaticTempFolder() const;

    QString generateTemporaryFilenameInTempPath(QStringView prefix) const;
    // Creates an empty file folder + prefix_GUID.tmp; "ERROR" on failure.
    QString createEmptyTempFile(const QString &folder, QStringView prefix);
    QString createEmptyTempFileInTempPath();

private:
    void reportPlainError(const QString &text) const
    {
        if (plainError)
            plainError(text);
    }
};

} // namespace storage
