#include "settings/SettingsStore.h"

#include "app/Identity.h"
#include "platform/AfterFirstPaint.h"
#include "platform/BusyWait.h"
#include "platform/Messages.h"
#include "settings/SettingsFile.h"
#include "settings/UserSettings.h"
#include "settings/WelcomeChoice.h"
#include "settings/WelcomeDialog.h"
#include "storage/CategoryFiles.h"
#include "storage/CategorySession.h"
#include "storage/DamagedFileRepair.h"
#include "storage/StorageMessages.h"

#include <QFileInfo>
#include <QTimer>
#include <QWidget>

SettingsStore::SettingsStore(UserSettings &settings, CategorySession &session, Messages &messages, QWidget &window)
    : QObject(&window), m_settings(settings), m_session(session), m_messages(messages), m_window(window)
{
}

bool SettingsStore::readAtStart()
{
    if (m_session.locations().findSettingsFolder()) {
        load();
        if (!m_exiting)
            applyStorageSettings();
        return true;
    }
    m_firstRun = true;
    m_session.setFirstRun(true);
    TWelcomeChoice choice;
    if (!showWelcome(Identity::versionText(), &m_window, &choice,
                     TWelcomeFolders::fromSystem(m_session.categoryFileAndPath())))
        return false;
    applyWelcomeChoice(choice, m_session.locations());
    const QString category = m_session.categoryFileAndPath();
    if (category != QLatin1String("ERROR") && !QFileInfo::exists(category)) {
        storage::forceFolder(QFileInfo(category).absolutePath());
        storage::writeEmptyCategoryFile(category);
    }
    resetToDefaults();
    return true;
}

void SettingsStore::applyStorageSettings()
{
    const QString message = ::applyStorageSettings(m_settings.values(), m_session.locations());
    if (!message.isEmpty())
        m_messages.showErrorMessage(message);
}

void SettingsStore::load()
{
    const QString path = m_session.locations().getSettingsFileAndPath();
    TUser fresh;
    storage::ReadFailure failure;
    readUserFile(fresh, path, storage::getProgramFolder(), BusyWait::waitKeepingPainting, &failure);
    m_settings.replace(fresh);
    const TInternalLoadSaveState state = m_settings.values().userInternalLoadSaveState;
    switch (state) {
    case RESULT_LOADSAVEOKAY:
        m_settings.setInFile(userAsRead(fresh, storage::getProgramFolder()));
        return;
    case RESULT_ERRORLOCKED: {
        // Why, when it is known: not a regular file, too large, no memory, the system's error.
        const QString reason = storage::readFailureText(failure);
        m_messages.showErrorMessage(settingsLockedText(path)
                                    + (reason.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + reason));
        Q_EMIT emergencyExitRequested(false);
        return;
    }
    case RESULT_ERRORNOTEXISTS:
        m_messages.showErrorMessage(settingsNotFoundText() + Identity::bugReportSuffix());
        Q_EMIT emergencyExitRequested(false);
        return;
    case RESULT_ERRORINDEX:
    case RESULT_ERRORPARSE:
    case RESULT_ERROREMPTY:
        // The repair moves the damaged file into the temp folder, and the defaults written after
        // it name the current category: the storage folders must be set before. What the damaged
        // file still tells (the storage mode, the last category) is taken; its temp path is not
        // trusted, the damaged file goes into the mode's own temp folder, which the program
        // makes itself. A missing last category is not worth a message here: the repair follows.
        ::applyStorageSettings(m_settings.values(), m_session.locations());
        m_session.locations().setTempPath(QStringLiteral("AUTOMATIC"));
        if (!storage::offerRepair(m_messages, path, settingsDisplayName(), settingsRepairKind(), state,
                                  QString::fromUtf8(settingsRepairFormat()), m_session.locations().getTempPath())) {
            Q_EMIT emergencyExitRequested(false);
            return;
        }
        resetToDefaults();
        applyStorageSettings();
        Q_EMIT repaired();
        return;
    }
}

