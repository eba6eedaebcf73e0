#pragma once
// The browser history of the window: the history box, the back and forward buttons, and the
// stored list in the settings (which the next start, also after a crash, opens from). The lists
// themselves are BrowserHistory's.
#include "navigation/BrowserHistory.h"

#include <QObject>

class CategorySession;
class QComboBox;
class QToolButton;
class SettingsStore;
class UserSettings;

class HistoryBox : public QObject
{
    Q_OBJECT
public:
    HistoryBox(UserSettings &settings, SettingsStore &store, CategorySession &session, QComboBox &box,
               QToolButton &back, QToolButton &forward, QObject *parent = nullptr);

    navigation::BrowserHistory &history() { return m_history; }
    const navigation::BrowserHistory &history() const { return m_history; }

    // The category on screen is left: its entries remember the tab on screen (0-based).
    void rememberSelectedPage(int tab);
    // The category on screen becomes the newest entry, on its page (1-based) on screen.
    void addActualCategoryToHistory(int page);
    // The stored list gets entry first; the settings are written soon.
    void addToBrowserFilesList(const THistoryEntry &entry);
    void restoreHistoryFromSettings();
    // The box shows the history's entries and its place in it; back and forward follow.
    void refreshBrowserHistoryComboBox();
    void refreshBackForwardButtons();

    // The commands of the history's menus.
    void setHistoryMaximum(int maximumEntries);
    // Entries whose file is gone go; the category on screen (on tab) stays.
    void removeInvalidHistoryLinks(int tab);
    void emptyHistory(int page);

private:
    UserSettings &m_settings;
    SettingsStore &m_store;
    CategorySession &m_session;
    QComboBox &m_box;
    QToolButton &m_back;
    QToolButton &m_forward;
    navigation::BrowserHistory m_history;
};
