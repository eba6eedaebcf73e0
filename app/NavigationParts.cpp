// The window's navigation: the history box, the search of the category on screen and the
// navigation commands, and what they ask of the window.
#include "app/MainWindow.h"
#include "layout/PageStack.h"
#include "layout/PageModes.h"
#include "navigation/CategoryFolder.h"
#include "navigation/CategorySearch.h"
#include "navigation/HistoryBox.h"
#include "navigation/NavigationCommands.h"
#include "storage/CategorySession.h"

void MainWindow::createNavigationControls()
{
    // The settings, store, session and icon-bar controls are dereferenced here, so they must
    // already exist.
    m_historyBox = new HistoryBox(*m_settings, *m_store, *m_session, *m_historyCombo, *m_backButton,
                                  *m_forwardButton, this);
    // Needs the page stack and the page modes, so createPageStack and createPageModes come first.
    m_search = std::make_unique<CategorySearch>(*m_pages, *m_session, *m_modes, m_searchBox, m_searchButton);
    NavigationCommands::Controls controls;
    controls.historyBox = m_historyCombo;
    controls.homeButton = m_homeButton;
    controls.backButton = m_backButton;
    controls.forwardButton = m_forwardButton;
    controls.folderButton = m_designButton;
    controls.searchBox = m_searchBox;
    // The central widget must already be set, or the pages area handed over is null.
    controls.pagesArea = centralWidget();
    // The lambda reads m_exiting each time it is called, so the commands see the exit flag as it
    // stands then, not as it was here.
    m_navigation = std::make_unique<NavigationCommands>(*m_session, *m_pages, *m_settings, *m_store, *m_historyBox,
                                                        messages(), *m_modes, *m_search, controls,
                                                        [this] { return m_exiting; });
    connect(m_navigation.get(), &NavigationCommands::titleChanged, this, &MainWindow::updateTitleBar);
    connect(m_navigation.get(), &NavigationCommands::emergencyExitRequested, this,
            &MainWindow::emergencyExitWithoutSaving);
    connect(m_navigation.get(), &NavigationCommands::conflictBarToggled, this, [this] {
        // windowResized returns at once in these states, so layoutWindow is called directly to
        // move the controls for the new conflict-bar height.
        if (m_starting || m_modes->isFreeformActive() || m_modes->isFullPageActive())
            layoutWindow(); // the pages are laid out anew when the mode ends
        else
            windowResized();
    });
}

bool MainWindow::openCategoryFile(const QString &path)
{
    return m_navigation->openCategoryFile(path);
}

bool MainWindow::isFixedNameCategory(const QString &path)
{
    // A static wrapper, so it can be handed on as a plain function pointer, as createSettingsMenus
    // does.
    return navigation::isFixedNameCategory(path);
}





