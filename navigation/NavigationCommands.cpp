// Moving between categories: the category switch, the history box, back, forward and home,
// the categories of the current folder, and New, Open and "Open folder here".
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "layout/SpecialModes.h"
#include "layout/PageStack.h"
#include "navigation/HistoryBox.h"
#include "settings/SettingsStore.h"
#include "navigation/CategorySearch.h"
#include "storage/CategorySession.h"
#include "navigation/CategoryFolder.h"
#include "platform/Dialogs.h"
#include "platform/TabSet.h"
#include "storage/CategoryFiles.h"
#include "storage/DamagedFileRepair.h"
#include "storage/StorageMessages.h"
#include "storage/Paths.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <functional>

using namespace navigation;

namespace {

const QString kOpenTitle = QStringLiteral("Please select Quillory File");
const QString kFilter = QStringLiteral("Quillory files (*.qlw)");

// Enter in a line edit runs the action and goes no further (no beep, no item activation).
class EnterKeyFilter : public QObject
{
public:
    EnterKeyFilter(QObject *parent, std::function<void()> onEnter) : QObject(parent), m_onEnter(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

} // namespace

// ------------------------------------------------------------------ controls

void MainWindow::createNavigationControls()
{
    m_historyBox = new HistoryBox(*m_settings, *m_store, *m_session, *ComboBoxBrowserHistory, *backButton,
                                  *forwardButton, this);
    ComboBoxBrowserHistory->setEditable(true);
    ComboBoxBrowserHistory->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxBrowserHistory->setCompleter(nullptr);
    ComboBoxBrowserHistory->setMaxVisibleItems(15);
    connect(ComboBoxBrowserHistory, &QComboBox::activated, this, &MainWindow::historyEntryChosen);
    QLineEdit *edit = ComboBoxBrowserHistory->lineEdit();
    // The box keeps the focus and hands keys to its edit directly: Enter is caught on both.
    auto *enter = new EnterKeyFilter(edit, [this, edit] {
        if (!edit->text().isEmpty())
            historyTextEntered(edit->text());
    });
    ComboBoxBrowserHistory->installEventFilter(enter);
    edit->installEventFilter(enter);
    // Typed text is opened on Enter only, by the filter above. The box's own handling would pick
    // the row whose text was typed as soon as the edit loses the focus: typing a name and
    // clicking elsewhere would switch, and a switch that moves the focus away from the box would
    // start a second switch in the middle of the first.
    disconnect(edit, &QLineEdit::editingFinished, ComboBoxBrowserHistory, nullptr);
    disconnect(edit, &QLineEdit::returnPressed, ComboBoxBrowserHistory, nullptr);

    m_historyMenu = new QMenu(this);
    m_historyMenu->setObjectName(QStringLiteral("pmnComboBoxBrowserHistory"));
    auto add = [this](QMenu *menu, const char *name, const QString &caption, auto slot) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(m_historyMenu, "mnuCutBrowserHistory", QStringLiteral("&Cut"), [edit] { edit->cut(); });
    add(m_historyMenu, "mnuCopyBrowserHistory", QStringLiteral("C&opy"), [edit] { edit->copy(); });
    add(m_historyMenu, "mnuPasteBrowserHistory", QStringLiteral("&Paste"), [edit] { edit->paste(); });
    m_historyMenu->addSeparator();
    add(m_historyMenu, "mnuNewFileBrowserHistory", QStringLiteral("N&ew..."), &MainWindow::newCategory);
    add(m_historyMenu, "mnuOpenFileBrowserHistory", QStringLiteral("O&pen..."), &MainWindow::openCategory);
    add(m_historyMenu, "mnuRenameCategoryCombo", QStringLiteral("Re&name..."), &MainWindow::renameCategory);
    add(m_historyMenu, "mnuOpenFolderHereCombo", QStringLiteral("Open folder here"),
        &MainWindow::openCategoryFolder);
    add(m_historyMenu, "mnuFindInAllCategoriesCombo", QStringLiteral("&Find in all categories..."),
        &MainWindow::findInAllCategories);
    m_historyMenu->addSeparator();
    add(m_historyMenu, "mnuRemoveInvalidLinks", QStringLiteral("&Remove Invalid Links"),
        [this] { m_historyBox->removeInvalidHistoryLinks(m_pages->tabs()->tabIndex()); });
    add(m_historyMenu, "mnuEmptyBrowserHistoryList", QStringLiteral("E&mpty Browser History"),
        [this] { m_historyBox->emptyHistory(m_pages->currentPage()); });
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint &pos) {
        updateHistoryMenu();
        m_historyMenu->popup(edit->mapToGlobal(pos));
    });

