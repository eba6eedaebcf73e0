// Message boxes of the main window. Every box goes through Dialogs, so tests can script them.
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "platform/Dialogs.h"

void TForm1::suspendStayOnTop()
{
    if (User.userWindowStayOnTop)
        stayOnTopOff();
}

void TForm1::resumeStayOnTop()
{
    if (User.userWindowStayOnTop)
        stayOnTopOn();
}

void TForm1::showErrorMessage(const QString &text)
{
    suspendStayOnTop();
    Dialogs::instance().message(Dialogs::Kind::Error, text, this);
    resumeStayOnTop();
}

void TForm1::showInfoMessage(const QString &text)
{
    suspendStayOnTop();
    Dialogs::instance().message(Dialogs::Kind::Information, text, this);
    resumeStayOnTop();
}

bool TForm1::askYesNo(const QString &text)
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

void TForm1::showPlainErrorMessage(const QString &text)
{
    Dialogs::instance().message(Dialogs::Kind::Error, text, this);
}

QString TForm1::exceptionText(const QString &operation, const QString &separator)
{
    return QStringLiteral("Exception in ") + operation + separator + Identity::bugReportSuffix();
}

void TForm1::showException(const QString &operation, const QString &separator)
{
    showErrorMessage(exceptionText(operation, separator));
}

QString TForm1::fileNotFoundText(const QString &path)
{
    return QStringLiteral("Load Error! File not found:\r\n%1\r\nYou can try to reload the file or get a backup. "
                          "If you are working in a network or from a USB stick, check the connection.")
        .arg(path);
}

void TForm1::stayOnTopOn()
{
    if (windowFlags() & Qt::WindowStaysOnTopHint)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (shown)
        show();
}

void TForm1::stayOnTopOff()
{
    if (!(windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (shown)
        show();
}
