/*
 * Keeps the window's history in step in three places: the stored list in the user settings, whose
 * slot 1 is the newest; the in-memory BrowserHistory m_history; and the combo box with the back
 * and forward buttons. A change to the stored list goes through m_settings.update() and is then
 * handed to the store with saveSoon(). refreshBrowserHistoryComboBox rebuilds the box from
 * m_history, and refreshBackForwardButtons then works out the buttons from the box's rows and the
 * history position.
 */
#include "navigation/HistoryBox.h"

#include "model/ElementNames.h"
#include "settings/SettingsStore.h"
#include "settings/UserSettings.h"
#include "storage/CategorySession.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

using namespace navigation;

namespace {

// Turns a 0-based tab index into the 1-based page number of a history entry, clamped to
// 1..kMaxPages: tab 0 and tab -1 both give 1, and a tab past the last page gives kMaxPages.
quint8 pageNumber(int zeroBased)
{
    return quint8(std::clamp(zeroBased + 1, 1, kMaxPages));
}

} // namespace

HistoryBox::HistoryBox(UserSettings &settings, SettingsStore &store, CategorySession &session, QComboBox &box,
                       QToolButton &back, QToolButton &forward, QObject *parent)
    : QObject(parent), m_settings(settings), m_store(store), m_session(session), m_box(box), m_back(back),
      m_forward(forward)
{
}

void HistoryBox::rememberSelectedPage(int tab)
{
    const quint8 page = pageNumber(tab);
    const QString path = m_session.currentCategoryPath();
    // Only the stored newest slot (slot 1) is touched, and only when it names the category on
    // screen; an empty slot or another file there leaves the stored list as it is.
    m_settings.update([&](TUser &u) {
        THistoryEntry &newest = u.userBrowserFilesList.BrowserFilesList[1];
        if (!newest.FileAndPath.isEmpty() && newest.FileAndPath == path)
            newest.SelectedPage = page;
    });
    // The in-memory actual entry takes the page whether or not the stored slot matched.
    m_history.setSelectedPageOfActualEntry(page);
}

void HistoryBox::addActualCategoryToHistory(int page)
{
    const QString path = m_session.currentCategoryPath();
    // page is 1-based here, so page 3 becomes pageNumber(2) = 3; an empty path adds no entry, but
    // the box is still rebuilt.
    if (!path.isEmpty())
        m_history.insertHistoryEntry({path, pageNumber(page - 1)});
    refreshBrowserHistoryComboBox();
}

void HistoryBox::addToBrowserFilesList(const THistoryEntry &entry)
{
    m_settings.update([&](TUser &u) { navigation::addToBrowserFilesList(u.userBrowserFilesList, entry); });
    // Every load ends here: the next start (also after a crash) opens this category.
    m_store.saveSoon();
}

void HistoryBox::restoreHistoryFromSettings()
{
    // Only the in-memory lists are replaced from the stored one; callers rebuild the box
    // themselves.
    m_history.restoreFromStored(m_settings.values().userBrowserFilesList);
}

void HistoryBox::refreshBrowserHistoryComboBox()
{
    // The same maximum goes to boxItems and selectedBoxItem, so the row picked counts within the
    // rows just added.
    const int maximum = m_settings.values().userBrowserFilesList.maximumEntries;
    {
        // The box's signals are blocked while it is cleared and refilled, so neither the clear nor
        // the new current index reaches its connected slots.
        const QSignalBlocker blocker(&m_box);
        m_box.clear();
        for (const HistoryBoxItem &item : m_history.boxItems(maximum))
            m_box.addItem(item.text, item.slot);
        m_box.setCurrentIndex(m_history.selectedBoxItem(maximum));
    }
    refreshBackForwardButtons();
    // The line edit's text is left unselected after the refill.
    if (QLineEdit *edit = m_box.lineEdit())
        edit->deselect();
}

void HistoryBox::refreshBackForwardButtons()
{
    const BackForwardState s = backForwardState(m_box.count(), m_box.currentIndex(), m_history.historyPosition());
    m_back.setEnabled(s.back);
    m_forward.setEnabled(s.forward);
}

void HistoryBox::setHistoryMaximum(int maximumEntries)
{
    m_settings.update([&](TUser &u) {
        // Clamped to 0..kHistorySlots: 45 becomes 30 and -1 becomes 0.
        u.userBrowserFilesList.maximumEntries = std::clamp(maximumEntries, 0, kHistorySlots);
    });
    m_store.saveSoon();
    refreshBrowserHistoryComboBox();
}

void HistoryBox::removeInvalidHistoryLinks(int tab)
{
    TBrowserFilesList list = m_settings.values().userBrowserFilesList;
    // A copy is pruned, so the settings are updated and saved only when at least one entry was
    // removed; a path counts as valid only when it is a regular file.
    if (removeInvalidLinks(list, [](const QString &path) { return QFileInfo(path).isFile(); }) > 0) {
        m_settings.update([&](TUser &u) { u.userBrowserFilesList = list; });
        m_store.saveSoon();
    }
    // The in-memory history is rebuilt from the stored list even when nothing was removed.
    restoreHistoryFromSettings();
    // The category on screen is always in the list, also after the stored list was emptied.
    m_history.ensureActualEntry({m_session.currentCategoryPath(), pageNumber(tab)});
    refreshBrowserHistoryComboBox();
}

void HistoryBox::emptyHistory(int page)
{
    // The stored list is emptied first, then the in-memory one, and the category on screen is
    // added back as the only entry before the save is asked for.
    m_settings.update([](TUser &u) { emptyBrowserFilesList(u.userBrowserFilesList); });
    m_history.clearHistory();
    addActualCategoryToHistory(page);
    m_store.saveSoon();
}
