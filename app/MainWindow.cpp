// Construction of the main window's controls and its window events.
#include "app/Commands.h"
#include "app/HandOffRecord.h"
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "layout/PageModes.h"
#include "settings/SettingsStore.h"
#include "storage/CategorySession.h"
#include "settings/UserSettings.h"
#include "editing/EditingSession.h"
#include "editing/KeyboardCommands.h"
#include "editing/RichTextCommands.h"
#include "editing/clipboard/PageClipboard.h"
#include "editing/links/LinkActivation.h"
#include "freeform/FreeformSession.h"
#include "layout/FullPageView.h"
#include "layout/PageDesignCommands.h"
#include "layout/PageStack.h"
#include "navigation/HistoryBox.h"
#include "navigation/CategoryFolder.h"
#include "editing/links/LinkHighlighter.h"
#include "navigation/CategorySearch.h"
#include "platform/GlobalHotkey.h"
#include "platform/SingleInstance.h"
#include "navigation/ConflictBar.h"
#include "navigation/FindInAllDialog.h"
#include "navigation/NavigationCommands.h"
#include "platform/Icons.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/SurfaceWarmUp.h"
#include "platform/TabSet.h"
#include "settings/SettingsMenus.h"
#include "settings/WindowOptions.h"
#include "recovery/Autosave.h"
#include "recovery/CategoryRecovery.h"
#include "recovery/CrashJournal.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

// Builds the parts in the order their constructors need one another: the settings in the
// initializer list, then the pages, the category session, the settings store, the modes and the
// recovery. After that come the window's controls and the signals between the parts. Nothing is
// read or shown here: startUp starts m_startupTimer, and the category loads when the timer fires.
MainWindow::MainWindow(const QStringList &parameters, QWidget *parent)
    : QMainWindow(parent),
      m_settings(new UserSettings(this)),
      m_parameters(parameters)
{
    // The pages come first: the open category shows itself on them.
    createPageStack();
    // The session takes the pages and the store takes the session, so these lines keep this order.
    m_session = new CategorySession(*m_settings, *this, *m_pages, this);
    m_store = new SettingsStore(*m_settings, *m_session, *this, *this);
    createPageModes();
    // This comes after createPageModes because it takes *m_modes. The lambdas read the window's
    // flags each time they are called, so later changes to m_starting and m_exiting reach the
    // recovery.
    m_recovery = std::make_unique<CategoryRecovery>(
        *m_session, *m_pages, *m_settings, *m_modes, messages(), *this,
        WindowActivity{[this] { return m_starting; }, [this] { return m_exiting; },
                       [this] {
                           // Any one of these makes the third check true: a mode or a rename in
                           // progress, start-up or exit, a border drag, or a running search.
                           return m_modes->isFreeformActive() || m_modes->isFullPageActive()
                               || m_pages->renameMode() != RenameMode::None || m_starting || m_exiting
                               || m_pages->isSizing() || m_search->state() == SearchState::Running;
                       }});
    // File parameters are relative to the folder the program was started in; the storage code
    // later makes the category folder the current one.
    for (QString &p : m_parameters) {
        // Example: started in /home/u with notes.qlc, the entry becomes /home/u/notes.qlc. Empty
        // entries and "-m" or "-r" stay as they are, and loadParameters skips them later.
        if (!p.isEmpty() && !handoff::isIgnoredSwitch(p))
            p = QFileInfo(p).absoluteFilePath();
    }
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Identity::applicationTitle());
    setWindowIcon(Icons::icon(Icons::Kind::AppIcon));
    // This runs once the page stack and the modes exist, because it raises the page container and
    // the tab strip and creates Commands over the whole window.
    createControls();

    connect(m_session, &CategorySession::modifiedChanged, this, [this] { updateTitleBar(); });
    // Both the session and the store can ask for the emergency exit, and each request goes
    // straight to emergencyExitWithoutSaving.
    connect(m_session, &CategorySession::emergencyExitRequested, this, &MainWindow::emergencyExitWithoutSaving);
    // Each time the store is about to write, takeWindowState first copies the geometry, the tab
    // strip height and the current page into the settings.
    connect(m_store, &SettingsStore::aboutToWrite, this, &MainWindow::takeWindowState);
    connect(m_store, &SettingsStore::emergencyExitRequested, this, &MainWindow::emergencyExitWithoutSaving);
    // Repaired settings may hold another position or size, so the window is placed again from
    // them.
    connect(m_store, &SettingsStore::repaired, this, &MainWindow::placeWindowFromSettings);

    m_startupTimer = new QTimer(this);
    m_startupTimer->setObjectName(QStringLiteral("startupTimer"));
    // A single shot after 1 ms. startUp starts it, so the first load runs from the event loop
    // after startUp has returned.
    m_startupTimer->setSingleShot(true);
    m_startupTimer->setInterval(1);
    connect(m_startupTimer, &QTimer::timeout, this, &MainWindow::startupTimerTimeout);

    // A border drag shows up as a run of resize events; it ends when they stop coming.
    m_sizeMoveTimer = new QTimer(this);
    m_sizeMoveTimer->setSingleShot(true);
    // Every resizeEvent restarts it. Resizes at 0, 100 and 200 ms end the drag at 500 ms, when
    // exitSizeMove records the geometry and applies the page designs.
    m_sizeMoveTimer->setInterval(300);
    connect(m_sizeMoveTimer, &QTimer::timeout, this, &MainWindow::exitSizeMove);
}

