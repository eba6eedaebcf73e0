// Moving between categories: the category switch, the history box, back, forward and home,
// the categories of the current folder, and New, Open and "Open folder here".
#include "navigation/NavigationCommands.h"
#include "layout/PageModes.h"
#include "layout/PageStack.h"
#include "navigation/ConflictBar.h"
#include "navigation/FindInAllDialog.h"
#include "navigation/HistoryBox.h"
#include "platform/Messages.h"
#include "settings/SettingsStore.h"
#include "settings/UserSettings.h"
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

// Title and filter of the file dialogs for choosing a home and for Open.
const QString kOpenTitle = QStringLiteral("Please select Quillory File");
const QString kFilter = QStringLiteral("Quillory files (*.qlw)");

// Enter in a line edit runs the action and goes no further (no beep, no item activation).
class EnterKeyFilter : public QObject
{
public:
    // The filter is a child of parent and goes with it; onEnter runs on each Return or Enter key
    // press it sees.
    EnterKeyFilter(QObject *parent, std::function<void()> onEnter) : QObject(parent), m_onEnter(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Both Return and the keypad's Enter count; returning true ends the key press here, so
            // neither the box nor its edit handles it.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                return true;
            }
        }
        // Every other event takes its usual course.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

// Gives the action an object name, so updateHistoryMenu can find it later by that name, and
// connects its triggered signal to slot on receiver.
template <typename Slot>
QAction *addMenuItem(QMenu *menu, const char *name, const QString &caption, NavigationCommands *receiver, Slot slot)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    QObject::connect(a, &QAction::triggered, receiver, slot);
    return a;
}

} // namespace

NavigationCommands::NavigationCommands(CategorySession &session, PageStack &pages, UserSettings &settings,
                                       SettingsStore &store, HistoryBox &history, Messages &messages,
                                       PageModes &modes, CategorySearch &search, const Controls &controls,
                                       std::function<bool()> isExiting, QObject *parent)
    : QObject(parent),
      m_session(session),
      m_pages(pages),
      m_settings(settings),
      m_store(store),
      m_history(history),
      m_messages(messages),
      m_modes(modes),
      m_search(search),
      m_controls(controls),
      m_isExiting(std::move(isExiting))
{
    wireHistoryBox();
    wireHomeAndFolderButtons();
    // When the session reports a missing category file, the user is asked for a replacement.
    connect(&m_session, &CategorySession::fileMissing, this, &NavigationCommands::replaceMissingCategory);
    // The category rename in place is ended by the page stack's editor.
    connect(&m_pages, &PageStack::categoryRenameFinishing, this,
            [this](bool *keepOpen) { *keepOpen = !finishCategoryRename(); });
    // A cancelled rename puts the name taken from the current file's path back into the editor.
    connect(&m_pages, &PageStack::categoryRenameCancelled, this, [this] {
        m_pages.renameEditor()->setText(getCategoryNameOfFile(m_session.currentCategoryPath()));
    });
}

NavigationCommands::~NavigationCommands() = default;

// ------------------------------------------------------------------ controls

