// The open category: loading its file into the pages, saving the pages back safely, and the
// write protection and change detection between instances.
#include "storage/CategorySession.h"

#include "app/Identity.h"
#include "platform/BusyWait.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/RichEdit.h"
#include "settings/UserSettings.h"
#include "storage/CategoryFiles.h"
#include "storage/CategoryFormat.h"
#include "storage/CategoryPages.h"
#include "storage/CategoryPrefetch.h"
#include "storage/DamagedFileRepair.h"
#include "storage/StorageMessages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTextCursor>
#include <QThreadPool>
#include <new>

using namespace storage;

CategorySession::CategorySession(UserSettings &settings, Messages &messages, CategoryPages &pages, QObject *parent)
    : QObject(parent), m_settings(settings), m_messages(messages), m_pages(pages)
{
}

// ------------------------------------------------------------------ state

void CategorySession::takeLocationChanges()
{
    // The folders and the current file are part of the settings.
    if (m_locations.settingsChanged) {
        m_settings.markChanged();
        m_locations.settingsChanged = false;
    }
}

QString CategorySession::categoryFileAndPath()
{
    const QString path = m_locations.getEDITORCategoryFileAndPath();
    takeLocationChanges();
    return path;
}

void CategorySession::setCategoryFileAndPath(const QString &path)
{
    m_locations.setEDITORCategoryFileAndPath(path);
    takeLocationChanges();
}

void CategorySession::endAfterInternalError(const QString &text)
{
    m_messages.showErrorMessage(text + Identity::bugReportSuffix());
    Q_EMIT emergencyExitRequested(true);
}

QString CategorySession::currentCategoryPath() const
{
    if (m_locations.categoryFolder.isEmpty() || m_locations.categoryFileName.isEmpty())
        return QString();
    return QDir::cleanPath(m_locations.categoryFolder + m_locations.categoryFileName);
}

void CategorySession::setInformation(const QString &information)
{
    m_information = information;
}

void CategorySession::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

SaveFileSystem &CategorySession::fileSystem()
{
    return m_fileSystem ? *m_fileSystem : realFileSystem();
}

Category CategorySession::categoryModel()
{
    Category category;
    category.information = m_information;
    category.pages = m_pages.pageModels();
    return category;
}

// ------------------------------------------------------------------ loading

void CategorySession::loadCategory()
{
    if (m_saving) {
        endAfterInternalError(messages::loadWhileSaving());
        return;
    }
    m_loading = true;
    const QString path = categoryFileAndPath();
    const QString displayName = m_locations.getEDITORCategoryFileName();
    m_pages.clearWholeCategory();

    // At start the file may have been read already, while the window was being built.
    std::optional<CategoryLoadResult> readAhead = prefetch::take(path);
    CategoryLoadResult r = readAhead ? std::move(*readAhead)
                                     : loadCategoryFile(path, m_firstRun ? 1 : 1000, BusyWait::waitKeepingPainting);
    readAhead.reset();
    TInternalLoadSaveState state = r.state;
    switch (state) {
    case RESULT_ERRORLOCKED: {
        // Why, when it is known: not a regular file, too large, no memory, the system's error.
        const QString reason = readFailureText(r.failure);
        m_messages.showErrorMessage(messages::loadLocked(path)
                                    + (reason.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + reason));
        Q_EMIT emergencyExitRequested(false);
        return;
    }
    case RESULT_ERRORNOTEXISTS:
        m_messages.showErrorMessage(messages::loadNotFound(path));
        m_loading = false;
        Q_EMIT fileMissing(path);
        return;
    case RESULT_ERROREMPTY:
        recreateEmptyCategory(path);
        break;
    case RESULT_LOADSAVEOKAY:
        m_stamp = r.stamp;
        if (r.category.loadedEmpty) {
            m_pages.resetPages();
            m_information.clear();
        } else {
            m_information = r.category.information;
            m_pages.showCategoryPages(std::move(r.category.pages));
        }
        break;
    case RESULT_ERRORINDEX:
    case RESULT_ERRORPARSE:
        if (!repairDamagedFile(path, displayName, state))
            return;
        recreateEmptyCategory(path);
        break;
    }
    m_pages.showLoadedCategory();
    m_modified = false;
    Q_EMIT modifiedChanged(false); // the title bar names the category loaded
    m_loading = false;
    // What saves that were cut short left beside the category becomes visible copies.
    const QString real = resolveRealPath(path);
    recoverLeftovers(QFileInfo(real.isEmpty() ? path : real).absolutePath());
    Q_EMIT loaded();
}

void CategorySession::recoverLeftovers(const QString &folder)
{
    // Finding them costs a listing of the folder. Leftovers that must be compared with the
    // categories byte by byte (they may be large, and many) are read on another thread; the
    // user is told when that is done.
    SaveLeftoverScan scan = findSaveLeftovers(folder);
    if (scan.leftovers.empty())
        return;
    QCoreApplication *application = QCoreApplication::instance();
    if (!scan.needsReading || !application) {
        reportRecoveredLeftovers(scan.folder, recoverSaveLeftovers(scan));
        return;
    }
    QThreadPool::globalInstance()->start([self = QPointer<CategorySession>(this), application, scan = std::move(scan)] {
        QStringList recovered = recoverSaveLeftovers(scan);
        QMetaObject::invokeMethod(
            application,
            [self, folder = scan.folder, recovered = std::move(recovered)] {
                if (self)
                    self->reportRecoveredLeftovers(folder, recovered);
            },
            Qt::QueuedConnection);
    });
}