// Children created with this window as their parent are deleted by Qt, and the std::unique_ptr
// members delete their parts themselves.
MainWindow::~MainWindow() = default;

Commands &MainWindow::commands()
{
    // This is valid only after createControls has created m_commands.
    return *m_commands;
}

// Each specialization hands out one part by reference, dereferencing its member, so it is used
// only once that part exists.
template <>
UserSettings &MainWindow::part<UserSettings>()
{
    return *m_settings;
}

template <>
CategorySession &MainWindow::part<CategorySession>()
{
    return *m_session;
}

template <>
SettingsStore &MainWindow::part<SettingsStore>()
{
    return *m_store;
}

template <>
HistoryBox &MainWindow::part<HistoryBox>()
{
    return *m_historyBox;
}

template <>
PageStack &MainWindow::part<PageStack>()
{
    return *m_pages;
}

template <>
Commands &MainWindow::part<Commands>()
{
    return commands();
}

template <>
Messages &MainWindow::part<Messages>()
{
    return messages();
}

template <>
PageModes &MainWindow::part<PageModes>()
{
    return *m_modes;
}

template <>
FreeformSession &MainWindow::part<FreeformSession>()
{
    return *m_freeform;
}

template <>
PageDesignCommands &MainWindow::part<PageDesignCommands>()
{
    return *m_pageDesigns;
}

template <>
FullPageView &MainWindow::part<FullPageView>()
{
    return *m_fullPageView;
}

template <>
CategorySearch &MainWindow::part<CategorySearch>()
{
    return *m_search;
}

template <>
NavigationCommands &MainWindow::part<NavigationCommands>()
{
    return *m_navigation;
}

// This part and the conflict bar below are reached through the navigation commands.
template <>
FindInAllDialog &MainWindow::part<FindInAllDialog>()
{
    return m_navigation->findInAllDialog();
}

template <>
ConflictBar &MainWindow::part<ConflictBar>()
{
    return m_navigation->conflictBar();
}

template <>
EditingSession &MainWindow::part<EditingSession>()
{
    return *m_editing;
}

template <>
SettingsMenus &MainWindow::part<SettingsMenus>()
{
    return *m_settingsMenus;
}

template <>
InstanceListener &MainWindow::part<InstanceListener>()
{
    return instanceListener();
}

template <>
GlobalHotkey &MainWindow::part<GlobalHotkey>()
{
    return globalHotkey();
}

// The autosave and the crash journal are held by the recovery and reached through it.
template <>
Autosave &MainWindow::part<Autosave>()
{
    return m_recovery->autosave();
}

template <>
CrashJournal &MainWindow::part<CrashJournal>()
{
    return m_recovery->crashJournal();
}

// The same journal as part<CrashJournal>; the freeform session's aboutToEnter hook uses it.
CrashJournal &MainWindow::crashJournal()
{
    return m_recovery->crashJournal();
}

