// The settings of the main window: finding and reading them at start (or running the
// first-run welcome), writing them when they changed, and resetting them to the defaults.
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "layout/WindowScaling.h"
#include "platform/BusyWait.h"
#include "platform/TabSet.h"
#include "settings/SettingsFile.h"
#include "settings/WelcomeDialog.h"
#include "settings/WelcomeChoice.h"
#include "storage/CategoryFiles.h"
#include "storage/StorageMessages.h"

#include <QFileInfo>

void MainWindow::readSettingsAtStart()
{
    if (Storage.findSettingsFolder()) {
        loadSettings();
        if (!isExiting)
            applyStorageSettingsFromUser();
        return;
    }
    isFirstRun = true;
    TWelcomeChoice choice;
    if (showWelcome(Identity::versionText(), this, &choice,
                    TWelcomeFolders::fromSystem(getEDITORCategoryFileAndPath()))) {
        applyWelcomeChoice(choice, Storage);
        const QString category = getEDITORCategoryFileAndPath();
        if (category != QLatin1String("ERROR") && !QFileInfo::exists(category)) {
            storage::forceFolder(QFileInfo(category).absolutePath());
            storage::writeEmptyCategoryFile(category);
        }
        resetSettingsToDefaults();
    } else {
        isExiting = true;
        ExitQuillory();
    }
}

void MainWindow::applyStorageSettingsFromUser()
{
    const QString message = applyStorageSettings(User, Storage);
    if (!message.isEmpty())
        showErrorMessage(message);
}

void MainWindow::loadSettings()
{
    const QString path = Storage.getSettingsFileAndPath();
    TUser fresh;
    storage::ReadFailure failure;
    readUserFile(fresh, path, storage::getProgramFolder(), BusyWait::waitKeepingPainting, &failure);
    User = fresh;
    switch (User.userInternalLoadSaveState) {
    case RESULT_LOADSAVEOKAY:
        return;
    case RESULT_ERRORLOCKED: {
        // Why, when it is known: not a regular file, too large, no memory, the system's error.
        const QString reason = storage::readFailureText(failure);
        showErrorMessage(settingsLockedText(path) + (reason.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + reason));
        emergencyExitWithoutSaving(false);
        return;
    }
    case RESULT_ERRORNOTEXISTS:
        showErrorMessage(settingsNotFoundText() + Identity::bugReportSuffix());
        emergencyExitWithoutSaving(false);
        return;
    case RESULT_ERRORINDEX:
    case RESULT_ERRORPARSE:
    case RESULT_ERROREMPTY:
        // The repair moves the damaged file into the temp folder, and the defaults written after
        // it name the current category: the storage folders must be set before. What the damaged
        // file still tells (the storage mode, the last category) is taken; its temp path is not
        // trusted, the damaged file goes into the mode's own temp folder, which the program
        // makes itself. A missing last category is not worth a message here: the repair follows.
        applyStorageSettings(User, Storage);
        Storage.setTempPath(QStringLiteral("AUTOMATIC"));
        if (repairDamagedFile(path, settingsDisplayName(), settingsRepairKind(), User.userInternalLoadSaveState,
                              QString::fromUtf8(settingsRepairFormat()))) {
            resetSettingsToDefaults();
            applyStorageSettingsFromUser();
            placeWindowFromSettings();
        }
        return;
    }
}

void MainWindow::saveSettings()
{
    if (!settingsChanged)
        return;
    // No storage mode chosen yet (the program ends while the welcome still asks): there is no
    // settings folder, and a bare file name would land in whatever folder the program was
    // started from.
    if (Storage.settingsFolder.isEmpty())
        return;
    if (!isMinimized() && !isFirstRun) {
        recordWindowGeometry();
        User.userZoomPagesHeight = WindowScaling::tabStripHeightSetting(AdvTabSet->height());
    }
    User.userLastPage = quint8(std::clamp(AdvTabSet->tabIndex() + 1, 1, kMaxPages));
    const QString path = Storage.getSettingsFileAndPath();
    int result = 1;
    try {
        result = writeUserFile(User, path, settingsSaveErrorReported, Identity::versionText(),
                               userFileSources(Storage), TUserFileWriting{BusyWait::waitKeepingPainting, nullptr});
    } catch (const std::exception &) {
        showErrorMessage(settingsSaveLockedText(path));
    }
    if (result == 0) {
        settingsSaveErrorReported = false;
        settingsChanged = false;
        return;
    }
    // The settings are not in the file: settingsChanged stays set, so the next save (at exit at
    // the latest) tries again. The question comes once per run of failures; a retry the user
    // asks for answers for itself.
    if (settingsSaveErrorReported)
        return;
    if (askYesNo(storage::messages::saveRetryQuestion(path))) {
        saveSettings();
        return;
    }
    settingsSaveErrorReported = true;
}

void MainWindow::resetSettingsToDefaults()
{
    resetUserToDefaults(User, getEDITORCategoryFileAndPath());
    // The storage mode in force stays: the file written now names it, and applying the
    // settings again after a repair must not switch a portable installation to the profile.
    User.userSourceModeType = Storage.isPortable ? PORTABLE : DEFAULT;
    settingsChanged = true;
    saveSettings();
}