void NavigationCommands::wireHistoryBox()
{
    QComboBox *box = m_controls.historyBox;
    // The box is editable so a category name can be typed, but typed text never becomes a row
    // (NoInsert) and no completer is offered; a pick from the list arrives as activated.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setMaxVisibleItems(15);
    connect(box, &QComboBox::activated, this, &NavigationCommands::openChosenHistoryEntry);
    QLineEdit *edit = box->lineEdit();
    // The box keeps the focus and hands keys to its edit directly: Enter is caught on both.
    auto *enter = new EnterKeyFilter(edit, [this, edit] {
        if (!edit->text().isEmpty())
            openTypedCategory(edit->text());
    });
    box->installEventFilter(enter);
    edit->installEventFilter(enter);
    // Typed text is opened on Enter only, by the filter above. The box's own handling would pick
    // the row whose text was typed as soon as the edit loses the focus: typing a name and
    // clicking elsewhere would switch, and a switch that moves the focus away from the box would
    // start a second switch in the middle of the first.
    disconnect(edit, &QLineEdit::editingFinished, box, nullptr);
    disconnect(edit, &QLineEdit::returnPressed, box, nullptr);

    // The menu is a child of the dialog parent; it replaces the edit's standard context menu
    // through the custom policy set below.
    m_historyMenu = new QMenu(m_messages.dialogParent());
    m_historyMenu->setObjectName(QStringLiteral("pmnComboBoxBrowserHistory"));
    const auto add = [this](QMenu *menu, const char *name, const QString &caption, auto slot) {
        return addMenuItem(menu, name, caption, this, slot);
    };
    // Cut, copy and paste act on the box's line edit; whether they are enabled is set by
    // updateHistoryMenu each time the menu opens.
    add(m_historyMenu, "mnuCutBrowserHistory", QStringLiteral("&Cut"), [edit] { edit->cut(); });
    add(m_historyMenu, "mnuCopyBrowserHistory", QStringLiteral("C&opy"), [edit] { edit->copy(); });
    add(m_historyMenu, "mnuPasteBrowserHistory", QStringLiteral("&Paste"), [edit] { edit->paste(); });
    m_historyMenu->addSeparator();
    add(m_historyMenu, "mnuNewFileBrowserHistory", QStringLiteral("N&ew..."), &NavigationCommands::newCategory);
    add(m_historyMenu, "mnuOpenFileBrowserHistory", QStringLiteral("O&pen..."), &NavigationCommands::openCategory);
    add(m_historyMenu, "mnuRenameCategoryCombo", QStringLiteral("Re&name..."), &NavigationCommands::renameCategory);
    add(m_historyMenu, "mnuOpenFolderHereCombo", QStringLiteral("Open folder here"),
        &NavigationCommands::openCategoryFolder);
    add(m_historyMenu, "mnuFindInAllCategoriesCombo", QStringLiteral("&Find in all categories..."),
        &NavigationCommands::findInAllCategories);
    m_historyMenu->addSeparator();
    add(m_historyMenu, "mnuRemoveInvalidLinks", QStringLiteral("&Remove Invalid Links"),
        [this] { m_history.removeInvalidHistoryLinks(m_pages.tabs()->tabIndex()); });
    add(m_historyMenu, "mnuEmptyBrowserHistoryList", QStringLiteral("E&mpty Browser History"),
        [this] { m_history.emptyHistory(m_pages.currentPage()); });
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint &pos) {
        // Enabled states are brought up to date before every showing; popup returns at once
        // without waiting for a choice.
        updateHistoryMenu();
        m_historyMenu->popup(edit->mapToGlobal(pos));
    });
}

void NavigationCommands::wireHomeAndFolderButtons()
{
    const auto add = [this](QMenu *menu, const char *name, const QString &caption, auto slot) {
        return addMenuItem(menu, name, caption, this, slot);
    };
    connect(m_controls.backButton, &QToolButton::clicked, this, &NavigationCommands::goBack);
    connect(m_controls.forwardButton, &QToolButton::clicked, this, &NavigationCommands::goForward);
    QToolButton *home = m_controls.homeButton;
    connect(home, &QToolButton::clicked, this, &NavigationCommands::goHome);
    m_homeMenu = new QMenu(m_messages.dialogParent());
    m_homeMenu->setObjectName(QStringLiteral("pmnHome"));
    add(m_homeMenu, "mnuSetHome", QStringLiteral("&Select file for home..."), &NavigationCommands::chooseHome);
    add(m_homeMenu, "mnuSetActualHome", QStringLiteral("Make &current home"), &NavigationCommands::setCurrentAsHome);
    home->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(home, &QWidget::customContextMenuRequested, this, [this, home](const QPoint &pos) {
        // The home button looks pressed while its menu is open; exec waits until the menu closes,
        // so setDown(false) comes after the choice.
        home->setDown(true);
        m_homeMenu->exec(home->mapToGlobal(pos) + QPoint(10, 20));
        home->setDown(false);
    });

    QToolButton *folder = m_controls.folderButton;
    folder->setToolTip(QStringLiteral("Select category from actual folder"));
    m_folderMenu = new QMenu(m_messages.dialogParent());
    m_folderMenu->setObjectName(QStringLiteral("pmnCategorySelectMenu"));
    // The first item shows the folder path and runs Open; it has no fixed caption,
    // updateFolderMenu writes it each time.
    m_folderMenuTitle = add(m_folderMenu, "mnuFolderCategorySelect", QString(), &NavigationCommands::openCategory);
    m_folderMenu->addSeparator();
    // The menu opens on press rather than click and is refilled from the folder first; it appears
    // 10 right and 20 below the cursor.
    connect(folder, &QToolButton::pressed, this, [this, folder] {
        updateFolderMenu();
        folder->setDown(true);
        m_folderMenu->exec(QCursor::pos() + QPoint(10, 20));
        folder->setDown(false);
    });
}

