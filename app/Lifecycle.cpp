// Start-up, closing and the emergency exit of the main window, and its window size states.
#include "app/HandOffRecord.h"
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "layout/PageModes.h"
#include "layout/PageStack.h"
#include "layout/FullPageView.h"
#include "platform/RichEdit.h"
#include "navigation/HistoryBox.h"
#include "settings/SettingsStore.h"
#include "layout/WindowScaling.h"
#include "navigation/CategorySearch.h"
#include "navigation/NavigationCommands.h"
#include "storage/CategorySession.h"
#include "app/WindowPlacement.h"
#include "recovery/CategoryRecovery.h"
#include "settings/WindowOptions.h"
#include "platform/AfterFirstPaint.h"
#include "platform/DisplayCatchUp.h"
#include "platform/Screens.h"
#include "platform/SurfaceWarmUp.h"
#include "platform/TabSet.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <exception>
#include <new>

void MainWindow::startUp()
{
    m_starting = true;
    m_store->setStarting(true);
    m_pages->setStarting(true);
    m_session->locations().plainError = [this](const QString &text) { showPlainErrorMessage(text); };
    if (!m_store->readAtStart()) {
        markExiting();
        exitApplication();
        return;
    }
    if (m_exiting)
        return;
    m_historyBox->restoreHistoryFromSettings();

    placeWindowFromSettings();
    if (user().userWindowStayOnTop)
        stayOnTopOn();
    else
        stayOnTopOff();
    applyOnlyFontName();
    m_homeButton->setToolTip(user().userHomeFileAndPath);
    layoutWindow();
    if (m_store->isFirstRun()) {
        m_searchBox->setText(QStringLiteral("Search"));
        m_searchButton->setEnabled(true);
    }
    // The memory the window is drawn into is made ready on a helper thread while the category
    // is read and its first page built, at the size the window has now.
    m_surfaceWarmUp = std::make_unique<SurfaceWarmUp>(this);
    m_startupTimer->start();
}

namespace {

// The message when the first load ends in an exception.
QString firstLoadFailedText(const QString &path, const std::exception &error)
{
    const QString exiting = QStringLiteral(" Quillory will exit now; no file has been changed.");
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return QStringLiteral("Load Error! There is not enough memory to load the file %1.").arg(path) + exiting;
    return QStringLiteral("Load Error! Loading the file %1 failed: %2.").arg(path, QString::fromLocal8Bit(error.what()))
        + exiting + QStringLiteral("\r\n\r\n") + Identity::bugReportSuffix();
}

} // namespace

void MainWindow::startupTimerTimeout()
{
    m_startupTimer->stop();
    loadParameters();
    try {
        m_session->loadCategory();
    } catch (const std::exception &error) {
        // Nothing can be unsaved yet: what escapes the first load (memory running out on an
        // odd file, say) ends the program with a message, and nothing is written.
        try {
            showErrorMessage(firstLoadFailedText(m_session->currentCategoryPath(), error));
        } catch (const std::exception &) {
            // The exit below must happen even when memory is too short for the message.
        }
        emergencyExitWithoutSaving(false);
        return;
    }
    if (m_exiting)
        return; // the load ended the program (a missing or damaged file the user gave up)
    m_historyBox->addActualCategoryToHistory(m_pages->currentPage());
    // Second starts are taken from here on; they wait in the event loop until start-up is done.
    applySingleInstanceSetting();
    m_surfaceWarmUp.reset();
    show();
    // What the first picture of the window does not need waits until it has been drawn: the
    // look for conflict copies of the category (a thread reading its folder), whose bar
    // appears when it finds some, and the global hotkey's grab. The grab's round trips to the
    // display would each wait for the server to put the picture on screen first: it waits for
    // that without holding up the event loop.
    AfterFirstPaint::run(this, [this] {
        if (m_exiting)
            return;
        m_navigation->scanConflictCopies();
        DisplayCatchUp::run(this, [this] {
            if (!m_exiting)
                registerHotkey(false);
        });
    });
    updateTitleBar();
    m_windowOptions->setAllCaptions();
    enableDroppedFiles();
    m_starting = false;
    m_store->setStarting(false);
    m_pages->setStarting(false);
    // The window manager may have given the window another size than asked for.
    layoutWindow();
    m_pages->applyAllPageDesigns();
    m_recovery->offerAfterStart();
}

void MainWindow::loadParameters()
{
    for (const QString &param : std::as_const(m_parameters)) {
        // An empty parameter (a launcher's empty field code) names no file.
        if (param.isEmpty() || handoff::isIgnoredSwitch(param))
            continue;
        const QString &path = param;
        if (QFileInfo(path).isFile()) {
            if (path != user().userLastSelectedFileAndPath)
                m_settings->update([&](TUser &u) { u.userLastPage = 1; });
            m_session->setCategoryFileAndPath(path);
            m_settings->markChanged();
            updateTitleBar();
        } else {
            showErrorMessage(fileNotFoundText(param));
        }
    }
}

bool MainWindow::mayClose()
{
    // The close is refused first; only an exit that went through allows it.
    return exitApplication();
}

void MainWindow::closeDown()
{
    releaseHotkeyAndListener();
}

