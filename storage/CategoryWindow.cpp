// The open category in the main window: loading a category file into the pages, saving the
// pages back safely, and the write protection and change detection between instances.
//
// Pages are built lazily: after a load only the page on screen gets its widgets; every other
// page stays in its model (pendingPages) until it is shown or an operation addresses one of
// its elements. A page that was never built is written back from its model unchanged.
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "editing/rtf/RtfCodec.h"
#include "layout/Coordinates.h"
#include "layout/FullPageView.h"
#include "layout/PageDesigns.h"
#include "platform/BusyWait.h"
#include "platform/Dialogs.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/Shell.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "recovery/Autosave.h"
#include "storage/CategoryFormat.h"
#include "storage/CategoryFiles.h"
#include "storage/CategoryPrefetch.h"
#include "storage/SafeSave.h"
#include "storage/StorageMessages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTextCursor>
#include <stdexcept>

using namespace storage;

namespace {

TColorValue colorOf(const QColor &c)
{
    return colorValueFromQColor(c);
}

} // namespace

// ------------------------------------------------------------------ paths

QString MainWindow::getEDITORCategoryFileAndPath()
{
    const QString path = Storage.getEDITORCategoryFileAndPath();
    if (Storage.settingsChanged) {
        m_settings->markChanged();
        Storage.settingsChanged = false;
    }
    return path;
}

void MainWindow::setEDITORCategoryFileAndPath(const QString &path)
{
    Storage.setEDITORCategoryFileAndPath(path);
    if (Storage.settingsChanged) {
        m_settings->markChanged();
        Storage.settingsChanged = false;
    }
}

QString MainWindow::currentCategoryPath() const
{
    if (Storage.categoryFolder.isEmpty() || Storage.categoryFileName.isEmpty())
        return QString();
    return QDir::cleanPath(Storage.categoryFolder + Storage.categoryFileName);
}

// ------------------------------------------------------------------ lazy pages

bool MainWindow::isPagePending(int N) const
{
    return N >= 1 && N <= kMaxPages && pendingPages[size_t(N - 1)].has_value();
}

void MainWindow::ensurePageBuilt(int N)
{
    if (!isPagePending(N))
        return;
    // Take the model out first: building looks up the page's elements again.
    const CategoryPage page = std::move(*pendingPages[size_t(N - 1)]);
    pendingPages[size_t(N - 1)].reset();
    buildPageFromModel(N, page);
}

void MainWindow::buildPageFromModel(int N, const CategoryPage &page)
{
    while (m_highestCreatedPage < N)
        createPage(m_highestCreatedPage + 1);
    const bool wasApplying = isApplyingFonts;
    isApplyingFonts = true; // filling the page is not an edit
    // Lines first: laying out the design may move a description into the title line.
    SingleLineEdit *title = getTitleLine(N);
    if (title) {
        if (page.titleVisible) {
            title->setText(page.titleText);
            title->setFontColor(qColorFromColorValue(page.titleTextColor));
            title->setBackgroundColor(qColorFromColorValue(page.titleBackgroundColor));
            title->show();
        } else {
            title->hide();
        }
    }
    const int fields = int(std::min(page.fields.size(), size_t(kMaxFields)));
    for (int k = 1; k <= fields; ++k) {
        const CategoryField &f = page.fields[size_t(k - 1)];
        getTextField(N, k); // a FREEFORM layout places only fields that exist
        if (SingleLineEdit *d = getDescriptionLine(N, k)) {
            // A hidden line keeps the text a FREEFORM page holds for it.
            d->setText(f.descriptionText);
            d->setFontColor(qColorFromColorValue(f.descriptionTextColor));
            d->setBackgroundColor(qColorFromColorValue(f.descriptionBackgroundColor));
            d->setVisible(f.descriptionVisible);
        }
    }
    // Then the fields get their final size before their text arrives, so the text is laid
    // out once, at that size.
    makePageDesign(N, page.design);
    for (int k = 1; k <= fields; ++k) {
        const CategoryField &f = page.fields[size_t(k - 1)];
        RichEdit *t = getTextField(N, k);
        if (!t) {
            showErrorMessage(messages::richEditMissing() + Identity::bugReportSuffix());
            continue;
        }
        QPalette pal = t->palette();
        pal.setColor(QPalette::Base, qColorFromColorValue(f.backgroundColor));
        t->setPalette(pal);
        if (!f.isEmpty)
            t->loadContent(f.content);
        else
            t->clearContent();
        t->clearUndoBuffer();
    }
    isApplyingFonts = wasApplying;
}