// ------------------------------------------------------------------ the category switch

bool NavigationCommands::saveBeforeLeavingCategory()
{
    // Page modes end, a running search stops and the category is saved, in that order; during exit
    // the switch does not go on.
    m_modes.leave();
    m_search.stop();
    m_session.saveCategory();
    if (isExiting())
        return false;
    // Checked after the save: a session still marked modified means the save did not take.
    if (m_session.isModified()) {
        // The notes on screen are not in their file: leaving now would lose them.
        m_messages.showErrorMessage(QStringLiteral("The category on screen could not be saved, so it stays open:\r\n%1")
                                        .arg(displayPath(m_session.currentCategoryPath())));
        return false;
    }
    return true;
}

bool NavigationCommands::switchCategory(const QString &path, int historySlot)
{
    // A rename still open is finished first, so its text is taken before the category is saved.
    if (m_pages.renameMode() != RenameMode::None)
        m_pages.finishRename();
    if (!saveBeforeLeavingCategory())
        return false;
    // The page of the category being left is remembered while the session still names it.
    m_history.rememberSelectedPage(m_pages.tabs()->tabIndex());
    // A slot above 0 (a history pick) becomes the history position before loading; without a slot
    // the position stays as it is.
    if (historySlot > 0)
        m_history.history().setHistoryPosition(historySlot);
    m_session.setCategoryFileAndPath(path);
    m_settings.markChanged();
    // The title is announced before loading; the result is false when the program is exiting after
    // the load.
    Q_EMIT titleChanged();
    m_session.loadCategory();
    return !isExiting();
}

bool NavigationCommands::openCategoryFile(const QString &path)
{
    // A path with a problem is refused before anything is saved, and the box is rebuilt to show
    // the history again.
    const QString problem = categoryPathProblem(path);
    if (!problem.isEmpty()) {
        m_messages.showErrorMessage(problem);
        m_history.refreshBrowserHistoryComboBox();
        return false;
    }
    // The path is cleaned, e.g. "/a/./b/../c.qlw" becomes "/a/c.qlw", so history and home
    // comparisons see one form.
    if (!switchCategory(QDir::cleanPath(path))) {
        // During exit the box is left alone.
        if (!isExiting())
            m_history.refreshBrowserHistoryComboBox();
        return false;
    }
    // Only a switch that succeeded adds the category as the newest history entry, on the page now
    // shown.
    m_history.addActualCategoryToHistory(m_pages.currentPage());
    return true;
}

void NavigationCommands::loadSelectedHistoryEntry()
{
    const int row = m_controls.historyBox->currentIndex();
    if (row < 0)
        return;
    // The row's data is the history slot, not the row number.
    const int slot = m_controls.historyBox->itemData(row).toInt();
    const THistoryEntry entry = m_history.history().getHistoryEntry(slot);
    const QString problem = categoryPathProblem(entry.FileAndPath);
    if (!problem.isEmpty()) {
        // A file that is gone from its folder will not come back: its entry goes, in both
        // lists, so it does not say the same at every pick (and at the next start). A file
        // whose drive is away keeps its entry.
        if (slot != m_history.history().historyPosition() && isGoneFromItsFolder(entry.FileAndPath)) {
            m_history.history().removeHistoryEntry(slot);
            m_settings.update([&](TUser &u) { removeFromBrowserFilesList(u.userBrowserFilesList, entry.FileAndPath); });
            m_store.saveSoon();
            m_history.refreshBrowserHistoryComboBox();
            m_messages.showErrorMessage(goneFromHistoryText(entry.FileAndPath));
            return;
        }
        m_messages.showErrorMessage(problem);
        m_history.refreshBrowserHistoryComboBox();
        return;
    }
    // The slot is passed, so the position moves to it and no new entry is added.
    if (!switchCategory(entry.FileAndPath, slot)) {
        if (!isExiting())
            m_history.refreshBrowserHistoryComboBox();
        return;
    }
    // Only a remembered page past the first is switched to.
    if (entry.SelectedPage > 1)
        m_pages.showTabOfPage(entry.SelectedPage);
}