    connect(backButton, &QToolButton::clicked, this, &MainWindow::goBack);
    connect(forwardButton, &QToolButton::clicked, this, &MainWindow::goForward);
    connect(homeButton, &QToolButton::clicked, this, &MainWindow::goHome);
    m_homeMenu = new QMenu(this);
    m_homeMenu->setObjectName(QStringLiteral("pmnHome"));
    add(m_homeMenu, "mnuSetHome", QStringLiteral("&Select file for home..."), &MainWindow::chooseHome);
    add(m_homeMenu, "mnuSetActualHome", QStringLiteral("Make &current home"), &MainWindow::setCurrentAsHome);
    homeButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(homeButton, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        homeButton->setDown(true);
        m_homeMenu->exec(homeButton->mapToGlobal(pos) + QPoint(10, 20));
        homeButton->setDown(false);
    });

    designButton->setToolTip(QStringLiteral("Select category from actual folder"));
    m_folderMenu = new QMenu(this);
    m_folderMenu->setObjectName(QStringLiteral("pmnCategorySelectMenu"));
    m_folderMenuTitle = add(m_folderMenu, "mnuFolderCategorySelect", QString(), &MainWindow::openCategory);
    m_folderMenu->addSeparator();
    connect(designButton, &QToolButton::pressed, this, [this] {
        updateFolderMenu();
        designButton->setDown(true);
        m_folderMenu->exec(QCursor::pos() + QPoint(10, 20));
        designButton->setDown(false);
    });
}

bool MainWindow::isFixedNameCategory(const QString &path)
{
    return QFileInfo(path).fileName().toLower().contains(QLatin1String("-category.qlw"));
}

// ------------------------------------------------------------------ the category switch

bool MainWindow::saveBeforeLeavingCategory()
{
    m_modes->leave();
    m_search->stop();
    m_session->saveCategory();
    if (isExiting)
        return false;
    if (m_session->isModified()) {
        // The notes on screen are not in their file: leaving now would lose them.
        showErrorMessage(QStringLiteral("The category on screen could not be saved, so it stays open:\r\n%1")
                             .arg(displayPath(m_session->currentCategoryPath())));
        return false;
    }
    return true;
}

bool MainWindow::switchCategory(const QString &path, int historySlot)
{
    if (m_pages->renameMode() != RenameMode::None)
        m_pages->finishRename();
    if (!saveBeforeLeavingCategory())
        return false;
    m_historyBox->rememberSelectedPage(m_pages->tabs()->tabIndex());
    if (historySlot > 0)
        m_historyBox->history().setHistoryPosition(historySlot);
    m_session->setCategoryFileAndPath(path);
    m_settings->markChanged();
    updateTitleBar();
    m_session->loadCategory();
    return !isExiting;
}

bool MainWindow::openCategoryFile(const QString &path)
{
    const QString problem = categoryPathProblem(path);
    if (!problem.isEmpty()) {
        showErrorMessage(problem);
        m_historyBox->refreshBrowserHistoryComboBox();
        return false;
    }
    if (!switchCategory(QDir::cleanPath(path))) {
        if (!isExiting)
            m_historyBox->refreshBrowserHistoryComboBox();
        return false;
    }
    m_historyBox->addActualCategoryToHistory(m_pages->currentPage());
    return true;
}