void CategorySession::reportRecoveredLeftovers(const QString &folder, const QStringList &recovered)
{
    if (recovered.isEmpty())
        return;
    QStringList names;
    for (const QString &copy : recovered)
        names.append(QFileInfo(copy).fileName());
    m_messages.showInfoMessage(messages::leftoversRecovered(QDir::toNativeSeparators(folder), names));
}

void CategorySession::showCategory(Category category)
{
    const bool wasLoading = m_loading;
    m_loading = true; // filling the pages is not an edit
    m_pages.clearWholeCategory();
    m_information = category.information;
    m_pages.showCategoryPages(std::move(category.pages));
    m_loading = wasLoading;
    m_pages.showLoadedCategory();
}

void CategorySession::recreateEmptyCategory(const QString &path)
{
    m_pages.clearWholeCategory();
    m_pages.resetPages();
    forceFolder(QFileInfo(path).absolutePath());
    writeEmptyCategoryFile(path);
    m_settings.update([](TUser &u) { u.userLastPage = 1; });
    m_stamp = getFileTimestamp(path);
    setModified(false);
}

bool CategorySession::repairDamagedFile(const QString &path, const QString &displayName, TInternalLoadSaveState state)
{
    const bool repaired =
        offerRepair(m_messages, path, displayName, QStringLiteral("Category"), state,
                    QStringLiteral("File \"%s\" contains a category in which some of your notes could have been "
                                   "saved!\r\n\r\nThis error has been found:\r\n%s"),
                    m_locations.getTempPath());
    if (!repaired)
        Q_EMIT emergencyExitRequested(false);
    return repaired;
}

// ------------------------------------------------------------------ saving

void CategorySession::report(const QString &text, SaveMode mode)
{
    if (mode == SaveMode::Automatic)
        m_heldMessages.append(text);
    else
        m_messages.showErrorMessage(text);
}

void CategorySession::showHeldMessages()
{
    // What an automatic save could not say itself is said when the user saves.
    const QStringList held = std::exchange(m_heldMessages, {});
    for (const QString &text : held)
        m_messages.showErrorMessage(text);
}

void CategorySession::saveCategory(SaveMode mode)
{
    if (mode == SaveMode::Interactive)
        showHeldMessages();
    if (!m_modified)
        return;
    if (m_saving) {
        endAfterInternalError(messages::saveWhileSaving());
        return;
    }
    m_saving = true;
    const QString path = categoryFileAndPath();
    if (path == QLatin1String("ERROR")) {
        endAfterInternalError(messages::savePathError());
        return;
    }
    QByteArray content;
    try {
        content = serializeCategory(categoryModel()); // every page written out at once
    } catch (const std::bad_alloc &) {
        endAfterInternalError(messages::saveInternalError());
        return;
    }
    // The save itself removes the write mark, once it knows that the file is still the one
    // this window loaded or last saved.
    const SaveOutcome outcome = saveFileSafely(path, content, m_locations.getTempPath(),
                                               m_locations.automaticTempFolder(), fileSystem(), m_stamp);
    switch (outcome.status) {
    case SaveOutcome::Saved:
        m_stamp = outcome.stamp;
        setModified(false);
        m_saveErrorReported = false;
        m_saving = false;
        Q_EMIT saved();
        for (const SaveMessage &m : outcome.messages)
            report(m.text, mode);
        return;
    case SaveOutcome::Conflict:
        // Our changes are in the conflict copy; the window shows the other version from now on.
        m_saving = false;
        setModified(false);
        m_saveErrorReported = false;
        Q_EMIT saved();
        m_messages.showErrorMessage(messages::saveConflict(path, outcome.conflictCopy));
        if (!m_exiting)
            reloadCategory();
        return;
    case SaveOutcome::NotSaved: {
        m_saving = false;
        // The file was never replaced: hold it again for the changes still on screen.
        if (isFileReachable(path))
            setWriteProtection(path);
        // An automatic save asks nothing: the user's next save does.
        if (mode == SaveMode::Interactive && !m_saveErrorReported) {
            if (m_messages.askYesNo(outcome.retryQuestion))
                saveCategory();
            m_saveErrorReported = true;
        }
        return;
    }
    case SaveOutcome::Fatal:
        for (const SaveMessage &m : outcome.messages) {
            switch (m.kind) {
            case SaveMessage::PlainError: m_messages.showPlainErrorMessage(m.text); break;
            case SaveMessage::Error: m_messages.showErrorMessage(m.text); break;
            case SaveMessage::Info: m_messages.showInfoMessage(m.text); break;
            }
        }
        // Without a temporary file holding the new text, the changes exist only in the window.
        if (outcome.tempFile.isEmpty())
            rescueUnsavedChanges();
        Q_EMIT emergencyExitRequested(true);
        return;
    }
}