void NavigationCommands::openChosenHistoryEntry(int index)
{
    // activated gives -1 when no row is meant; for a real row the entry is read back from the
    // box's current index.
    if (index >= 0)
        loadSelectedHistoryEntry();
}

void NavigationCommands::openTypedCategory(const QString &text)
{
    const QString current = m_session.currentCategoryPath();
    // Typed text is resolved against the folder of the current category and the paths in the
    // history; with no category open, the folder is empty.
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const TypedCategory typed = resolveTypedCategory(text, folder, m_history.history().paths());
    switch (typed.kind) {
    case TypedCategory::Kind::Nothing:
        return;
    case TypedCategory::Kind::Error:
        m_messages.showErrorMessage(typed.message);
        m_history.refreshBrowserHistoryComboBox();
        return;
    case TypedCategory::Kind::Info:
        m_messages.showInfoMessage(typed.message);
        m_history.refreshBrowserHistoryComboBox();
        return;
    case TypedCategory::Kind::OpenFolder: {
        // Only the first file listed for the folder is opened.
        const QStringList files = categoryFilesInFolder(typed.path, 1);
        if (files.isEmpty()) {
            m_messages.showInfoMessage(
                QStringLiteral("There is no Quillory file in this folder:\r\n%1").arg(displayPath(typed.path)));
            m_history.refreshBrowserHistoryComboBox();
            return;
        }
        openCategoryFile(files.constFirst());
        return;
    }
    case TypedCategory::Kind::Open:
        // The category on screen (its name is what the box shows): nothing to switch.
        if (typed.path == current) {
            m_history.refreshBrowserHistoryComboBox();
            return;
        }
        openCategoryFile(typed.path);
        return;
    case TypedCategory::Kind::OfferNew:
        // Declining only rebuilds the box; accepting makes the file at typed.path and opens it.
        if (m_messages.askYesNo(offerNewCategoryText(getCategoryNameOfFile(typed.path), folder)))
            createAndOpenCategory(typed.path);
        else
            m_history.refreshBrowserHistoryComboBox();
        return;
    }
}

void NavigationCommands::updateHistoryMenu()
{
    const QLineEdit *edit = m_controls.historyBox->lineEdit();
    // Cut and copy need selected text in the edit, and paste needs text on the clipboard. Rename
    // needs that no rename is running and that the category's name is not fixed.
    const bool selection = edit && edit->hasSelectedText();
    const auto set = [this](const char *name, bool enabled) {
        if (QAction *a = m_historyMenu->findChild<QAction *>(QLatin1String(name)))
            a->setEnabled(enabled);
    };
    set("mnuCutBrowserHistory", selection);
    set("mnuCopyBrowserHistory", selection);
    set("mnuPasteBrowserHistory", !QApplication::clipboard()->text().isEmpty());
    set("mnuRenameCategoryCombo",
        m_pages.renameMode() == RenameMode::None && !isFixedNameCategory(m_session.currentCategoryPath()));
}

// ------------------------------------------------------------------ back, forward, home

void NavigationCommands::goBack()
{
    const int position = m_history.history().historyPosition();
    // Slots count up from the newest (1), so back goes one slot higher: position 3 of 5 goes to
    // slot 4. At the oldest slot nothing happens.
    if (position >= m_history.history().historyCount())
        return;
    // The row is found by its slot in the item data; a slot with no row gives -1, and then nothing
    // happens.
    const int row = m_controls.historyBox->findData(position + 1);
    if (row < 0)
        return;
    m_controls.historyBox->setCurrentIndex(row);
    loadSelectedHistoryEntry();
}

void NavigationCommands::goForward()
{
    const int position = m_history.history().historyPosition();
    // Forward goes one slot newer: from position 3 to slot 2. At slot 1, the newest, there is
    // none.
    if (position < 2)
        return;
    const int row = m_controls.historyBox->findData(position - 1);
    if (row < 0)
        return;
    m_controls.historyBox->setCurrentIndex(row);
    loadSelectedHistoryEntry();
}