template <>
CategoryRecovery &MainWindow::part<CategoryRecovery>()
{
    return *m_recovery;
}

template <>
WindowOptions &MainWindow::part<WindowOptions>()
{
    return *m_windowOptions;
}

// NoFocus keeps a click from taking the keyboard focus away from where it was. The object name
// lets the button be found by name.
static QToolButton *makeIconButton(QWidget *parent, const char *name, Icons::Kind kind, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(Icons::icon(kind));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The rename editor starts hidden. The page stack is given the container, the tab strip and that
// editor.
void MainWindow::createPageStack()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);

    auto *renameEditor = new QLineEdit(central);
    renameEditor->setObjectName(QStringLiteral("edtRename"));
    renameEditor->hide();
    auto *container = new PageContainer(central);
    container->setObjectName(QStringLiteral("ntbNotebook"));
    auto *tabs = new TabSet(central);
    tabs->setObjectName(QStringLiteral("AdvTabSet"));
    m_pages = new PageStack(container, tabs, renameEditor, *m_settings, *this, this);
    // Made here, before createPageModes, because the freeform session and the page modes take it
    // by reference.
    m_fullPageView = std::make_unique<FullPageView>(*m_pages, messages());
    // A field shown full page keeps the window's size.
    connect(m_fullPageView.get(), &FullPageView::activeChanged, this, [this](bool on) {
        // The size is frozen when the view turns on and freed when it turns off; the page buttons
        // then follow the new state.
        on ? freezeWindowSize() : unfreezeWindowSize();
        updatePageButtons();
    });
}

void MainWindow::createPageModes()
{
    // Freeform comes first because the modes take it; the page designs come last because they take
    // the modes.
    m_freeform = std::make_unique<FreeformSession>(*m_pages, *m_session, *m_settings, *m_fullPageView, messages());
    m_modes = std::make_unique<PageModes>(*m_fullPageView, *m_freeform);
    m_pageDesigns = std::make_unique<PageDesignCommands>(*m_pages, *m_session, *m_settings, messages(), *m_modes);
    // The journal writes its pending entries before freeform editing begins.
    connect(m_freeform.get(), &FreeformSession::aboutToEnter, this, [this] { crashJournal().writePending(); });
    connect(m_freeform.get(), &FreeformSession::searchStopRequested, this, [this] { m_search->stop(); });
    // Freeform editing keeps the window's size and its pages; the full-page view waits until
    // it ends.
    connect(m_freeform.get(), &FreeformSession::activeChanged, this, [this](bool on) {
        // The full-page view is offered only while freeform editing is off. Entering freezes the
        // size and disables the new and delete page buttons. Leaving lets updatePageButtons set
        // the buttons before the size limits are freed.
        m_fullPageView->setAvailable(!on);
        if (on) {
            freezeWindowSize();
            m_deleteTabButton->setEnabled(false);
            m_newTabButton->setEnabled(false);
        } else {
            updatePageButtons();
            unfreezeWindowSize();
        }
    });
}

void MainWindow::freezeWindowSize()
{
    // The minimum and maximum both become the present size, so neither the user nor a resize call
    // can change it.
    setFixedSize(size());
}