CategoryPage MainWindow::pageModelFromWindow(int tab)
{
    const int N = tabToPage[tab] + 1;
    if (isPagePending(N)) {
        CategoryPage page = *pendingPages[size_t(N - 1)];
        page.caption = AdvTabSet->caption(tab);
        return page;
    }
    CategoryPage page;
    page.caption = AdvTabSet->caption(tab);
    if (SingleLineEdit *title = getTitleLine(N)) {
        page.titleVisible = !title->isHidden();
        page.titleText = title->text();
        page.titleTextColor = colorOf(title->fontColor());
        page.titleBackgroundColor = colorOf(title->backgroundColor());
    }
    page.design = quint8(getPageDesign(N));
    const int maximum = std::max(1, PageDesigns::getNumberOfFields(page.design));
    const bool freeform = page.design == PageDesigns::FREEFORM;
    for (int m = 1; m <= maximum; ++m) {
        RichEdit *t = findPageTextField(N, m);
        if (!t)
            break;
        if (t->isHidden())
            continue;
        CategoryField f;
        if (auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(t))) {
            f.descriptionVisible = !d->isHidden();
            f.descriptionText = d->text();
            f.descriptionTextColor = colorOf(d->fontColor());
            f.descriptionBackgroundColor = colorOf(d->backgroundColor());
        }
        f.backgroundColor = colorOf(t->palette().color(QPalette::Base));
        if (freeform) {
            f.rect = Coordinates::pixelToRelativeRect(t->geometry(), ntbNotebook->width(),
                                                             ntbNotebook->height(), true);
            f.hasPosition = true;
        }
        f.isEmpty = isTextFieldEmpty(t);
        if (!f.isEmpty)
            f.content = t->saveContent();
        page.fields.push_back(std::move(f));
    }
    return page;
}

Category MainWindow::categoryModelFromWindow()
{
    // A field shown full page is taken from its place on its page.
    const FullPageView::SuspendedForSave fieldsInPlace(*this);
    Category category;
    category.information = categoryInformation;
    for (int t = 0; t < pageCount; ++t)
        category.pages.push_back(pageModelFromWindow(t));
    return category;
}

// ------------------------------------------------------------------ loading

void MainWindow::showCategoryModel(Category category)
{
    categoryInformation = category.information;
    const int pages = std::clamp(int(category.pages.size()), 1, kMaxPages);
    for (int t = 0; t < kMaxPages; ++t)
        tabToPage[t] = t;
    while (m_highestCreatedPage < pages)
        createPage(m_highestCreatedPage + 1);
    setPageCount(pages);
    for (int t = 0; t < pages; ++t) {
        CategoryPage &page = category.pages[size_t(t)];
        AdvTabSet->setCaption(t, page.caption);
        fillLayoutRecord(PageLayouts[size_t(t)], page);
        pendingPages[size_t(t)] = std::move(page);
    }
    // Pages beyond the category keep no model.
    for (int t = pages; t < kMaxPages; ++t)
        pendingPages[size_t(t)].reset();
}