void NavigationCommands::goHome()
{
    const QString home = m_settings.values().userHomeFileAndPath;
    const int page = m_settings.values().userHomeSelectedPage;
    // With no home set, nothing happens; with the home already on screen, only its page is shown,
    // without a reload.
    if (home.isEmpty())
        return;
    if (QDir::cleanPath(home) == m_session.currentCategoryPath()) {
        m_pages.showTabOfPage(page);
        return;
    }
    if (!QFileInfo::exists(home)) {
        // Asked instead of an error at every click: a home that is gone can be forgotten.
        if (m_messages.askYesNo(goneHomeQuestion(home))) {
            m_settings.update([](TUser &u) {
                u.userHomeFileAndPath.clear();
                u.userHomeSelectedPage = 1;
            });
            m_controls.homeButton->setToolTip(QString());
            m_store.saveSoon();
        }
        return;
    }
    // The home page is shown only when the open succeeded, the home really is on screen and the
    // page is past the first.
    if (openCategoryFile(home) && m_session.currentCategoryPath() == QDir::cleanPath(home) && page > 1)
        m_pages.showTabOfPage(page);
}

void NavigationCommands::chooseHome()
{
    m_messages.suspendStayOnTop();
    const QString chosen = Dialogs::instance().openFileName(m_messages.dialogParent(), kOpenTitle,
                                                            QFileInfo(m_session.currentCategoryPath()).absolutePath(),
                                                            kFilter);
    m_messages.resumeStayOnTop();
    if (chosen.isEmpty())
        return;
    // The chosen file is checked like any path that is opened; a home with a problem is not
    // stored.
    const QString problem = categoryPathProblem(chosen);
    if (!problem.isEmpty()) {
        m_messages.showErrorMessage(problem);
        return;
    }
    m_settings.update([&](TUser &u) {
        // The home is stored cleaned and on page 1, and the button's tooltip shows the stored
        // path.
        u.userHomeFileAndPath = QDir::cleanPath(chosen);
        u.userHomeSelectedPage = 1;
    });
    m_controls.homeButton->setToolTip(m_settings.values().userHomeFileAndPath);
    m_store.saveSoon();
}

void NavigationCommands::setCurrentAsHome()
{
    m_settings.update([&](TUser &u) {
        u.userHomeFileAndPath = m_session.currentCategoryPath();
        // The home page is the tab on screen made 1-based and clamped (tab 0 gives 1); the last
        // page takes the same number.
        u.userHomeSelectedPage = quint8(std::clamp(m_pages.tabs()->tabIndex() + 1, 1, kMaxPages));
        u.userLastPage = u.userHomeSelectedPage;
    });
    m_controls.homeButton->setToolTip(m_settings.values().userHomeFileAndPath);
    m_store.saveSoon();
}

// ------------------------------------------------------------------ categories of the folder

void NavigationCommands::updateFolderMenu()
{
    const QString current = m_session.currentCategoryPath();
    QString folder = QFileInfo(current).absolutePath();
    // The title shows the folder with a trailing separator: "/notes" becomes "/notes/" before
    // native separators are applied.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    m_folderMenuTitle->setText(QDir::toNativeSeparators(folder));
    m_folderMenuPaths = categoryFilesInFolder(folder);
    // Actions are only ever added: the list grows to the most files any folder has had, and rows
    // past the current files are hidden below.
    for (int i = int(m_folderMenuItems.size()); i < int(m_folderMenuPaths.size()); ++i) {
        QAction *a = m_folderMenu->addAction(QString::number(i + 1));
        a->setObjectName(QStringLiteral("mnuFolderFile%1").arg(i + 1));
        // The data is the 1-based tag that openFolderCategory maps back to m_folderMenuPaths; the
        // 21st file (i = 20) falls in column 1.
        a->setData(i + 1);
        // The column a row belongs to (20 rows per column).
        a->setProperty("menuColumn", i / kFolderMenuColumnRows);
        // The tag is read when the action is triggered, so a reused action opens whatever file its
        // row holds now.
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
        // The category on screen is listed but cannot be picked.
        a->setEnabled(path != current);
    }
}

