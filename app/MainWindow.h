#pragma once
// The main window. Its operations are grouped by subsystem; each group is implemented in the
// folder of its subsystem (see the section comments).
#include "layout/WindowScaling.h"
#include "model/ElementNames.h"
#include "model/WindowModes.h"
#include "model/PageLayout.h"
#include "navigation/BrowserHistory.h"
#include "platform/Messages.h"
#include "settings/UserSettings.h"
#include "storage/CategoryModel.h"
#include "storage/Paths.h"
#include "storage/FileStamp.h"
#include "storage/TagReader.h"

#include <array>
#include <memory>
#include <optional>

#include <QHash>
#include <QMainWindow>
#include <QStringList>

namespace storage {
class SaveFileSystem;
}

class QAction;
class QMenu;
class QLineEdit;
class QComboBox;
class QTimer;
class QToolButton;
class PageContainer;
class RichEdit;
class SingleLineEdit;
class TabSet;
class FreeformSession;
class PageDesignCommands;
class CategorySearch;
class FullPageView;
class PageModes;
class EditingSession;
class KeyboardCommands;
class LinkActivation;
class PageClipboard;
class RichTextCommands;
class QKeyEvent;
class SettingsMenus;
class Commands;
class InstanceListener;
class GlobalHotkey;
namespace handoff {
enum class RecordStatus;
}
class FindInAllDialog;
class ConflictBar;
class NavigationCommands;
class Autosave;
class CrashJournal;
class CategoryRecovery;
class WindowOptions;
class SurfaceWarmUp;
class CategorySession;
class SettingsStore;
class HistoryBox;
class PageStack;

class MainWindow final : public QMainWindow, private Messages
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
    // The command table runs the window's own commands.
    friend class Commands;
public:
    // parameters: the command-line parameters after the program name.
    explicit MainWindow(const QStringList &parameters = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the window and opens the category of the parameters or the last one (or the welcome).
    void startUp();
    // The category switch: saves the category on screen first and switches only when that
    // succeeded. False when the category on screen stays.
    bool openCategoryFile(const QString &path);
    // Saves, then ends the program. Returns false when it failed (the error was shown).
    bool exitApplication();
    // The program ends with this code once the event loop returns.
    bool hasQuit() const { return m_quitRequested; }

    // The parts the window owns, by type (part<PageStack>(), part<CategorySession>(), ...), for
    // the command table and the tests.
    template <class Part>
    Part &part();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    // Tests reach the window's own operations through WindowTestPeer (tests/support).
    friend class WindowTestPeer;

    // ---------------------------------------------------------------- state
    bool m_starting = false; // from startUp() to the end of start-up
    bool m_exiting = false;  // the program is ending

    // Every command of the menus, by id (app/Commands.h).
    Commands &commands();

    // ---------------------------------------------------------------- lifecycle (app/Lifecycle.cpp)
    void startupTimerTimeout();
    void loadParameters();
    bool mayClose();
    void closeDown();
    void emergencyExitWithoutSaving(bool showMessage);
    void saveAllBeforeExit();
    void recordWindowGeometry();
    void placeWindowFromSettings();
    // Window size states (maximized, minimized, restored) and the user's border drag.
    void windowMaximized();
    void windowMinimized();
    void windowRestored();
    void enterSizeMove();
    void exitSizeMove();

    // The message boxes of the subsystems, all parented to this window (app/MessageBoxes.cpp).
    Messages &messages() { return *this; }

    // ---------------------------------------------------------------- pages menu (app/PagesMenu.cpp)
    void updatePageButtons();
    void updatePagesMenu();

    // ---------------------------------------------------------------- placement and fonts (app/WindowLayout.cpp)
    int m_scaledFrameHeight = 0; // the window height (frame included) the scaling was computed for
    void windowResized();
    void layoutWindow();
    void computeScaling();
    void placeControls();
    void applyFontSizes();
    void applyOnlyFontName();

    // ---------------------------------------------------------------- navigation (navigation/, wired in app/NavigationParts.cpp)
    // Whether path's category keeps its file name (navigation::isFixedNameCategory).
    static bool isFixedNameCategory(const QString &path);

    // ---------------------------------------------------------------- the window's frame (app/WindowFrame.cpp)
    void updateTitleBar();
    void stayOnTopOn();
    void stayOnTopOff();

    // ---------------------------------------------------------------- commands shared between subsystems
    // Each is implemented in the folder of its subsystem.
    void minimizeApplication();
    void applySingleInstanceSetting();          // platform: listen for second starts or not
    void applyHotkeySetting();                  // platform: register userHotkey anew

    // ---------------------------------------------------------------- second starts, dropped files, hotkey (app/HandOff.cpp)
    // The parameters a second start handed over: the window comes to the front and the category
    // files among them open in turn; "--toggle" does what the hotkey does instead.
    void handOffReceived(const QStringList &parameters);
    // A record from a process of this user that was refused.
    void handOffRefused(handoff::RecordStatus why);
    // The global hotkey: to the front when the window is not the active one, else minimized.
    void hotkeyPressed();
    // Registers userHotkey anew; tellWhenTaken: say so when another program holds the key.
    void registerHotkey(bool tellWhenTaken);
    // At close: the hotkey is released and second starts are no longer taken.
    void releaseHotkeyAndListener();
    // Files dropped on the window; overHome when they were dropped on the home button.
    void filesDropped(const QStringList &paths, bool overHome);
    // From the end of start-up on, category files dropped on the window are taken (app/DropHandling.cpp).
    void enableDroppedFiles();
    InstanceListener &instanceListener();
    GlobalHotkey &globalHotkey();
    // ---------------------------------------------------------------- the crash journal (part<CrashJournal>())
    CrashJournal &crashJournal();

    // ---------------------------------------------------------------- controls
    QWidget *m_iconBar = nullptr;
    QToolButton *m_designButton = nullptr;
    QToolButton *m_homeButton = nullptr;
    QToolButton *m_backButton = nullptr;
    QToolButton *m_forwardButton = nullptr;
    QComboBox *m_historyCombo = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QToolButton *m_searchButton = nullptr;
    QToolButton *m_settingsButton = nullptr;
    QToolButton *m_newTabButton = nullptr;
    QToolButton *m_deleteTabButton = nullptr;
    QTimer *m_startupTimer = nullptr;

    // Messages (app/MessageBoxes.cpp)
    void showErrorMessage(const QString &text) override;
    void showInfoMessage(const QString &text) override;
    bool askYesNo(const QString &text) override;
    bool askOkIgnore(const QString &text) override;
    void showPlainErrorMessage(const QString &text) override;
    void suspendStayOnTop() override;
    void resumeStayOnTop() override;
    QWidget *dialogParent() override { return this; }

    const TUser &user() const;
    // The window's share of the settings (place, size, tab strip, page on screen), taken
    // just before they are written.
    void takeWindowState();
    // The program is ending: the window, the category and the settings file stop reacting as usual.
    void markExiting();
    void createPageStack();
    // Freeform editing, the special modes and the page design command (after the category
    // session, which they lock the category with).
    void createPageModes();
    // While freeform editing or the full-page view is on the window keeps its size.
    void freezeWindowSize();
    void unfreezeWindowSize();
    void createControls();
    // The history box, the search and the navigation commands, and their wiring to the window.
    void createNavigationControls();
    // The text editing parts: the keys, the element menu and formats, links, the page clipboard
    // (app/EditingControls.cpp).
    void createEditingControls();
    void createSettingsMenus(); // app/WindowFrame.cpp
    void createPagesMenu(); // app/PagesMenu.cpp
    void wirePageStack();
    void wireTitleOrDescription(SingleLineEdit *edit);
    void wireTextField(RichEdit *edit);
    void quitApplication();

    UserSettings *m_settings = nullptr;
    CategorySession *m_session = nullptr;
    SettingsStore *m_store = nullptr;
    std::unique_ptr<Commands> m_commands;
    QStringList m_parameters;
    PageStack *m_pages = nullptr;
    Qt::WindowStates m_lastState = Qt::WindowNoState;
    QTimer *m_sizeMoveTimer = nullptr;
    bool m_quitRequested = false;
    bool m_closeAllowed = false;
    std::unique_ptr<FreeformSession> m_freeform;
    std::unique_ptr<PageModes> m_modes;
    std::unique_ptr<PageDesignCommands> m_pageDesigns;
    HistoryBox *m_historyBox = nullptr;
    std::unique_ptr<CategorySearch> m_search;
    std::unique_ptr<FullPageView> m_fullPageView;
    std::unique_ptr<EditingSession> m_editing;
    std::unique_ptr<PageClipboard> m_pageClipboard;
    std::unique_ptr<RichTextCommands> m_richText;
    std::unique_ptr<LinkActivation> m_links;
    std::unique_ptr<KeyboardCommands> m_keyboard;
    std::unique_ptr<SettingsMenus> m_settingsMenus;
    std::unique_ptr<WindowOptions> m_windowOptions;
    // second starts and the global hotkey (app/HandOff.cpp)
    std::unique_ptr<InstanceListener> m_instanceListener;
    std::unique_ptr<GlobalHotkey> m_globalHotkey;
    // the category switch, the history, find in all categories, conflict copies
    std::unique_ptr<NavigationCommands> m_navigation;
    // Autosave and the crash journal; edits reach it only while it exists.
    std::unique_ptr<CategoryRecovery> m_recovery;
    // The drawing memory of the window, made ready while the first category loads.
    std::unique_ptr<SurfaceWarmUp> m_surfaceWarmUp;
};

