#pragma once
// What the first-run welcome dialog needs to know and what it hands back: the storage mode
// and the folders the user chose.
#include "settings/TUser.h"
#include "storage/Paths.h"

#include <QString>
#include <functional>

struct TWelcomeFolders {
    QString installDirectory;         // the program folder, with a trailing delimiter
    QString databaseDirectoryDefault; // the DEFAULT database folder (the current category's folder)
    QString settingsDirectoryDefault; // the DEFAULT settings folder
    std::function<bool()> isOnUsbDrive; // pre-selects PORTABLE; unset: never

    // The folders of the running program; the DEFAULT database folder is the folder of
    // currentCategoryFile, or the documents folder's "Quillory Editor" when that is empty.
    static TWelcomeFolders fromSystem(const QString &currentCategoryFile = QString());
};

struct TWelcomeChoice {
    TSourceModeType mode = DEFAULT;
    QString databaseDirectory;   // with a trailing delimiter
    QString settingsDirectory;   // with a trailing delimiter
    QString categoryFileAndPath; // databaseDirectory + "New Quillory Category.qlw"
};

// Makes the choice the storage state in force: the portable flag, the settings folder, the
// first category file as the current one, and the automatic temp folder of the mode.
void applyWelcomeChoice(const TWelcomeChoice &choice, storage::StorageLocations &locations);