SaveOutcome CategorySession::replaceCategoryFile(const QByteArray &content)
{
    const SaveOutcome outcome = saveFileSafely(categoryFileAndPath(), content, m_locations.getTempPath(),
                                               m_locations.automaticTempFolder(), fileSystem(), m_stamp);
    if (outcome.status == SaveOutcome::Saved) {
        m_stamp = outcome.stamp;
        m_saveErrorReported = false;
    }
    return outcome;
}

void CategorySession::rescueUnsavedChanges()
{
    // The program ends while the last save failed: keep the text in a copy instead of losing it,
    // and release the category for other instances.
    const QString path = currentCategoryPath();
    QByteArray content;
    try {
        content = serializeCategory(categoryModel()); // every page written out at once
    } catch (const std::bad_alloc &) {
        m_messages.showException(QStringLiteral("rescueUnsavedChanges"));
        return;
    }
    const QString copy = writeCopyBeside(path, content, u"unsaved", m_locations.getTempPath());
    if (copy.isEmpty())
        m_messages.showErrorMessage(messages::unsavedChangesLost(path));
    else
        m_messages.showInfoMessage(messages::unsavedChangesKept(copy));
    unlockActualCategory();
}

// ------------------------------------------------------------------ write protection

bool CategorySession::isCategoryTimestampChanged()
{
    // A file that cannot be looked at (gone, or its drive or share away) has not been
    // changed by anybody: that is isCategoryReachable's question.
    const FileStamp now = getFileTimestamp(currentCategoryPath());
    return now.exists && now != m_stamp;
}

bool CategorySession::isWriteProtectedByOtherInstance()
{
    return isWriteProtected(currentCategoryPath()) && !m_modified;
}

bool CategorySession::unlockActualCategory()
{
    const QString path = currentCategoryPath();
    return !QFileInfo::exists(path) || clearWriteProtection(path);
}

bool CategorySession::isCategoryReachable()
{
    // A category whose file was never written (a new one) has nothing to reach yet.
    return !m_stamp.exists || isFileReachable(currentCategoryPath());
}

bool CategorySession::reloadAfterOutsideChange()
{
    const QString path = currentCategoryPath();
    if (m_modified && !path.isEmpty()) {
        // Keep what this window holds before the other program's version replaces it; the
        // window is only reloaded once the changes are in a file.
        const QString copy = writeConflictCopy(path, serializeCategory(categoryModel()), m_locations.getTempPath());
        if (copy.isEmpty()) {
            m_messages.showErrorMessage(messages::conflictCopyNotWritten(path));
            return false;
        }
        m_messages.showErrorMessage(messages::lockTimestampConflict() + QStringLiteral("\r\n")
                                    + messages::conflictCopySaved(copy));
    }
    setModified(false);
    reloadCategory();
    QApplication::beep();
    return true;
}

bool CategorySession::lockActualCategory()
{
    // A category out of reach keeps what the window shows; the edit waits until it is back.
    if (!isCategoryReachable()) {
        m_messages.showErrorMessage(messages::categoryUnreachable(currentCategoryPath()));
        return false;
    }
    if (isCategoryTimestampChanged() && !reloadAfterOutsideChange())
        return false;
    if (isWriteProtectedByOtherInstance()) {
        reloadCategory();
        if (m_messages.askOkIgnore(messages::writeProtected()))
            clearWriteProtection(currentCategoryPath());
        return false;
    }
    const QString path = currentCategoryPath();
    // Where the mark cannot be set, the save's stamp check still keeps others' notes apart.
    if (QFileInfo::exists(path) && !setWriteProtection(path) && m_writeMarkReportedFor != path) {
        m_writeMarkReportedFor = path;
        m_messages.showErrorMessage(messages::writeMarkNotSet(path));
    }
    setModified(true);
    Q_EMIT locked();
    return true;
}

void CategorySession::reloadCategory()
{
    // Whoever was typing keeps their place: the same field and the caret where it was, as
    // far as the other version's text reaches. The key that set off the reload lands there.
    QWidget *window = m_messages.dialogParent();
    QPointer<QWidget> focused = window ? window->focusWidget() : QApplication::focusWidget();
    int caret = -1;
    if (auto *rich = qobject_cast<RichEdit *>(focused.data()))
        caret = rich->textCursor().position();
    else if (auto *line = qobject_cast<QLineEdit *>(focused.data()))
        caret = line->cursorPosition();
    const int tab = m_pages.currentTab();
    loadCategory();
    if (tab >= 0 && tab < m_pages.tabCount())
        m_pages.showTab(tab);
    if (!focused || caret < 0 || !focused->isVisibleTo(window ? window : focused->window()))
        return;
    focused->setFocus();
    if (auto *rich = qobject_cast<RichEdit *>(focused.data())) {
        QTextCursor c(rich->document());
        c.setPosition(std::min(caret, rich->textLength()));
        rich->setTextCursor(c);
    } else if (auto *line = qobject_cast<QLineEdit *>(focused.data())) {
        line->setCursorPosition(caret);
    }
}