void NavigationCommands::openFolderCategory(int tag)
{
    // Tags outside the current list are ignored; tag 1 is the first path.
    if (tag >= 1 && tag <= m_folderMenuPaths.size())
        openCategoryFile(m_folderMenuPaths.at(tag - 1));
}

// ------------------------------------------------------------------ new, open, open folder

void NavigationCommands::newCategory()
{
    // The category on screen is saved before the dialog opens; a failed save cancels New.
    if (!saveBeforeLeavingCategory())
        return;
    m_messages.suspendStayOnTop();
    QString path = Dialogs::instance().newFileName(m_messages.dialogParent(), QStringLiteral("New Quillory File"),
                                                   QStringLiteral("New"),
                                                   QFileInfo(m_session.currentCategoryPath()).absolutePath(),
                                                   QStringLiteral("New"), kFilter);
    m_messages.resumeStayOnTop();
    if (!path.isEmpty())
        createAndOpenCategory(path);
}

bool NavigationCommands::createAndOpenCategory(const QString &chosen)
{
    QString path = chosen;
    // A name without the category suffix gets ".qlw" added: "/n/Ideas" becomes "/n/Ideas.qlw".
    if (!hasCategorySuffix(path))
        path += QStringLiteral(".qlw");
    const QString nameProblem = categoryNameProblem(getCategoryNameOfFile(path));
    // A bad category name is reported with its own text; control characters or a relative path get
    // the cannot-create text instead.
    if (!nameProblem.isEmpty() || hasControlCharacters(path) || !QDir::isAbsolutePath(path)) {
        m_messages.showInfoMessage(nameProblem.isEmpty() ? cannotCreateText(path) : nameProblem);
        return false;
    }
    // An existing file is never overwritten; the user is told and nothing changes.
    if (QFileInfo::exists(path)) {
        m_messages.showInfoMessage(fileExistsText(path));
        return false;
    }
    // The category on screen is saved before the new file is made, so a save that fails
    // leaves no empty category behind.
    if (!saveBeforeLeavingCategory())
        return false;
    if (!storage::writeEmptyCategoryFile(path)) {
        m_messages.showErrorMessage(cannotCreateText(path));
        return false;
    }
    // switchCategory runs the save step again before loading the new file.
    if (!switchCategory(QDir::cleanPath(path)))
        return false;
    // The new category's information becomes its name, and the title is announced again.
    m_session.setInformation(getCategoryNameOfFile(path));
    Q_EMIT titleChanged();
    m_history.addActualCategoryToHistory(m_pages.currentPage());
    m_settings.markChanged();
    return true;
}

void NavigationCommands::replaceMissingCategory(const QString &path)
{
    // The dialog starts in the folder of the missing file.
    const QString chosen = Dialogs::instance().openFileName(m_messages.dialogParent(),
                                                            QStringLiteral("Please select Quillory File"),
                                                            QFileInfo(path).absolutePath(),
                                                            QStringLiteral("Quillory files (*.qlw)"));
    // No file chosen: another category is shown instead of ending the program.
    if (chosen.isEmpty()) {
        openFallbackCategory(path);
        return;
    }
    // Only a regular file is taken; anything else is reported and a fallback category opens.
    if (!QFileInfo(chosen).isFile()) {
        m_messages.showErrorMessage(storage::messages::loadNotFound(chosen));
        openFallbackCategory(path);
        return;
    }
    // There is no save step here: the page is remembered and the chosen file is loaded directly.
    m_history.rememberSelectedPage(m_pages.tabs()->tabIndex());
    m_session.setCategoryFileAndPath(chosen);
    m_settings.markChanged();
    Q_EMIT titleChanged();
    m_session.loadCategory();
    m_history.addActualCategoryToHistory(m_pages.currentPage());
}