void MainWindow::unfreezeWindowSize()
{
    // This undoes freezeWindowSize: the lower limit is 400 by 345 pixels and there is no upper
    // limit.
    setMinimumSize(400, 345);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void MainWindow::createControls()
{
    QWidget *central = centralWidget();

    m_iconBar = new QWidget(central);
    m_iconBar->setObjectName(QStringLiteral("iconBarBackground"));
    // The bar fills its background with the palette's window colour, which is set just below.
    m_iconBar->setAutoFillBackground(true);
    QPalette bar = m_iconBar->palette();
    bar.setColor(QPalette::Window, QColor(0xe8, 0xee, 0xf5));
    m_iconBar->setPalette(bar);

    m_designButton = makeIconButton(central, "designButton", Icons::Kind::CategoryMenu, tr("Categories"));
    // The tooltip stays empty until startUp sets it to the home file's path.
    m_homeButton = makeIconButton(central, "homeButton", Icons::Kind::Home, QString());
    m_backButton = makeIconButton(central, "backButton", Icons::Kind::Back, tr("Back"));
    m_forwardButton = makeIconButton(central, "forwardButton", Icons::Kind::Forward, tr("Forward"));
    m_backButton->setEnabled(false);
    m_forwardButton->setEnabled(false);

    m_historyCombo = new QComboBox(central);
    m_historyCombo->setObjectName(QStringLiteral("ComboBoxBrowserHistory"));
    // Click focus only, so tabbing through the window passes the box by.
    m_historyCombo->setFocusPolicy(Qt::ClickFocus);

    m_searchBox = new QLineEdit(central);
    m_searchBox->setObjectName(QStringLiteral("edtSearchBox"));
    m_searchButton = makeIconButton(central, "searchButton", Icons::Kind::Search, tr("Search"));
    // Disabled at creation. On the first run, startUp puts a text in the search box and enables
    // the button.
    m_searchButton->setEnabled(false);
    m_settingsButton = makeIconButton(central, "settingsButton", Icons::Kind::Settings, tr("Settings"));

    // Above the icon bar's controls, as the tab buttons are above them.
    m_pages->container()->raise();
    // The container is raised first and the tab strip second, so the strip lies above the
    // container and both lie above the icon bar's controls. The new and delete page buttons are
    // created afterwards and lie above them all.
    m_pages->tabs()->raise();

    m_newTabButton = makeIconButton(central, "newTabButton", Icons::Kind::NewPage, tr("New page"));
    m_deleteTabButton = makeIconButton(central, "deleteTabButton", Icons::Kind::DeletePage, tr("Delete page"));
    // Commands is created once every button exists, and the create steps below run after it in
    // this order.
    m_commands = std::make_unique<Commands>(*this);
    wirePageStack();
    createPagesMenu();
    createNavigationControls();
    createEditingControls();
    createSettingsMenus();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // When exitApplication goes through, its quitApplication sets m_closeAllowed and calls close()
    // while the window is still visible, so this handler runs again and accepts at once. If
    // exitApplication returns false, because memory ran out while the journal was finishing, the
    // close is ignored.
    if (m_closeAllowed || mayClose()) {
        closeDown();
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates state = windowState();
    // Minimized takes precedence over maximized. A return to the normal state counts as a restore
    // only when the last state was minimized, maximized or full screen. Example: maximized to
    // normal calls windowRestored, while normal to normal calls nothing.
    if (state & Qt::WindowMinimized)
        windowMinimized();
    else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        windowMaximized();
    else if (m_lastState & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        windowRestored();
    // Kept so the next state change can be compared with it.
    m_lastState = state;
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // A window manager reports its frame only after the window is shown: the scaling counts the
    // frame, so it is computed again once the frame is known.
    if (!m_starting && isVisible() && !m_pages->isSizing() && m_scaledFrameHeight != 0
        && frameGeometry().height() != m_scaledFrameHeight
        && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        windowResized();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Only a visible, normal window after start-up counts as a border drag: the first resize
    // enters the size-move state and each resize restarts the 300 ms timer. windowResized runs for
    // every resize, including during start-up and in the other window states.
    if (!m_starting && isVisible() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // A plain size change of a normal window: the user drags the border.
        if (!m_pages->isSizing())
            enterSizeMove();
        m_sizeMoveTimer->start();
    }
    windowResized();
}

// ------------------------------------------------------------------ page elements

void MainWindow::wireTitleOrDescription(SingleLineEdit *edit)
{
    // Every change first asks the session to lock the category, and allow carries the answer back
    // to the edit.
    connect(edit, &SingleLineEdit::aboutToEdit, this, [this](bool *allow) { *allow = m_session->lockActualCategory(); });
    // Changes go to the keyboard commands and the recovery, double-clicks go to the link
    // activation, and mouse presses go to the rich-text commands.
    connect(edit, &SingleLineEdit::changed, m_keyboard.get(), [this, edit] { m_keyboard->elementChanged(edit); });
    connect(edit, &SingleLineEdit::doubleClicked, m_links.get(), [this, edit] { m_links->descriptionDoubleClicked(edit); });
    connect(edit, &SingleLineEdit::changed, m_recovery.get(), [this, edit] { m_recovery->noteEdit(edit); });
    connect(edit, &SingleLineEdit::mouseDown, m_richText.get(),
            [this, edit](QMouseEvent *e) { m_richText->descriptionPressed(edit, e->button()); });
    m_richText->wireElement(edit);
    m_keyboard->wireElement(edit);
}

// A text field is wired as a title or description is, plus link clicks with their mouse button. It
// also gets a LinkHighlighter on its document, and no pointer to that highlighter is kept.
void MainWindow::wireTextField(RichEdit *edit)
{
    connect(edit, &RichEdit::aboutToEdit, this, [this](bool *allow) { *allow = m_session->lockActualCategory(); });
    connect(edit, &RichEdit::changed, m_keyboard.get(), [this, edit] { m_keyboard->elementChanged(edit); });
    connect(edit, &RichEdit::doubleClicked, m_links.get(), [this, edit] { m_links->fieldDoubleClicked(edit); });
    connect(edit, &RichEdit::linkClicked, m_links.get(),
            [this, edit](const QString &link, Qt::MouseButton button) { m_links->openFieldLink(edit, link, button); });
    new LinkHighlighter(edit->document(), edit->viewport());
    m_richText->wireElement(edit);
    m_keyboard->wireElement(edit);
    connect(edit, &RichEdit::changed, m_recovery.get(), [this, edit] { m_recovery->noteEdit(edit); });
}

// The page stack's requests: element wiring, the lock before a change, the modes, the window's
// share of a shown category.
void MainWindow::wirePageStack()
{
    // Elements are wired at the moment the page stack announces each one.
    connect(m_pages, &PageStack::titleOrDescriptionCreated, this, &MainWindow::wireTitleOrDescription);
    connect(m_pages, &PageStack::textFieldCreated, this, &MainWindow::wireTextField);
    connect(m_pages, &PageStack::aboutToEdit, this, [this](bool *allow) { *allow = m_session->lockActualCategory(); });
    // Any active mode is left before the page changes.
    connect(m_pages, &PageStack::aboutToChangePage, this, [this] { m_modes->leave(); });
    connect(m_pages, &PageStack::pageRenamed, this, [this] { m_session->setModified(true); });
    // With the full-page view on, turning it off lays out every page, so taken tells the page
    // stack not to lay them out a second time.
    connect(m_pages, &PageStack::allPagesLayoutRequested, this, [this](bool *taken) {
        if (m_modes->isFullPageActive()) {
            m_fullPageView->turnOff(); // lays out all pages itself
            *taken = true;
        }
    });
    // These two form a pair: the full-page view is suspended while the page models are taken for a
    // save, and it resumes afterwards.
    connect(m_pages, &PageStack::aboutToTakePageModels, this, [this] {
        if (m_fullPageView)
            m_fullPageView->suspendForSave();
    });
    connect(m_pages, &PageStack::pageModelsTaken, this, [this] {
        if (m_fullPageView)
            m_fullPageView->resumeAfterSave();
    });
    connect(m_pages, &PageStack::aboutToShowCategory, this, [this] { m_searchBox->setFocus(); });
    // The shown category and its page go into the browser history. During start-up, the look for
    // conflict copies is left to startupTimerTimeout, which runs it after the first paint.
    connect(m_pages, &PageStack::categoryShown, this, [this](int page) {
        updateTitleBar();
        m_historyBox->addToBrowserFilesList({m_session->currentCategoryPath(), quint8(page)});
        m_historyBox->refreshBrowserHistoryComboBox();
        // At start the look waits until the window has been drawn (run after the first paint).
        if (!m_starting)
            m_navigation->scanConflictCopies();
    });
    // The window is laid out again for the strip's new height. During start-up,
    // startupTimerTimeout applies the page designs itself at its end.
    connect(m_pages, &PageStack::tabStripResized, this, [this] {
        layoutWindow();
        if (!m_starting)
            m_pages->applyAllPageDesigns();
    });
    // Damaged elements end the program without saving, and the error message is shown.
    connect(m_pages, &PageStack::elementsDamaged, this, [this] { emergencyExitWithoutSaving(true); });
}
