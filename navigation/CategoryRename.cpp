// Renaming the category file in place, in the edit over the top bar.
#include "navigation/NavigationCommands.h"
#include "layout/PageStack.h"
#include "navigation/HistoryBox.h"
#include "platform/Messages.h"
#include "settings/SettingsStore.h"
#include "settings/UserSettings.h"
#include "storage/CategorySession.h"
#include "layout/WindowScaling.h"
#include "navigation/CategoryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

using namespace navigation;

namespace {

// Another file of the folder whose name is name, in any letter case; empty when there is none.
QString existingFileNamed(const QString &folder, const QString &name, const QString &except)
{
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QString path = QDir(folder).filePath(entry);
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && path != except)
            return path;
    }
    return QString();
}

} // namespace

void NavigationCommands::renameCategory()
{
    if (m_pages.renameMode() != RenameMode::None)
        m_pages.finishRename();
    const QString current = m_session.currentCategoryPath();
    if (current.isEmpty() || isFixedNameCategory(current))
        return;
    m_pages.setRenameMode(RenameMode::CategoryName);
    m_pages.renameEditor()->setGeometry(WindowScaling::getControlRect(u"edtRename", m_pages.scaling()));
    m_pages.renameEditor()->setText(getCategoryNameOfFile(current));
    m_pages.renameEditor()->setFont(m_controls.searchBox->font());
    m_pages.renameEditor()->setFrame(true);
    QPalette p = m_pages.renameEditor()->palette();
    p.setColor(QPalette::Base, QColor(232, 247, 252));
    m_pages.renameEditor()->setPalette(p);
    m_pages.renameEditor()->show();
    m_pages.renameEditor()->raise();
    m_pages.renameEditor()->setFocus();
    m_pages.renameEditor()->selectAll();
}

bool NavigationCommands::finishCategoryRename()
{
    // While the rename runs, a finishRename from inside (an emergency exit) only ends the edit.
    m_pages.setRenameMode(RenameMode::None);
    const auto keepEditing = [this] {
        m_pages.setRenameMode(RenameMode::CategoryName);
        m_pages.renameEditor()->setFocus();
        return false;
    };
    const QString name = m_pages.renameEditor()->text();
    const QString old = m_session.currentCategoryPath();
    const QString folder = QFileInfo(old).absolutePath();
    const QString renamed = QDir(folder).filePath(name + QStringLiteral(".qlw"));
    if (renamed == old)
        return true;
    const QString problem = categoryNameProblem(name);
    if (!problem.isEmpty()) {
        m_messages.showInfoMessage(problem);
        return keepEditing();
    }
    // Another category of that name, also in other letter case, is never replaced; the own
    // file may change its letter case.
    const QString existing = existingFileNamed(folder, name + QStringLiteral(".qlw"), old);
    if (!existing.isEmpty()) {
        m_messages.showInfoMessage(fileExistsText(renamed));
        return keepEditing();
    }
    m_session.saveCategory();
    if (isExiting())
        return true;
    if (m_session.isModified() || !m_session.lockActualCategory())
        return keepEditing();
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(old, renamed)) {
        m_messages.showErrorMessage(cannotCreateText(renamed));
        return keepEditing();
    }
    m_session.setCategoryFileAndPath(renamed);
    m_session.setInformation(name);
    m_history.history().setHistoryEntry(m_history.history().historyPosition(), {renamed, quint8(m_pages.currentPage())});
    // The stored list names the file by its new name too, so the next start finds it.
    const bool wasHome = m_settings.values().userHomeFileAndPath == old;
    m_settings.update([&](TUser &u) {
        TBrowserFilesList &stored = u.userBrowserFilesList;
        for (int i = 1; i <= kHistorySlots; ++i) {
            if (stored.BrowserFilesList[size_t(i)].FileAndPath == old)
                stored.BrowserFilesList[size_t(i)].FileAndPath = renamed;
        }
        if (u.userLastSelectedFileAndPath == old)
            u.userLastSelectedFileAndPath = renamed;
        if (wasHome)
            u.userHomeFileAndPath = renamed;
    });
    m_history.refreshBrowserHistoryComboBox();
    if (wasHome)
        m_controls.homeButton->setToolTip(renamed);
    // The settings name the file by its new name at once: after a crash the next start, the
    // history and Home would otherwise look for the old name.
    m_store.saveSoon();
    m_session.saveCategory();
    Q_EMIT titleChanged();
    return true;
}