void NavigationCommands::openFallbackCategory(const QString &gone)
{
    // fallbackCategory chooses from the gone path, the home and the history's paths; an empty
    // result means none of them will do.
    QString target = fallbackCategory(gone, m_settings.values().userHomeFileAndPath, m_history.history().paths());
    if (target.isEmpty()) {
        // Nothing to go back to: the category of a fresh start, made where the storage mode
        // keeps categories (never in the gone file's folder: its drive may be away).
        target = QDir::cleanPath((m_session.locations().isPortable ? storage::getPortableDatabaseFolder()
                                                                   : storage::getDefaultDatabaseFolder())
                                 + QString::fromUtf16(storage::defaultCategoryFileName));
        // An existing default file is used as it is. Otherwise its folder is made and an empty
        // category is written there. If that fails, an emergency exit is asked for with false.
        if (!QFileInfo(target).isFile()
            && !(storage::forceFolder(QFileInfo(target).absolutePath()) && storage::writeEmptyCategoryFile(target))) {
            m_messages.showErrorMessage(cannotCreateText(target));
            Q_EMIT emergencyExitRequested(false);
            return;
        }
    }
    // The page remembered belongs to the gone category; the home opens on its own page.
    m_settings.update([&](TUser &u) { u.userLastPage = 1; });
    m_session.setCategoryFileAndPath(target);
    m_settings.markChanged();
    Q_EMIT titleChanged();
    m_session.loadCategory();
    // When the load leaves the program exiting, neither the page nor the history is touched.
    if (isExiting())
        return;
    const TUser &user = m_settings.values();
    // The home's page is shown only when the fallback turned out to be the home and that page is
    // past the first.
    if (m_session.currentCategoryPath() == QDir::cleanPath(user.userHomeFileAndPath) && user.userHomeSelectedPage > 1)
        m_pages.showTabOfPage(user.userHomeSelectedPage);
    m_history.addActualCategoryToHistory(m_pages.currentPage());
}

void NavigationCommands::openCategory()
{
    // The category is saved before the dialog opens; openCategoryFile passes through the save step
    // once more when it switches.
    if (!saveBeforeLeavingCategory())
        return;
    m_messages.suspendStayOnTop();
    const QString chosen = Dialogs::instance().openFileName(m_messages.dialogParent(), kOpenTitle,
                                                            QFileInfo(m_session.currentCategoryPath()).absolutePath(),
                                                            kFilter);
    m_messages.resumeStayOnTop();
    if (!chosen.isEmpty())
        openCategoryFile(chosen);
}

void NavigationCommands::openCategoryFolder()
{
    storage::showFileInFileManager(m_session.currentCategoryPath());
}

// ------------------------------------------------------------------ find in all categories, conflict copies

void NavigationCommands::findInAllCategories()
{
    // A rename still open is finished before the dialog is shown.
    if (m_pages.renameMode() != RenameMode::None)
        m_pages.finishRename();
    findInAllDialog().showForSearch();
}

FindInAllDialog &NavigationCommands::findInAllDialog()
{
    // The dialog is made on first use and kept for later searches; it works with the controls'
    // search box.
    if (!m_findInAll)
        m_findInAll = std::make_unique<FindInAllDialog>(*this, m_session, m_modes, m_search, m_controls.searchBox,
                                                        m_messages.dialogParent());
    return *m_findInAll;
}

ConflictBar &NavigationCommands::conflictBar()
{
    // The bar is made on first use. Its open requests go through openCategoryFile like any other
    // open, and its visibility changes go out as conflictBarToggled.
    if (!m_conflictBar) {
        m_conflictBar = std::make_unique<ConflictBar>(m_session, m_messages, m_controls.pagesArea);
        connect(m_conflictBar.get(), &ConflictBar::openRequested, this,
                [this](const QString &path) { openCategoryFile(path); });
        connect(m_conflictBar.get(), &ConflictBar::visibilityChanged, this, &NavigationCommands::conflictBarToggled);
    }
    return *m_conflictBar;
}

void NavigationCommands::scanConflictCopies()
{
    conflictBar().scan();
}

int NavigationCommands::conflictBarHeight() const
{
    // Before the bar exists, it takes no height.
    return m_conflictBar ? m_conflictBar->barHeight() : 0;
}

void NavigationCommands::placeConflictBar(int top, int width)
{
    // A bar not yet made or hidden is not placed; a shown one spans the given width at top and is
    // raised above its siblings.
    if (!m_conflictBar || m_conflictBar->isHidden())
        return;
    m_conflictBar->setGeometry(0, top, width, m_conflictBar->barHeight());
    m_conflictBar->raise();
}