bool MainWindow::exitApplication()
{
    if (m_pages->renameMode() == RenameMode::CategoryName)
        m_pages->renameEditor()->setText(QFileInfo(m_session->categoryFileAndPath()).completeBaseName());
    else if (m_pages->renameMode() == RenameMode::PageName && m_pages->tabs()->tabIndex() >= 0)
        m_pages->renameEditor()->setText(m_pages->tabs()->caption(m_pages->tabs()->tabIndex()));
    if (m_pages->renameMode() != RenameMode::None)
        m_pages->finishRename();
    saveAllBeforeExit();
    try {
        // The journal takes the changes a save could not write: writing them out may run out of memory.
        m_recovery->finishBeforeExit();
    } catch (const std::bad_alloc &) {
        showException(QStringLiteral("ExitQuillory"));
        return false;
    }
    m_startupTimer->stop();
    QCoreApplication::processEvents();
    quitApplication();
    return true;
}

void MainWindow::quitApplication()
{
    m_quitRequested = true;
    m_closeAllowed = true;
    if (isVisible())
        close();
    QCoreApplication::exit(0);
}

void MainWindow::saveAllBeforeExit()
{
    if (m_exiting)
        return;
    m_historyBox->rememberSelectedPage(m_pages->tabs()->tabIndex());
    m_store->save();
    m_modes->leave();
    m_session->saveCategory();
    if (m_session->isModified() && !m_exiting)
        m_session->rescueUnsavedChanges();
}

void MainWindow::emergencyExitWithoutSaving(bool IsShowMessage)
{
    m_recovery->finishBeforeExit(); // nothing more is saved: the journal keeps what the window holds
    if (m_pages->renameMode() == RenameMode::CategoryName) // nothing is renamed any more
        m_pages->renameEditor()->setText(navigation::getCategoryNameOfFile(m_session->currentCategoryPath()));
    if (m_pages->renameMode() != RenameMode::None)
        m_pages->finishRename();
    m_modes->leave();
    m_search->stop();
    m_settings->markWritten();
    m_session->setModified(false);
    markExiting();
    if (!m_session->isSaveErrorReported() && IsShowMessage) {
        showErrorMessage(QStringLiteral("A file error has occurred! Quillory will exit to prevent data loss.\r\n"
                                        "Please report this bug to the Quillory team at:\r\n")
                         + Identity::supportAddress() + QStringLiteral("    Thank you!"));
        m_session->setSaveErrorReported(true);
    }
    exitApplication();
}

void MainWindow::placeWindowFromSettings()
{
    WindowPlacementInput in;
    in.left = user().userFormPositionLeft;
    in.top = user().userFormPositionTop;
    in.zoomHorizontal = user().userZoomWindowHorizontal;
    in.zoomVertical = user().userZoomWindowVertical;
    in.screen = Screens::primarySize();
    in.monitors = Screens::monitorRects();
    const WindowPlacement p = placeWindow(in);
    if (p.leftCorrected) {
        m_settings->update([&](TUser &u) { u.userFormPositionLeft = p.window.left(); });
    }
    if (p.topCorrected) {
        m_settings->update([&](TUser &u) { u.userFormPositionTop = p.window.top(); });
    }
    move(p.window.topLeft());
    resize(p.window.size());
}

void MainWindow::recordWindowGeometry()
{
    const QSize screen = Screens::primarySize();
    m_settings->update([&](TUser &u) {
        u.userFormPositionLeft = pos().x();
        u.userFormPositionTop = pos().y();
        u.userZoomWindowHorizontal = windowZoomFromPixels(width(), screen.width());
        u.userZoomWindowVertical = windowZoomFromPixels(height(), screen.height());
    });
}

void MainWindow::windowMaximized()
{
    if (!m_starting)
        recordWindowGeometry();
}

void MainWindow::windowMinimized()
{
    if (m_starting)
        return;
    if (m_pages->renameMode() != RenameMode::None)
        m_pages->finishRename();
    m_session->saveCategory();
}

void MainWindow::windowRestored()
{
    if (m_starting)
        return;
    // Another instance may have saved the category while the window was minimized.
    if (m_session->isCategoryTimestampChanged())
        m_session->reloadAfterOutsideChange();
    m_navigation->scanConflictCopies();
    recordWindowGeometry();
}

void MainWindow::enterSizeMove()
{
    if (m_pages->renameMode() != RenameMode::None) {
        m_pages->finishRename();
        QCoreApplication::processEvents();
    }
    m_pages->setSizing(true);
}

void MainWindow::exitSizeMove()
{
    if (m_starting)
        return;
    m_settings->markChanged();
    m_pages->setSizing(false);
    recordWindowGeometry();
    m_pages->applyAllPageDesigns();
}

void MainWindow::markExiting()
{
    m_exiting = true;
    m_session->setExiting(true);
    m_store->setExiting(true);
    m_fullPageView->setEnding();
}

// The window's share of the record (its place and size, the tab strip, the page on screen),
// taken just before the record is written.
void MainWindow::takeWindowState()
{
    m_settings->update([this](TUser &u) {
        if (!isMinimized() && !m_store->isFirstRun()) {
            recordWindowGeometry();
            u.userZoomPagesHeight = WindowScaling::tabStripHeightSetting(m_pages->tabs()->height());
        }
        u.userLastPage = quint8(std::clamp(m_pages->tabs()->tabIndex() + 1, 1, kMaxPages));
    });
}
