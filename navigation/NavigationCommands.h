#pragma once
// Moving between categories: the category switch, the history box and its menu, back, forward
// and home, the categories of the current folder, New, Open and "Open folder here", the rename
// of the category file in place, and what is shown when the category file to load is gone. The
// "Find in all categories" dialog and the bar that names conflict copies belong here too; both
// are made when they are first needed, so start-up does not pay for them.
//
// What is the window's (its title bar, its layout, the emergency exit) is asked for through the
// signals; whether the program is ending is asked of the function given at construction.
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class CategorySearch;
class CategorySession;
class ConflictBar;
class FindInAllDialog;
class HistoryBox;
class Messages;
class PageStack;
class SettingsStore;
class PageModes;
class UserSettings;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;

class NavigationCommands final : public QObject
{
    Q_OBJECT
public:
    // The window's controls that navigation drives.
    struct Controls {
        QComboBox *historyBox = nullptr;
        QToolButton *homeButton = nullptr;
        QToolButton *backButton = nullptr;
        QToolButton *forwardButton = nullptr;
        QToolButton *folderButton = nullptr; // opens the menu of the folder's categories
        QLineEdit *searchBox = nullptr;      // the category rename takes its font
        QWidget *pagesArea = nullptr;        // the conflict bar lies on it, above the pages
    };

    // isExiting: true once the program is ending (a failed save may end it in the middle of a
    // switch); nothing more is loaded then.
    NavigationCommands(CategorySession &session, PageStack &pages, UserSettings &settings, SettingsStore &store,
                       HistoryBox &history, Messages &messages, PageModes &modes, CategorySearch &search,
                       const Controls &controls, std::function<bool()> isExiting, QObject *parent = nullptr);
    ~NavigationCommands() override;

    // The category switch: saves the category on screen first and switches only when that
    // succeeded. False when the category on screen stays.
    bool openCategoryFile(const QString &path);
    // Opens the entry of the history box's current row (back, forward and picks in the box).
    void loadSelectedHistoryEntry();
    // A row picked in the history box (-1: none).
    void openChosenHistoryEntry(int index);
    // Enter in the history box: a category file, or a folder whose first category is opened.
    void openTypedCategory(const QString &text);
    void goBack();
    void goForward();
    void goHome();
    void chooseHome();
    void setCurrentAsHome();
    // The menu of the folder's categories lists them anew.
    void updateFolderMenu();
    // Opens the tag-th category of the folder menu (1-based).
    void openFolderCategory(int tag);
    void newCategory();
    void openCategory();
    void openCategoryFolder();
    // Creates the empty category file path by the rules of New and shows it; false when not.
    bool createAndOpenCategory(const QString &path);
    // The category file to load is not there: the user may pick another one, else another
    // category is shown.
    void replaceMissingCategory(const QString &path);
    // The category file to load is gone and the user chose no other one: shows the home
    // category, another category of its folder, a visited one, or a new empty category.
    void openFallbackCategory(const QString &gone);

    // The category file renamed in place, in the edit over the top bar (CategoryRename.cpp).
    void renameCategory();
    // Ends a category rename; false when the edit stays open (the name was refused).
    bool finishCategoryRename();

    // Search every category of the folder.
    void findInAllCategories();
    FindInAllDialog &findInAllDialog();

    ConflictBar &conflictBar();
    // Looks for conflict copies of the category on screen (away from the window's thread); the
    // bar above the pages names them.
    void scanConflictCopies();
    // Room the conflict bar takes above the pages (0 while it is hidden or not made yet).
    int conflictBarHeight() const;
    // Places the conflict bar at top across width, when it is shown.
    void placeConflictBar(int top, int width);

Q_SIGNALS:
    // The category on screen or its state changed: the title bar is to name it anew.
    void titleChanged();
    // Nothing can be shown and nothing is to be saved any more: the program ends.
    void emergencyExitRequested(bool showMessage);
    // The conflict bar appeared or went: the pages give it room or take it back.
    void conflictBarToggled();

private:
    void wireHistoryBox();
    void wireHomeAndFolderButtons();
    void updateHistoryMenu();
    // Leaves the special modes and the search and saves the category on screen; false (after
    // saying so) when its notes could not be saved, so it must stay on screen.
    bool saveBeforeLeavingCategory();
    // Saves and leaves the category on screen, then loads path. False when the save failed
    // and the category on screen stays.
    bool switchCategory(const QString &path, int historySlot = 0);
    bool isExiting() const { return m_isExiting(); }

    CategorySession &m_session;
    PageStack &m_pages;
    UserSettings &m_settings;
    SettingsStore &m_store;
    HistoryBox &m_history;
    Messages &m_messages;
    PageModes &m_modes;
    CategorySearch &m_search;
    Controls m_controls;
    std::function<bool()> m_isExiting;

    QMenu *m_historyMenu = nullptr; // context menu of the history box
    QMenu *m_homeMenu = nullptr;    // context menu of the home button
    QMenu *m_folderMenu = nullptr;  // the categories of the current folder
    QAction *m_folderMenuTitle = nullptr;
    QList<QAction *> m_folderMenuItems;
    QStringList m_folderMenuPaths; // by item, while the folder menu is open
    std::unique_ptr<FindInAllDialog> m_findInAll;
    std::unique_ptr<ConflictBar> m_conflictBar;
};