void MainWindow::loadSelectedHistoryEntry()
{
    const int row = ComboBoxBrowserHistory->currentIndex();
    if (row < 0)
        return;
    const int slot = ComboBoxBrowserHistory->itemData(row).toInt();
    const THistoryEntry entry = m_historyBox->history().getHistoryEntry(slot);
    const QString problem = categoryPathProblem(entry.FileAndPath);
    if (!problem.isEmpty()) {
        // A file that is gone from its folder will not come back: its entry goes, in both
        // lists, so it does not say the same at every pick (and at the next start). A file
        // whose drive is away keeps its entry.
        if (slot != m_historyBox->history().historyPosition() && isGoneFromItsFolder(entry.FileAndPath)) {
            m_historyBox->history().removeHistoryEntry(slot);
            m_settings->update([&](TUser &u) { removeFromBrowserFilesList(u.userBrowserFilesList, entry.FileAndPath); });
            m_store->saveSoon();
            m_historyBox->refreshBrowserHistoryComboBox();
            showErrorMessage(goneFromHistoryText(entry.FileAndPath));
            return;
        }
        showErrorMessage(problem);
        m_historyBox->refreshBrowserHistoryComboBox();
        return;
    }
    if (!switchCategory(entry.FileAndPath, slot)) {
        if (!isExiting)
            m_historyBox->refreshBrowserHistoryComboBox();
        return;
    }
    if (entry.SelectedPage > 1)
        m_pages->showTabOfPage(entry.SelectedPage);
}

void MainWindow::historyEntryChosen(int index)
{
    if (index >= 0)
        loadSelectedHistoryEntry();
}

void MainWindow::historyTextEntered(const QString &text)
{
    const QString current = m_session->currentCategoryPath();
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const TypedCategory typed = resolveTypedCategory(text, folder, m_historyBox->history().paths());
    switch (typed.kind) {
    case TypedCategory::Kind::Nothing:
        return;
    case TypedCategory::Kind::Error:
        showErrorMessage(typed.message);
        m_historyBox->refreshBrowserHistoryComboBox();
        return;
    case TypedCategory::Kind::Info:
        showInfoMessage(typed.message);
        m_historyBox->refreshBrowserHistoryComboBox();
        return;
    case TypedCategory::Kind::OpenFolder: {
        const QStringList files = categoryFilesInFolder(typed.path, 1);
        if (files.isEmpty()) {
            showInfoMessage(
                QStringLiteral("There is no Quillory file in this folder:\r\n%1").arg(displayPath(typed.path)));
            m_historyBox->refreshBrowserHistoryComboBox();
            return;
        }
        openCategoryFile(files.constFirst());
        return;
    }
    case TypedCategory::Kind::Open:
        // The category on screen (its name is what the box shows): nothing to switch.
        if (typed.path == current) {
            m_historyBox->refreshBrowserHistoryComboBox();
            return;
        }
        openCategoryFile(typed.path);
        return;
    case TypedCategory::Kind::OfferNew:
        if (askYesNo(offerNewCategoryText(getCategoryNameOfFile(typed.path), folder)))
            createAndOpenCategory(typed.path);
        else
            m_historyBox->refreshBrowserHistoryComboBox();
        return;
    }
}

void MainWindow::updateHistoryMenu()
{
    const QLineEdit *edit = ComboBoxBrowserHistory->lineEdit();
    const bool selection = edit && edit->hasSelectedText();
    const auto set = [this](const char *name, bool enabled) {
        if (QAction *a = m_historyMenu->findChild<QAction *>(QLatin1String(name)))
            a->setEnabled(enabled);
    };
    set("mnuCutBrowserHistory", selection);
    set("mnuCopyBrowserHistory", selection);
    set("mnuPasteBrowserHistory", !QApplication::clipboard()->text().isEmpty());
    set("mnuRenameCategoryCombo", m_pages->renameMode() == RenameMode::None && !isFixedNameCategory(m_session->currentCategoryPath()));
}

// ------------------------------------------------------------------ back, forward, home

void MainWindow::goBack()
{
    const int position = m_historyBox->history().historyPosition();
    if (position >= m_historyBox->history().historyCount())
        return;
    const int row = ComboBoxBrowserHistory->findData(position + 1);
    if (row < 0)
        return;
    ComboBoxBrowserHistory->setCurrentIndex(row);
    loadSelectedHistoryEntry();
}

void MainWindow::goForward()
{
    const int position = m_historyBox->history().historyPosition();
    if (position < 2)
        return;
    const int row = ComboBoxBrowserHistory->findData(position - 1);
    if (row < 0)
        return;
    ComboBoxBrowserHistory->setCurrentIndex(row);
    loadSelectedHistoryEntry();
}

