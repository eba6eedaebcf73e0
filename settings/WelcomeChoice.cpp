/*
 * Builds the welcome dialog's starting folders from the running system and turns the user's
 * finished choice into the storage locations in force.
 */
#include "settings/WelcomeChoice.h"

#include "settings/FolderChecks.h"

#include <QFileInfo>

TWelcomeFolders TWelcomeFolders::fromSystem(const QString &currentCategoryFile)
{
    TWelcomeFolders f;
    f.installDirectory = storage::getProgramFolder();
    // An empty category file, or one equal to the error path, falls back to the default database
    // folder; otherwise the category file's own folder, given a trailing slash, becomes the
    // default.
    if (currentCategoryFile.isEmpty() || currentCategoryFile == QString::fromUtf16(storage::errorPath)) {
        f.databaseDirectoryDefault = storage::getDefaultDatabaseFolder();
    } else {
        f.databaseDirectoryDefault = QFileInfo(currentCategoryFile).absolutePath();
        if (!f.databaseDirectoryDefault.endsWith(u'/'))
            f.databaseDirectoryDefault += u'/';
    }
    f.settingsDirectoryDefault = storage::getAppDataFolder();
    f.isOnUsbDrive = [] { return isProgramOnUsbDrive(); };
    return f;
}

void applyWelcomeChoice(const TWelcomeChoice &choice, storage::StorageLocations &locations)
{
    // Only PORTABLE sets the portable flag; the database folder reaches the locations only as part
    // of the category file path.
    locations.isPortable = choice.mode == PORTABLE;
    locations.settingsFolder = choice.settingsDirectory;
    locations.setEDITORCategoryFileAndPath(choice.categoryFileAndPath);
    locations.setTempPath(QStringLiteral("AUTOMATIC"));
}