void SettingsStore::writeQuietly()
{
    // Written quietly: a write that fails leaves the settings marked changed, and the write at
    // exit tries again and asks the user when it fails too.
    if (m_exiting || !m_settings.isChanged())
        return;
    if (m_session.isSaving()) {
        // A question of the save is open: the record is written once it is answered.
        QTimer::singleShot(500, this, [this] { saveSoon(); });
        return;
    }
    Q_EMIT aboutToWrite();
    // Reported as failed before: one immediate second attempt, no wait.
    write(true, {});
}

int SettingsStore::write(bool saveErrorReported, const TUserFileWriting &writing)
{
    // Only what this program changed goes over the file as it is now: another instance may have
    // written it since (a font chosen there stays).
    const TUserFileSources sources = userFileSources(m_session.locations());
    const int result = writeUserChanges(m_settings.values(), m_settings.inFile(),
                                        m_session.locations().getSettingsFileAndPath(), saveErrorReported,
                                        Identity::versionText(), sources, writing);
    if (result == 0) {
        m_settings.setInFile(userAsWritten(m_settings.values(), sources));
        m_settings.markWritten();
    }
    return result;
}

void SettingsStore::saveSoon()
{
    // Without a settings folder (no settings found or chosen yet) there is nothing to write to.
    if (m_exiting || m_session.locations().settingsFolder.isEmpty())
        return;
    if (!m_writeTimer) {
        // Zero delay: every change of one command (a switch records the page left, the history
        // and the current category) is in the record when it is written, and it is written once.
        m_writeTimer = new QTimer(this);
        m_writeTimer->setSingleShot(true);
        m_writeTimer->setInterval(0);
        connect(m_writeTimer, &QTimer::timeout, this, &SettingsStore::writeQuietly);
    }
    if (m_writeAfterPaint)
        return;
    if (m_starting) {
        // The first picture comes first: the write waits until the window has been drawn
        // (start-up ends before the event loop gets here, the window shown).
        m_writeAfterPaint = true;
        QTimer::singleShot(0, this, [this] {
            AfterFirstPaint::run(&m_window, [this] {
                m_writeAfterPaint = false;
                if (!m_exiting)
                    m_writeTimer->start();
            });
        });
        return;
    }
    m_writeTimer->start();
}

void SettingsStore::save()
{
    if (m_writeTimer)
        m_writeTimer->stop();
    if (!m_settings.isChanged())
        return;
    // No storage mode chosen yet (the program ends while the welcome still asks): there is no
    // settings folder, and a bare file name would land in whatever folder the program was
    // started from.
    if (m_session.locations().settingsFolder.isEmpty())
        return;
    Q_EMIT aboutToWrite();
    const QString path = m_session.locations().getSettingsFileAndPath();
    if (write(m_settings.isWriteErrorReported(), TUserFileWriting{BusyWait::waitKeepingPainting, nullptr}) == 0)
        return;
    // The settings are not in the file: they stay marked changed, so the next save (at exit at
    // the latest) tries again. The question comes once per run of failures; a retry the user
    // asks for answers for itself.
    if (m_settings.isWriteErrorReported())
        return;
    if (m_messages.askYesNo(storage::messages::saveRetryQuestion(path))) {
        save();
        return;
    }
    m_settings.setWriteErrorReported(true);
}

void SettingsStore::resetToDefaults()
{
    const QString category = m_session.categoryFileAndPath();
    const bool portable = m_session.locations().isPortable;
    m_settings.update([&](TUser &u) {
        resetUserToDefaults(u, category);
        // The storage mode in force stays: the file written now names it, and applying the
        // settings again after a repair must not switch a portable installation to the profile.
        u.userSourceModeType = portable ? PORTABLE : DEFAULT;
    });
    // The defaults are written whole.
    m_settings.setInFile(std::nullopt);
    save();
}
