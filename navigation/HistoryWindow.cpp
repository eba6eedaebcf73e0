// The browser history of the main window: the history box, the back and forward buttons and
// the stored list of the settings file. The lists themselves live in BrowserHistory.
#include "app/MainWindow.h"
#include "platform/TabSet.h"

#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

using namespace navigation;

namespace {

quint8 pageNumber(int zeroBased)
{
    return quint8(std::clamp(zeroBased + 1, 1, kMaxPages));
}

} // namespace

void MainWindow::rememberSelectedPage()
{
    const quint8 page = pageNumber(AdvTabSet->tabIndex());
    THistoryEntry &newest = User.userBrowserFilesList.BrowserFilesList[1];
    if (!newest.FileAndPath.isEmpty() && newest.FileAndPath == currentCategoryPath())
        newest.SelectedPage = page;
    m_history.setSelectedPageOfActualEntry(page);
    settingsChanged = true;
}

void MainWindow::addActualCategoryToHistory()
{
    const QString path = currentCategoryPath();
    if (!path.isEmpty())
        m_history.insertHistoryEntry({path, pageNumber(currentPage() - 1)});
    refreshBrowserHistoryComboBox();
}

void MainWindow::addToBrowserFilesList(const THistoryEntry &entry)
{
    navigation::addToBrowserFilesList(User.userBrowserFilesList, entry);
    settingsChanged = true;
    // Every load ends here: the next start (also after a crash) opens this category.
    scheduleSettingsSave();
}

void MainWindow::restoreHistoryFromSettings()
{
    m_history.restoreFromStored(User.userBrowserFilesList);
}

void MainWindow::refreshBrowserHistoryComboBox()
{
    const int maximum = User.userBrowserFilesList.maximumEntries;
    {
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

void MainWindow::mnuConfigurationBrowserHistoryMaxClick(int maximumEntries)
{
    User.userBrowserFilesList.maximumEntries = std::clamp(maximumEntries, 0, kHistorySlots);
    settingsChanged = true;
    scheduleSettingsSave();
    refreshBrowserHistoryComboBox();
}

void MainWindow::mnuRemoveInvalidLinksClick()
{
    const int dropped = removeInvalidLinks(User.userBrowserFilesList,
                                           [](const QString &path) { return QFileInfo(path).isFile(); });
    if (dropped > 0) {
        settingsChanged = true;
        scheduleSettingsSave();
    }
    restoreHistoryFromSettings();
    // The category on screen is always in the list, also after the stored list was emptied.
    m_history.ensureActualEntry({currentCategoryPath(), pageNumber(AdvTabSet->tabIndex())});
    refreshBrowserHistoryComboBox();
}

void MainWindow::mnuEmptyBrowserHistoryListClick()
{
    emptyBrowserFilesList(User.userBrowserFilesList);
    m_history.clearHistory();
    addActualCategoryToHistory();
    settingsChanged = true;
    scheduleSettingsSave();
}

void MainWindow::fillBrowserHistorySizeMenu(QMenu *menu)
{
    auto *group = new QActionGroup(menu);
    for (const int size : {0, 4, 6, 8, 10, 12, 15, 20}) {
        QAction *a = menu->addAction(QString::number(size));
        a->setCheckable(true);
        a->setData(size);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, size] { mnuConfigurationBrowserHistoryMaxClick(size); });
    }
    // The item of the size in force is checked whenever the menu opens.
    connect(menu, &QMenu::aboutToShow, menu, [this, group] {
        for (QAction *a : group->actions())
            a->setChecked(a->data().toInt() == User.userBrowserFilesList.maximumEntries);
    });
}
