// Second starts of the program, the global hotkey and category files dropped on the window.
#include "app/DroppedFiles.h"
#include "app/HandOffRecord.h"
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "navigation/CategoryFolder.h"
#include "platform/GlobalHotkey.h"
#include "platform/SingleInstance.h"
#include "platform/WindowActivation.h"
#include "settings/SettingsMenus.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QToolButton>

#include <cstdio>

namespace {

// A hand-off opens at most this many categories (the last ones): each is a full switch, and the
// history keeps no more than this anyway.
constexpr int maximumHandedOverFiles = 30;

const QString toggleParameter = QStringLiteral("--toggle");

} // namespace

InstanceListener &MainWindow::instanceListener()
{
    if (!m_instanceListener) {
        m_instanceListener = std::make_unique<InstanceListener>();
        m_instanceListener->setHandler([this](const QStringList &parameters) { handOffReceived(parameters); });
        m_instanceListener->setRefusalHandler([this](handoff::RecordStatus why) { handOffRefused(why); });
        // Not while a dialog waits for the user or a category is loaded or saved: the files
        // open once that is over (the second start waits).
        m_instanceListener->setReadyCheck([this] {
            return !QApplication::activeModalWidget() && !m_starting && !m_session->isLoading() && !m_session->isSaving();
        });
    }
    return *m_instanceListener;
}

GlobalHotkey &MainWindow::globalHotkey()
{
    if (!m_globalHotkey) {
        m_globalHotkey = std::make_unique<GlobalHotkey>();
        connect(m_globalHotkey.get(), &GlobalHotkey::pressed, this, &MainWindow::hotkeyPressed);
    }
    return *m_globalHotkey;
}

void MainWindow::applySingleInstanceSetting()
{
    // A second start finds this window only while the option is set (its title then carries
    // the version text too).
    if (user().userStartOneInstance && !m_exiting)
        instanceListener().listen();
    else if (m_instanceListener)
        m_instanceListener->close();
}

void MainWindow::handOffReceived(const QStringList &parameters)
{
    if (m_exiting)
        return;
    if (parameters.contains(toggleParameter)) {
        hotkeyPressed();
        return;
    }
    WindowActivation::bringToFront(this);
    QStringList files;
    for (const QString &p : parameters) {
        // Empty parameters are skipped, not taken for the end of the list.
        if (!p.isEmpty() && !handoff::isIgnoredSwitch(p))
            files.append(p);
    }
    if (files.size() > maximumHandedOverFiles)
        files = files.mid(files.size() - maximumHandedOverFiles);
    bool problemShown = false; // one message per hand-off, however many paths are wrong
    for (const QString &path : std::as_const(files)) {
        if (m_exiting)
            break;
        const QString problem = navigation::categoryPathProblem(path);
        if (!problem.isEmpty()) {
            if (!problemShown)
                showErrorMessage(problem);
            problemShown = true;
            continue;
        }
        openCategoryFile(path);
    }
}

void MainWindow::handOffRefused(handoff::RecordStatus why)
{
    if (m_exiting)
        return;
    // A record of another program is named as such first; every refusal then gets the
    // hand-off's general message, so a foreign record shows both.
    if (why == handoff::RecordStatus::WrongIdentification)
        showException(QStringLiteral("WMCopyData: Invalid data structure passed in WM_COPYDATA"), QStringLiteral("!\r\n"));
    if (m_exiting)
        return;
    showException(QStringLiteral("WMCopyData"), QStringLiteral("!\r\n"));
}

void MainWindow::hotkeyPressed()
{
    if (m_exiting)
        return;
    if (!isVisible() || isMinimized() || !isActiveWindow()) {
        WindowActivation::bringToFront(this);
        return;
    }
    if (m_pages->renameMode() != RenameMode::None)
        m_pages->finishRename();
    else
        minimizeApplication();
}

void MainWindow::applyHotkeySetting() { registerHotkey(true); }

void MainWindow::registerHotkey(bool tellWhenTaken)
{
    const int code = user().userHotkey;
    const GlobalHotkey::Result result = globalHotkey().registerCode(code);
    QString hint;
    if (result == GlobalHotkey::Result::Taken) {
        hint = QStringLiteral("The hotkey %1 is used by another program.").arg(GlobalHotkey::keyName(code));
        if (tellWhenTaken)
            showErrorMessage(QStringLiteral("The hotkey %1 could not be registered: another program already uses it.\r\n"
                                            "Please choose another hotkey.")
                                 .arg(GlobalHotkey::keyName(code)));
    } else if (result == GlobalHotkey::Result::Unavailable) {
        hint = QStringLiteral("No global hotkey without an X11 display: bind \"quillory --toggle\" to a key "
                              "in your desktop's keyboard settings instead.");
    }
    // The hotkey submenu of the configuration menus tells why the key does nothing.
    m_settingsMenus->showHotkeyHint(hint);
}

void MainWindow::releaseHotkeyAndListener()
{
    if (m_globalHotkey)
        m_globalHotkey->release();
    if (m_instanceListener)
        m_instanceListener->close();
}

void MainWindow::filesDropped(const QStringList &paths, bool overHome)
{
    if (m_exiting)
        return;
    const QString chosen = chooseDroppedCategory(paths);
    if (chosen.isEmpty())
        return;
    if (!overHome) {
        openCategoryFile(chosen);
        return;
    }
    // A file that is not there (or cannot be a category) is ignored silently on the home button.
    if (!navigation::categoryPathProblem(chosen).isEmpty())
        return;
    m_settings->update([&](TUser &u) {
        u.userHomeFileAndPath = QDir::cleanPath(chosen);
        u.userHomeSelectedPage = 1;
    });
    m_homeButton->setToolTip(user().userHomeFileAndPath);
}