template <>
UserSettings &MainWindow::part<UserSettings>();
template <>
CategorySession &MainWindow::part<CategorySession>();
template <>
SettingsStore &MainWindow::part<SettingsStore>();
template <>
HistoryBox &MainWindow::part<HistoryBox>();
template <>
PageStack &MainWindow::part<PageStack>();
template <>
Commands &MainWindow::part<Commands>();
template <>
Messages &MainWindow::part<Messages>();
template <>
PageModes &MainWindow::part<PageModes>();
template <>
FreeformSession &MainWindow::part<FreeformSession>();
template <>
PageDesignCommands &MainWindow::part<PageDesignCommands>();
template <>
FullPageView &MainWindow::part<FullPageView>();
template <>
CategorySearch &MainWindow::part<CategorySearch>();
template <>
NavigationCommands &MainWindow::part<NavigationCommands>();
template <>
FindInAllDialog &MainWindow::part<FindInAllDialog>();
template <>
ConflictBar &MainWindow::part<ConflictBar>();
template <>
EditingSession &MainWindow::part<EditingSession>();
template <>
KeyboardCommands &MainWindow::part<KeyboardCommands>();
template <>
RichTextCommands &MainWindow::part<RichTextCommands>();
template <>
LinkActivation &MainWindow::part<LinkActivation>();
template <>
PageClipboard &MainWindow::part<PageClipboard>();
template <>
SettingsMenus &MainWindow::part<SettingsMenus>();
template <>
InstanceListener &MainWindow::part<InstanceListener>();
template <>
GlobalHotkey &MainWindow::part<GlobalHotkey>();
template <>
Autosave &MainWindow::part<Autosave>();
template <>
CrashJournal &MainWindow::part<CrashJournal>();
template <>
CategoryRecovery &MainWindow::part<CategoryRecovery>();
template <>
WindowOptions &MainWindow::part<WindowOptions>();