void MainWindow::LoadCategory()
{
    if (isSavingCategory) {
        showErrorMessage(messages::loadWhileSaving() + Identity::bugReportSuffix());
        emergencyExitWithoutSaving(true);
        return;
    }
    isLoadingCategory = true;
    const QString path = getEDITORCategoryFileAndPath();
    const QString displayName = Storage.getEDITORCategoryFileName();
    for (auto &p : pendingPages)
        p.reset();
    ClearWholeCategory();

    // At start the file may have been read already, while the window was being built.
    std::optional<CategoryLoadResult> readAhead = prefetch::take(path);
    CategoryLoadResult r = readAhead ? std::move(*readAhead)
                                     : loadCategoryFile(path, isFirstRun ? 1 : 1000, BusyWait::waitKeepingPainting);
    readAhead.reset();
    TInternalLoadSaveState state = r.state;
    switch (state) {
    case RESULT_ERRORLOCKED: {
        // Why, when it is known: not a regular file, too large, no memory, the system's error.
        const QString reason = readFailureText(r.failure);
        showErrorMessage(messages::loadLocked(path)
                         + (reason.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + reason));
        emergencyExitWithoutSaving(false);
        return;
    }
    case RESULT_ERRORNOTEXISTS: {
        showErrorMessage(messages::loadNotFound(path));
        const QString chosen = Dialogs::instance().openFileName(
            this, QStringLiteral("Please select Quillory File"), QFileInfo(path).absolutePath(),
            QStringLiteral("Quillory files (*.qlw)"));
        // No file chosen: another category is shown instead of ending the program.
        if (chosen.isEmpty()) {
            openFallbackCategory(path);
            return;
        }
        if (!QFileInfo(chosen).isFile()) {
            showErrorMessage(messages::loadNotFound(chosen));
            openFallbackCategory(path);
            return;
        }
        rememberSelectedPage();
        setEDITORCategoryFileAndPath(chosen);
        m_settings->markChanged();
        updateTitleBar();
        LoadCategory();
        addActualCategoryToHistory();
        return;
    }
    case RESULT_ERROREMPTY:
        recreateEmptyCategory(path);
        break;
    case RESULT_LOADSAVEOKAY:
        categoryStamp = r.stamp;
        if (r.category.loadedEmpty) {
            resetPages();
            categoryInformation.clear();
        } else {
            showCategoryModel(std::move(r.category));
        }
        break;
    case RESULT_ERRORINDEX:
    case RESULT_ERRORPARSE:
        break;
    }
    if (state == RESULT_ERRORINDEX || state == RESULT_ERRORPARSE) {
        if (!repairDamagedFile(path, displayName, QStringLiteral("Category"), state,
                               QStringLiteral("File \"%s\" contains a category in which some of your notes "
                                              "could have been saved!\r\n\r\nThis error has been found:\r\n%s")))
            return;
        recreateEmptyCategory(path);
    }
    showLoadedCategory();
    categoryChanged = false;
    updateTitleBar();
    isLoadingCategory = false;
    // What saves that were cut short left beside the category becomes visible copies.
    const QString real = resolveRealPath(path);
    const QString folder = QFileInfo(real.isEmpty() ? path : real).absolutePath();
    const QStringList recovered = recoverSaveLeftovers(folder);
    if (!recovered.isEmpty()) {
        QStringList names;
        for (const QString &copy : recovered)
            names.append(QFileInfo(copy).fileName());
        showInfoMessage(messages::leftoversRecovered(QDir::toNativeSeparators(folder), names));
    }
    recoveryAfterLoad();
}

void MainWindow::showLoadedCategory()
{
    edtSearchBox->setFocus();
    int tab = 0;
    if (isStarting && user().userLastPage >= 1 && user().userLastPage <= pageCount)
        tab = user().userLastPage - 1;
    // Select without a detour: setting the index shows (and builds) only that page.
    if (AdvTabSet->tabIndex() == tab)
        advTabSetClick();
    else
        AdvTabSet->setTabIndex(tab);
    const int page = tabToPage[AdvTabSet->tabIndex()] + 1;
    ensurePageBuilt(page);
    for (int m = 1; m <= kMaxFields; ++m) {
        RichEdit *t = findPageTextField(page, m);
        if (!t)
            break;
        t->clearUndoBuffer();
    }
    if (RichEdit *first = findPageTextField(page, 1))
        first->setFocus();
    FormResizeOnlyFonts();
    updateTitleBar();
    addToBrowserFilesList({currentCategoryPath(), quint8(page)});
    refreshBrowserHistoryComboBox();
    // At start the look waits until the window has been drawn (run after the first paint).
    if (!isStarting)
        scanConflictCopies();
}

void MainWindow::recreateEmptyCategory(const QString &path)
{
    ClearWholeCategory();
    resetPages();
    forceFolder(QFileInfo(path).absolutePath());
    writeEmptyCategoryFile(path);
    m_settings->update([&](TUser &u) { u.userLastPage = 1; });
    categoryStamp = getFileTimestamp(path);
    clearCategoryChanged();
}

