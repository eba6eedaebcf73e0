// Autosave and the crash journal on the main window: the edit notification, the autosave
// interval, and the hooks of loading, saving, start and exit.
#include "app/MainWindow.h"
#include "layout/SpecialModes.h"
#include "layout/PageStack.h"
#include "recovery/Autosave.h"
#include "recovery/CrashJournal.h"
#include "navigation/CategorySearch.h"
#include "storage/CategorySession.h"

#include <algorithm>

Autosave &MainWindow::autosave()
{
    if (!m_autosave) {
        m_autosave = std::make_unique<Autosave>(*m_session, *m_settings);
        m_autosave->setBusyCheck([this] {
            return m_modes->isFreeformActive() || m_modes->isFullPageActive() || m_pages->renameMode() != RenameMode::None || isStarting || isExiting || m_pages->isSizing()
                || m_search->state() == SearchState::Running;
        });
    }
    return *m_autosave;
}

CrashJournal &MainWindow::crashJournal()
{
    if (!m_crashJournal)
        m_crashJournal = std::make_unique<CrashJournal>(*this);
    return *m_crashJournal;
}

void MainWindow::setAutosaveInterval(int seconds)
{
    m_settings->update([&](TUser &u) { u.userAutosaveSeconds = std::clamp(seconds, 0, 3600); });
    autosave().restart();
}

void MainWindow::noteCategoryEdit(QWidget *element)
{
    // Filling pages while loading or laying them out is not an edit; nor is anything before
    // the category is marked changed.
    if (m_session->isLoading() || m_pages->isApplyingFonts() || !m_session->isModified() || isExiting)
        return;
    // Both exist from the first load on. Never made here: fields still report changes while
    // the window is being destroyed, after these are gone.
    if (!m_crashJournal || !m_autosave)
        return;
    m_crashJournal->noteEdit(element ? m_pages->getPageNumberOfQuilloryElement(element) : 0);
    m_autosave->noteEdit();
}

void MainWindow::recoveryAfterLoad()
{
    autosave().categorySaved();
    crashJournal().categoryLoaded();
}

void MainWindow::recoveryAfterSave()
{
    autosave().categorySaved();
    crashJournal().categorySaved();
}

void MainWindow::recoveryAtStart()
{
    crashJournal().offerAfterStart();
}

void MainWindow::recoveryBeforeExit()
{
    crashJournal().finishBeforeExit();
}