void MainWindow::goHome()
{
    const QString home = user().userHomeFileAndPath;
    const int page = user().userHomeSelectedPage;
    if (home.isEmpty())
        return;
    if (QDir::cleanPath(home) == m_session->currentCategoryPath()) {
        m_pages->showTabOfPage(page);
        return;
    }
    if (!QFileInfo::exists(home)) {
        // Asked instead of an error at every click: a home that is gone can be forgotten.
        if (askYesNo(goneHomeQuestion(home))) {
            m_settings->update([](TUser &u) {
                u.userHomeFileAndPath.clear();
                u.userHomeSelectedPage = 1;
            });
            homeButton->setToolTip(QString());
            m_store->saveSoon();
        }
        return;
    }
    if (openCategoryFile(home) && m_session->currentCategoryPath() == QDir::cleanPath(home) && page > 1)
        m_pages->showTabOfPage(page);
}

void MainWindow::chooseHome()
{
    suspendStayOnTop();
    const QString chosen = Dialogs::instance().openFileName(this, kOpenTitle,
                                                            QFileInfo(m_session->currentCategoryPath()).absolutePath(), kFilter);
    resumeStayOnTop();
    if (chosen.isEmpty())
        return;
    const QString problem = categoryPathProblem(chosen);
    if (!problem.isEmpty()) {
        showErrorMessage(problem);
        return;
    }
    m_settings->update([&](TUser &u) {
        u.userHomeFileAndPath = QDir::cleanPath(chosen);
        u.userHomeSelectedPage = 1;
    });
    homeButton->setToolTip(user().userHomeFileAndPath);
    m_store->saveSoon();
}

void MainWindow::setCurrentAsHome()
{
    m_settings->update([&](TUser &u) {
        u.userHomeFileAndPath = m_session->currentCategoryPath();
        u.userHomeSelectedPage = quint8(std::clamp(m_pages->tabs()->tabIndex() + 1, 1, kMaxPages));
        u.userLastPage = u.userHomeSelectedPage;
    });
    homeButton->setToolTip(user().userHomeFileAndPath);
    m_store->saveSoon();
}

// ------------------------------------------------------------------ categories of the folder

void MainWindow::updateFolderMenu()
{
    const QString current = m_session->currentCategoryPath();
    QString folder = QFileInfo(current).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    m_folderMenuTitle->setText(QDir::toNativeSeparators(folder));
    m_folderMenuPaths = categoryFilesInFolder(folder);
    for (int i = int(m_folderMenuItems.size()); i < int(m_folderMenuPaths.size()); ++i) {
        QAction *a = m_folderMenu->addAction(QString::number(i + 1));
        a->setObjectName(QStringLiteral("mnuFolderFile%1").arg(i + 1));
        a->setData(i + 1);
        // The column a row belongs to (20 rows per column).
        a->setProperty("menuColumn", i / kFolderMenuColumnRows);
        connect(a, &QAction::triggered, this, [this, a] { openFolderCategory(a->data().toInt()); });
        m_folderMenuItems.append(a);
    }
    for (int i = 0; i < int(m_folderMenuItems.size()); ++i) {
        QAction *a = m_folderMenuItems.at(i);
        const bool used = i < m_folderMenuPaths.size();
        a->setVisible(used);
        if (!used)
            continue;
        const QString &path = m_folderMenuPaths.at(i);
        // "&" in a file name is shown, not taken as a shortcut mark.
        a->setText(QFileInfo(path).fileName().replace(u'&', QLatin1String("&&")));
        a->setEnabled(path != current);
    }
}

void MainWindow::openFolderCategory(int tag)
{
    if (tag >= 1 && tag <= m_folderMenuPaths.size())
        openCategoryFile(m_folderMenuPaths.at(tag - 1));
}

// ------------------------------------------------------------------ new, open, open folder

void MainWindow::newCategory()
{
    if (!saveBeforeLeavingCategory())
        return;
    suspendStayOnTop();
    QString path = Dialogs::instance().newFileName(this, QStringLiteral("New Quillory File"), QStringLiteral("New"),
                                                   QFileInfo(m_session->currentCategoryPath()).absolutePath(),
                                                   QStringLiteral("New"), kFilter);
    resumeStayOnTop();
    if (!path.isEmpty())
        createAndOpenCategory(path);
}

