// Message boxes of the main window. Every box goes through Dialogs, so tests can script them.
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "platform/Dialogs.h"
#include "settings/UserSettings.h"

// Acts only when the user's stay-on-top setting is on; otherwise the window's flags are left as
// they are.
void MainWindow::suspendStayOnTop()
{
    if (user().userWindowStayOnTop)
        stayOnTopOff();
}

void MainWindow::resumeStayOnTop()
{
    if (user().userWindowStayOnTop)
        stayOnTopOn();
}

void MainWindow::showErrorMessage(const QString &text)
{
    // The stay-on-top flag is dropped while the modal box is up and put back once it closes; both
    // ask methods below use the same bracket.
    suspendStayOnTop();
    Dialogs::instance().message(Dialogs::Kind::Error, text, this);
    resumeStayOnTop();
}

void MainWindow::showInfoMessage(const QString &text)
{
    suspendStayOnTop();
    Dialogs::instance().message(Dialogs::Kind::Information, text, this);
    resumeStayOnTop();
}

bool MainWindow::askYesNo(const QString &text)
{
    suspendStayOnTop();
    const bool yes = Dialogs::instance().askYesNo(text, this);
    resumeStayOnTop();
    return yes;
}

bool MainWindow::askOkIgnore(const QString &text)
{
    suspendStayOnTop();
    const bool ignore = Dialogs::instance().askOkIgnore(text, this);
    resumeStayOnTop();
    return ignore;
}

void MainWindow::showPlainErrorMessage(const QString &text)
{
    // Unlike showErrorMessage, this leaves the stay-on-top state as it is.
    Dialogs::instance().message(Dialogs::Kind::Error, text, this);
}

const TUser &MainWindow::user() const
{
    // m_settings must be set before any message or stay-on-top call, since each one reads the
    // user's values through here.
    return m_settings->values();
}
