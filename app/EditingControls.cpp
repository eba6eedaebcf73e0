// The window's text editing parts: the shared editing state, the page clipboard, the element
// menu and formats, the links and the keys. What they ask of the window (navigation, its size,
// staying on top, the search, the end of the program) is connected here.
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "navigation/CategorySearch.h"
#include "navigation/NavigationCommands.h"
#include "settings/WindowOptions.h"
#include "editing/EditingSession.h"
#include "editing/KeyboardCommands.h"
#include "editing/RichTextCommands.h"
#include "editing/clipboard/PageClipboard.h"
#include "editing/links/LinkActivation.h"
#include "freeform/FreeformSession.h"
#include "layout/PageModes.h"

#include <QAction>

// Builds the editing parts in dependency order. Each constructor takes references to parts made
// before it, so m_pages, m_session, m_settings, m_modes and m_search must already exist, and
// moving a line above one it uses would dereference an empty pointer.
void MainWindow::createEditingControls()
{
    m_editing = std::make_unique<EditingSession>();
    // The clipboard gets a callback rather than the value of m_exiting, so it sees the flag as it
    // is whenever it asks.
    m_pageClipboard = std::make_unique<PageClipboard>(*m_pages, *m_session, messages(), [this] { return m_exiting; });
    // The pasted page's elements take the font name, and so do the window's boxes.
    connect(m_pageClipboard.get(), &PageClipboard::pagePasted, this, &MainWindow::applyOnlyFontName);

    m_richText = std::make_unique<RichTextCommands>(*this, *m_pages, *m_session, *m_settings, *m_modes, *m_search,
                                                    messages(), *m_editing, *m_pageClipboard);
    // The request triggers the command table's "mnuPageDesign" action, so it takes the same path
    // as the pages menu item.
    connect(m_richText.get(), &RichTextCommands::pageDesignRequested, this,
            [this] { commands().action(u"mnuPageDesign")->trigger(); });

    m_links = std::make_unique<LinkActivation>(*m_session, messages(), *m_editing, *m_richText);

    const KeyboardCommands::WindowControls controls{m_searchBox, m_historyCombo, m_backButton, m_forwardButton};
    // The keyboard reads m_starting through a callback for the same reason the clipboard reads
    // m_exiting that way.
    m_keyboard = std::make_unique<KeyboardCommands>(*this, controls, *m_pages, *m_session, *m_settings, messages(),
                                                    *m_modes, *m_search, *m_editing, *m_richText, *m_pageClipboard,
                                                    [this] { return m_starting; });
    KeyboardCommands *keys = m_keyboard.get();
    connect(keys, &KeyboardCommands::homeRequested, this, [this] { m_navigation->goHome(); });
    connect(keys, &KeyboardCommands::backRequested, this, [this] { m_navigation->goBack(); });
    connect(keys, &KeyboardCommands::forwardRequested, this, [this] { m_navigation->goForward(); });
    connect(keys, &KeyboardCommands::maximizeToggleRequested, this, [this] {
        // A minimized, maximized or full-screen window goes back to normal size and is raised and
        // activated; only a normal window is maximized. So from maximized the key restores the
        // window, and pressed again it maximizes it.
        if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
            showNormal();
            raise();
            activateWindow();
        } else {
            showMaximized();
        }
    });
    connect(keys, &KeyboardCommands::freeformRequested, this, [this] { m_freeform->enter(); });
    connect(keys, &KeyboardCommands::stayOnTopToggleRequested, this, [this] { m_windowOptions->toggleStayOnTop(); });
    connect(keys, &KeyboardCommands::onlineHelpRequested, this, [this] { m_windowOptions->openOnlineHelp(); });
    connect(keys, &KeyboardCommands::searchRequested, this, [this] { m_search->startSearch(); });
    connect(keys, &KeyboardCommands::findInAllCategoriesRequested, this, [this] { m_navigation->findInAllCategories(); });
    connect(keys, &KeyboardCommands::minimizeRequested, this, &MainWindow::minimizeApplication);
    connect(keys, &KeyboardCommands::exitRequested, this, [this] { exitApplication(); });
}


// These specializations let the command table reach the editing parts by type. Each dereferences
// its unique_ptr, so they may be called only after createEditingControls has run.
template <>
KeyboardCommands &MainWindow::part<KeyboardCommands>()
{
    return *m_keyboard;
}

template <>
RichTextCommands &MainWindow::part<RichTextCommands>()
{
    return *m_richText;
}

template <>
LinkActivation &MainWindow::part<LinkActivation>()
{
    return *m_links;
}

template <>
PageClipboard &MainWindow::part<PageClipboard>()
{
    return *m_pageClipboard;
}