bool MainWindow::createAndOpenCategory(const QString &chosen)
{
    QString path = chosen;
    if (!hasCategorySuffix(path))
        path += QStringLiteral(".qlw");
    const QString nameProblem = categoryNameProblem(getCategoryNameOfFile(path));
    if (!nameProblem.isEmpty() || hasControlCharacters(path) || !QDir::isAbsolutePath(path)) {
        showInfoMessage(nameProblem.isEmpty() ? cannotCreateText(path) : nameProblem);
        return false;
    }
    if (QFileInfo::exists(path)) {
        showInfoMessage(fileExistsText(path));
        return false;
    }
    // The category on screen is saved before the new file is made, so a save that fails
    // leaves no empty category behind.
    if (!saveBeforeLeavingCategory())
        return false;
    if (!storage::writeEmptyCategoryFile(path)) {
        showErrorMessage(cannotCreateText(path));
        return false;
    }
    if (!switchCategory(QDir::cleanPath(path)))
        return false;
    m_session->setInformation(getCategoryNameOfFile(path));
    updateTitleBar();
    m_historyBox->addActualCategoryToHistory(m_pages->currentPage());
    m_settings->markChanged();
    return true;
}

void MainWindow::categoryFileMissing(const QString &path)
{
    const QString chosen = Dialogs::instance().openFileName(this, QStringLiteral("Please select Quillory File"),
                                                            QFileInfo(path).absolutePath(),
                                                            QStringLiteral("Quillory files (*.qlw)"));
    // No file chosen: another category is shown instead of ending the program.
    if (chosen.isEmpty()) {
        openFallbackCategory(path);
        return;
    }
    if (!QFileInfo(chosen).isFile()) {
        showErrorMessage(storage::messages::loadNotFound(chosen));
        openFallbackCategory(path);
        return;
    }
    m_historyBox->rememberSelectedPage(m_pages->tabs()->tabIndex());
    m_session->setCategoryFileAndPath(chosen);
    m_settings->markChanged();
    updateTitleBar();
    m_session->loadCategory();
    m_historyBox->addActualCategoryToHistory(m_pages->currentPage());
}

void MainWindow::openFallbackCategory(const QString &gone)
{
    QString target = fallbackCategory(gone, user().userHomeFileAndPath, m_historyBox->history().paths());
    if (target.isEmpty()) {
        // Nothing to go back to: the category of a fresh start, made where the storage mode
        // keeps categories (never in the gone file's folder: its drive may be away).
        target = QDir::cleanPath((m_session->locations().isPortable ? storage::getPortableDatabaseFolder()
                                                     : storage::getDefaultDatabaseFolder())
                                 + QString::fromUtf16(storage::defaultCategoryFileName));
        if (!QFileInfo(target).isFile()
            && !(storage::forceFolder(QFileInfo(target).absolutePath()) && storage::writeEmptyCategoryFile(target))) {
            showErrorMessage(cannotCreateText(target));
            emergencyExitWithoutSaving(false);
            return;
        }
    }
    // The page remembered belongs to the gone category; the home opens on its own page.
    m_settings->update([&](TUser &u) { u.userLastPage = 1; });
    m_session->setCategoryFileAndPath(target);
    m_settings->markChanged();
    updateTitleBar();
    m_session->loadCategory();
    if (isExiting)
        return;
    if (m_session->currentCategoryPath() == QDir::cleanPath(user().userHomeFileAndPath) && user().userHomeSelectedPage > 1)
        m_pages->showTabOfPage(user().userHomeSelectedPage);
    m_historyBox->addActualCategoryToHistory(m_pages->currentPage());
}

void MainWindow::openCategory()
{
    if (!saveBeforeLeavingCategory())
        return;
    suspendStayOnTop();
    const QString chosen = Dialogs::instance().openFileName(this, kOpenTitle,
                                                            QFileInfo(m_session->currentCategoryPath()).absolutePath(), kFilter);
    resumeStayOnTop();
    if (!chosen.isEmpty())
        openCategoryFile(chosen);
}

void MainWindow::openCategoryFolder()
{
    storage::showFileInFileManager(m_session->currentCategoryPath());
}
