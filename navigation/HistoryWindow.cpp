// The browser history of the main window: the history box, the back and forward buttons and
// the stored list of the settings file. The lists themselves live in BrowserHistory.
#include "app/MainWindow.h"
#include "settings/SettingsStore.h"
#include "storage/CategorySession.h"
#include "platform/TabSet.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

using namespace navigation;

namespace {

quint8 pageNumber(int zeroBased)
{
    // A 0-based tab becomes a 1-based page, clamped to 1..kMaxPages: tab 0 or -1 gives 1.
    return quint8(std::clamp(zeroBased + 1, 1, kMaxPages));
}

} // namespace

void MainWindow::rememberSelectedPage()
{
    // Only the stored newest slot takes the page of the tab on screen, and only when that slot
    // names the current category.
    const quint8 page = pageNumber(AdvTabSet->tabIndex());
    const QString path = m_session->currentCategoryPath();
    m_settings->update([&](TUser &u) {
        THistoryEntry &newest = u.userBrowserFilesList.BrowserFilesList[1];
        if (!newest.FileAndPath.isEmpty() && newest.FileAndPath == path)
            newest.SelectedPage = page;
    });
    m_history.setSelectedPageOfActualEntry(page);
}

void MainWindow::addActualCategoryToHistory()
{
    const QString path = m_session->currentCategoryPath();
    if (!path.isEmpty())
        m_history.insertHistoryEntry({path, pageNumber(currentPage() - 1)});
    refreshBrowserHistoryComboBox();
}

void MainWindow::addToBrowserFilesList(const THistoryEntry &entry)
{
    m_settings->update([&](TUser &u) { navigation::addToBrowserFilesList(u.userBrowserFilesList, entry); });
    // Every load ends here: the next start (also after a crash) opens this category.
    m_store->saveSoon();
}

void MainWindow::restoreHistoryFromSettings()
{
    m_history.restoreFromStored(user().userBrowserFilesList);
}

void MainWindow::refreshBrowserHistoryComboBox()
{
    const int maximum = user().userBrowserFilesList.maximumEntries;
    {
        // Signals are blocked during the refill so the clear and the new current index reach no
        // connected slot.
        const QSignalBlocker blocker(ComboBoxBrowserHistory);
        ComboBoxBrowserHistory->clear();
        for (const HistoryBoxItem &item : m_history.boxItems(maximum))
            ComboBoxBrowserHistory->addItem(item.text, item.slot);
        ComboBoxBrowserHistory->setCurrentIndex(m_history.selectedBoxItem(maximum));
    }
    refreshBackForwardButtons();
    if (QLineEdit *edit = ComboBoxBrowserHistory->lineEdit())
        edit->deselect();
}

void MainWindow::refreshBackForwardButtons()
{
    const BackForwardState s = backForwardState(ComboBoxBrowserHistory->count(), ComboBoxBrowserHistory->currentIndex(),
                                                m_history.historyPosition());
    backButton->setEnabled(s.back);
    forwardButton->setEnabled(s.forward);
}

void MainWindow::setHistoryMaximum(int maximumEntries)
{
    m_settings->update([&](TUser &u) {
        // Clamped to 0..30: 40 becomes 30.
        u.userBrowserFilesList.maximumEntries = std::clamp(maximumEntries, 0, kHistorySlots);
    });
    m_store->saveSoon();
    refreshBrowserHistoryComboBox();
}

void MainWindow::removeInvalidHistoryLinks()
{
    TBrowserFilesList list = user().userBrowserFilesList;
    // Only a regular file counts as valid; the settings are written and saved only if at least one
    // entry was removed.
    if (removeInvalidLinks(list, [](const QString &path) { return QFileInfo(path).isFile(); }) > 0) {
        m_settings->update([&](TUser &u) { u.userBrowserFilesList = list; });
        m_store->saveSoon();
    }
    // The in-memory history is rebuilt from the stored list in every case, before the category on
    // screen is put back.
    restoreHistoryFromSettings();
    // The category on screen is always in the list, also after the stored list was emptied.
    m_history.ensureActualEntry({m_session->currentCategoryPath(), pageNumber(AdvTabSet->tabIndex())});
    refreshBrowserHistoryComboBox();
}

void MainWindow::emptyHistory()
{
    // The stored list is emptied, then the memory list is cleared, then the category on screen
    // comes back as the only entry, and only then is the save asked for.
    m_settings->update([](TUser &u) { emptyBrowserFilesList(u.userBrowserFilesList); });
    m_history.clearHistory();
    addActualCategoryToHistory();
    m_store->saveSoon();
}