bool MainWindow::repairDamagedFile(const QString &path, const QString &displayName, const QString &kind,
                               TInternalLoadSaveState state, const QString &format)
{
    showErrorMessage(messages::loadDamaged(path));
    // The format holds two "%s": the file's name, then the error found.
    QString text = format;
    for (const QString &value : {displayName, repairErrorText(state)}) {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, value);
    }
    showInfoMessage(text);
    if (askYesNo(messages::repairQuestion(displayName))) {
        const QString moved = moveDamagedFileAside(path, Storage.getTempPath(), kind);
        if (moved.isEmpty()) {
            emergencyExitWithoutSaving(false);
            return false;
        }
        showInfoMessage(messages::repairRenamed(QFileInfo(moved).fileName(), QFileInfo(moved).absolutePath()));
        return true;
    }
    if (askYesNo(messages::repairOpenFolderQuestion()))
        showFileInExplorer(path);
    emergencyExitWithoutSaving(false);
    return false;
}

void MainWindow::showFileInExplorer(const QString &path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Shell::showFileInFileManager(path);
    QApplication::restoreOverrideCursor();
}

// ------------------------------------------------------------------ saving

void MainWindow::SaveCategory()
{
    recoveryBeforeSave();
    if (!categoryChanged)
        return;
    if (isSavingCategory) {
        showErrorMessage(messages::saveWhileSaving() + Identity::bugReportSuffix());
        emergencyExitWithoutSaving(true);
        return;
    }
    isSavingCategory = true;
    const QString path = getEDITORCategoryFileAndPath();
    if (path == QLatin1String("ERROR")) {
        showErrorMessage(messages::savePathError() + Identity::bugReportSuffix());
        emergencyExitWithoutSaving(true);
        return;
    }
    QByteArray content;
    try {
        content = serializeCategory(categoryModelFromWindow());
    } catch (const std::exception &) {
        showErrorMessage(messages::saveInternalError() + Identity::bugReportSuffix());
        emergencyExitWithoutSaving(true);
        return;
    }
    // The save itself removes the write mark, once it knows that the file is still the one
    // this window loaded or last saved.
    const SaveOutcome outcome = saveFileSafely(path, content, Storage.getTempPath(), Storage.automaticTempFolder(),
                                               saveFileSystem ? *saveFileSystem : realFileSystem(), categoryStamp);
    switch (outcome.status) {
    case SaveOutcome::Saved:
        categoryStamp = outcome.stamp;
        clearCategoryChanged();
        saveErrorReported = false;
        isSavingCategory = false;
        recoveryAfterSave();
        for (const SaveMessage &m : outcome.messages)
            if (!autosave().holdMessage(m.text))
                showErrorMessage(m.text);
        return;
    case SaveOutcome::Conflict:
        // Our changes are in the conflict copy; the window shows the other version from now on.
        isSavingCategory = false;
        clearCategoryChanged();
        saveErrorReported = false;
        recoveryAfterSave();
        showErrorMessage(messages::saveConflict(path, outcome.conflictCopy));
        if (!isExiting)
            reloadCategory();
        return;
    case SaveOutcome::NotSaved: {
        isSavingCategory = false;
        // The file was never replaced: hold it again for the changes still on screen.
        if (isFileReachable(path))
            setWriteProtection(path);
        if (!saveErrorReported) {
            if (askYesNo(outcome.retryQuestion))
                SaveCategory();
            saveErrorReported = true;
        }
        return;
    }
    case SaveOutcome::Fatal:
        for (const SaveMessage &m : outcome.messages) {
            switch (m.kind) {
            case SaveMessage::PlainError: showPlainErrorMessage(m.text); break;
            case SaveMessage::Error: showErrorMessage(m.text); break;
            case SaveMessage::Info: showInfoMessage(m.text); break;
            }
        }
        // Without a temporary file holding the new text, the changes exist only in the window.
        if (outcome.tempFile.isEmpty())
            rescueUnsavedChanges();
        emergencyExitWithoutSaving(true);
        return;
    }
}

void MainWindow::rescueUnsavedChanges()
{
    // The program ends while the last save failed: keep the text in a copy instead of losing it,
    // and release the category for other instances.
    const QString path = currentCategoryPath();
    QByteArray content;
    try {
        content = serializeCategory(categoryModelFromWindow());
    } catch (const std::exception &) {
        showException(QStringLiteral("rescueUnsavedChanges"));
        return;
    }
    const QString copy = writeCopyBeside(path, content, u"unsaved", Storage.getTempPath());
    if (copy.isEmpty())
        showErrorMessage(messages::unsavedChangesLost(path));
    else
        showInfoMessage(messages::unsavedChangesKept(copy));
    UNlockActualCategory();
}

