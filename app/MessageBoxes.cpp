// Message boxes of the main window. Every box goes through Dialogs, so tests can script them.
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "platform/Dialogs.h"

void MainWindow::suspendStayOnTop()
{
    if (User.userWindowStayOnTop)
        stayOnTopOff();
}

void MainWindow::resumeStayOnTop()
{
    if (User.userWindowStayOnTop)
        stayOnTopOn();
}

void MainWindow::showErrorMessage(const QString &text)
{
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
    bool yes = false;
    suspendStayOnTop();
    try {
        yes = Dialogs::instance().askYesNo(text, this);
    } catch (...) {
        yes = false;
    }
    resumeStayOnTop();
    return yes;
}

void MainWindow::showPlainErrorMessage(const QString &text)
{
    Dialogs::instance().message(Dialogs::Kind::Error, text, this);
}

QString MainWindow::exceptionText(const QString &operation, const QString &separator)
{
    return QStringLiteral("Exception in ") + operation + separator + Identity::bugReportSuffix();
}

void MainWindow::showException(const QString &operation, const QString &separator)
{
    showErrorMessage(exceptionText(operation, separator));
}

QString MainWindow::fileNotFoundText(const QString &path)
{
    return QStringLiteral("Load Error! File not found:\r\n%1\r\nYou can try to reload the file or get a backup. "
                          "If you are working in a network or from a USB stick, check the connection.")
        .arg(path);
}
