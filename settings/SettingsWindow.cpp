// The settings of the main window: finding and reading them at start (or running the
// first-run welcome), writing them when they changed, and resetting them to the defaults.
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "layout/WindowScaling.h"
#include "platform/AfterFirstPaint.h"
#include "platform/BusyWait.h"
#include "platform/TabSet.h"
#include "settings/SettingsFile.h"
#include "settings/WelcomeDialog.h"
#include "settings/WelcomeChoice.h"
#include "storage/CategoryFiles.h"
#include "storage/CategorySession.h"
#include "storage/DamagedFileRepair.h"
#include "storage/StorageMessages.h"

#include <QFileInfo>
#include <QTimer>

void MainWindow::readSettingsAtStart()
{
    if (m_session->locations().findSettingsFolder()) {
        loadSettings();
        if (!isExiting)
            applyStorageSettingsFromUser();
        return;
    }
    isFirstRun = true;
    m_session->setFirstRun(true);
    TWelcomeChoice choice;
    if (showWelcome(Identity::versionText(), this, &choice,
                    TWelcomeFolders::fromSystem(m_session->categoryFileAndPath()))) {
        applyWelcomeChoice(choice, m_session->locations());
        const QString category = m_session->categoryFileAndPath();
        if (category != QLatin1String("ERROR") && !QFileInfo::exists(category)) {
            storage::forceFolder(QFileInfo(category).absolutePath());
            storage::writeEmptyCategoryFile(category);
        }
        resetSettingsToDefaults();
    } else {
        isExiting = true;
        m_session->setExiting(true);
        exitApplication();
    }
}

void MainWindow::applyStorageSettingsFromUser()
{
    const QString message = applyStorageSettings(user(), m_session->locations());
    if (!message.isEmpty())
        showErrorMessage(message);
}

void MainWindow::loadSettings()
{
    const QString path = m_session->locations().getSettingsFileAndPath();
    TUser fresh;
    storage::ReadFailure failure;
    readUserFile(fresh, path, storage::getProgramFolder(), BusyWait::waitKeepingPainting, &failure);
    m_settings->replace(fresh);
    switch (user().userInternalLoadSaveState) {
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
        applyStorageSettings(user(), m_session->locations());
        m_session->locations().setTempPath(QStringLiteral("AUTOMATIC"));
        if (!storage::offerRepair(messages(), path, settingsDisplayName(), settingsRepairKind(),
                                  user().userInternalLoadSaveState, QString::fromUtf8(settingsRepairFormat()),
                                  m_session->locations().getTempPath())) {
            emergencyExitWithoutSaving(false);
            return;
        }
        resetSettingsToDefaults();
        applyStorageSettingsFromUser();
        placeWindowFromSettings();
        return;
    }
}

// The window's share of the record (its place and size, the tab strip, the page on screen),
// taken just before the record is written.
void MainWindow::takeWindowState()
{
    m_settings->update([this](TUser &u) {
        if (!isMinimized() && !isFirstRun) {
            recordWindowGeometry();
            u.userZoomPagesHeight = WindowScaling::tabStripHeightSetting(AdvTabSet->height());
        }
        u.userLastPage = quint8(std::clamp(AdvTabSet->tabIndex() + 1, 1, kMaxPages));
    });
}

void MainWindow::scheduleSettingsSave()
{
    // Without a settings folder (no settings found or chosen yet) there is nothing to write to.
    if (isExiting || m_session->locations().settingsFolder.isEmpty())
        return;
    if (!m_settingsWriteTimer) {
        // Zero delay: every change of one command (a switch records the page left, the history
        // and the current category) is in the record when it is written, and it is written once.
        m_settingsWriteTimer = new QTimer(this);
        m_settingsWriteTimer->setSingleShot(true);
        m_settingsWriteTimer->setInterval(0);
        connect(m_settingsWriteTimer, &QTimer::timeout, this, [this] {
            // Written quietly: a write that fails leaves settingsChanged set, and the write at
            // exit tries again and asks the user when it fails too.
            if (isExiting || !m_settings->isChanged())
                return;
            if (m_session->isSaving()) {
                // A question of the save is open: the record is written once it is answered.
                QTimer::singleShot(500, this, [this] { scheduleSettingsSave(); });
                return;
            }
            takeWindowState();
            // Reported as failed before: one immediate second attempt, no wait.
            if (writeUserFile(user(), m_session->locations().getSettingsFileAndPath(), true, Identity::versionText(),
                              userFileSources(m_session->locations())) == 0) {
                m_settings->markWritten();
            }
        });
    }
    if (m_settingsWriteAfterPaint)
        return;
    if (isStarting) {
        // The first picture comes first: the write waits until the window has been drawn
        // (start-up ends before the event loop gets here, the window shown).
        m_settingsWriteAfterPaint = true;
        QTimer::singleShot(0, this, [this] {
            AfterFirstPaint::run(this, [this] {
                m_settingsWriteAfterPaint = false;
                if (!isExiting)
                    m_settingsWriteTimer->start();
            });
        });
        return;
    }
    m_settingsWriteTimer->start();
}

void MainWindow::saveSettings()
{
    if (m_settingsWriteTimer)
        m_settingsWriteTimer->stop();
    if (!m_settings->isChanged())
        return;
    // No storage mode chosen yet (the program ends while the welcome still asks): there is no
    // settings folder, and a bare file name would land in whatever folder the program was
    // started from.
    if (m_session->locations().settingsFolder.isEmpty())
        return;
    takeWindowState();
    const QString path = m_session->locations().getSettingsFileAndPath();
    const int result = writeUserFile(user(), path, m_settings->isWriteErrorReported(), Identity::versionText(),
                                     userFileSources(m_session->locations()),
                                     TUserFileWriting{BusyWait::waitKeepingPainting, nullptr});
    if (result == 0) {
        m_settings->markWritten();
        return;
    }
    // The settings are not in the file: settingsChanged stays set, so the next save (at exit at
    // the latest) tries again. The question comes once per run of failures; a retry the user
    // asks for answers for itself.
    if (m_settings->isWriteErrorReported())
        return;
    if (askYesNo(storage::messages::saveRetryQuestion(path))) {
        saveSettings();
        return;
    }
    m_settings->setWriteErrorReported(true);
}

void MainWindow::resetSettingsToDefaults()
{
    const QString category = m_session->categoryFileAndPath();
    m_settings->update([&](TUser &u) { resetUserToDefaults(u, category); });
    // The storage mode in force stays: the file written now names it, and applying the
    // settings again after a repair must not switch a portable installation to the profile.
    m_settings->update([&](TUser &u) { u.userSourceModeType = m_session->locations().isPortable ? PORTABLE : DEFAULT; });
    saveSettings();
}