// ------------------------------------------------------------------ write protection

bool MainWindow::isCategoryTimestampChanged()
{
    try {
        // A file that cannot be looked at (gone, or its drive or share away) has not been
        // changed by anybody: that is isCategoryReachable's question.
        const FileStamp now = getFileTimestamp(currentCategoryPath());
        return now.exists && now != categoryStamp;
    } catch (const std::exception &) {
        showException(QStringLiteral("AktuelleKategorieZeitstempelGeändert"));
        return true;
    }
}

bool MainWindow::isWriteProtectedByOtherInstance()
{
    try {
        return isWriteProtected(currentCategoryPath()) && !categoryChanged;
    } catch (const std::exception &) {
        showException(QStringLiteral("AktuelleKategorieSchreibgeschütztUndNichtSelberGeändert"));
        return true;
    }
}

bool MainWindow::UNlockActualCategory()
{
    try {
        const QString path = currentCategoryPath();
        return !QFileInfo::exists(path) || clearWriteProtection(path);
    } catch (const std::exception &) {
        showException(QStringLiteral("UNlockActualCategory"));
        return false;
    }
}

bool MainWindow::isCategoryReachable()
{
    // A category whose file was never written (a new one) has nothing to reach yet.
    return !categoryStamp.exists || isFileReachable(currentCategoryPath());
}

bool MainWindow::reloadAfterOutsideChange()
{
    const QString path = currentCategoryPath();
    if (categoryChanged && !path.isEmpty()) {
        // Keep what this window holds before the other program's version replaces it; the
        // window is only reloaded once the changes are in a file.
        const QString copy = writeConflictCopy(path, serializeCategory(categoryModelFromWindow()), Storage.getTempPath());
        if (copy.isEmpty()) {
            showErrorMessage(messages::conflictCopyNotWritten(path));
            return false;
        }
        showErrorMessage(messages::lockTimestampConflict() + QStringLiteral("\r\n") + messages::conflictCopySaved(copy));
    }
    categoryChanged = false;
    reloadCategory();
    QApplication::beep();
    return true;
}

bool MainWindow::lockActualCategory()
{
    try {
        // A category out of reach keeps what the window shows; the edit waits until it is back.
        if (!isCategoryReachable()) {
            showErrorMessage(messages::categoryUnreachable(currentCategoryPath()));
            return false;
        }
        if (isCategoryTimestampChanged() && !reloadAfterOutsideChange())
            return false;
        if (isWriteProtectedByOtherInstance()) {
            reloadCategory();
            suspendStayOnTop();
            const bool ignore = Dialogs::instance().askOkIgnore(messages::writeProtected(), this);
            resumeStayOnTop();
            if (ignore)
                clearWriteProtection(currentCategoryPath());
            return false;
        }
        const QString path = currentCategoryPath();
        // Where the mark cannot be set, the save's stamp check still keeps others' notes apart.
        if (QFileInfo::exists(path) && !setWriteProtection(path) && m_writeMarkReportedFor != path) {
            m_writeMarkReportedFor = path;
            showErrorMessage(messages::writeMarkNotSet(path));
        }
        setCategoryChanged();
        noteCategoryEdit(nullptr);
        return true;
    } catch (const std::exception &) {
        showException(QStringLiteral("lockActualCategory"));
        return false;
    }
}

void MainWindow::reloadCategory()
{
    // Whoever was typing keeps their place: the same field and the caret where it was, as
    // far as the other version's text reaches. The key that set off the reload lands there.
    QPointer<QWidget> focused = focusWidget();
    int caret = -1;
    if (auto *rich = qobject_cast<RichEdit *>(focused.data()))
        caret = rich->textCursor().position();
    else if (auto *line = qobject_cast<QLineEdit *>(focused.data()))
        caret = line->cursorPosition();
    try {
        const int tab = AdvTabSet->tabIndex();
        LoadCategory();
        if (tab >= 0 && tab < AdvTabSet->itemCount()) {
            AdvTabSet->setTabIndex(tab);
            advTabSetClick();
        }
    } catch (...) {
        // A failed reload leaves the window as the load left it.
    }
    if (!focused || caret < 0 || !focused->isVisibleTo(this))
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
