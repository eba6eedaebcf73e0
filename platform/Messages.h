#pragma once
// The message boxes of the program as its subsystems see them. The main window implements it:
// every box is parented to the window and, while it is open, the window gives up staying on
// top so that the box is not hidden behind it. Every box goes through Dialogs underneath, so
// tests script the answers.
#include <QString>

class QWidget;

class Messages
{
public:
    virtual ~Messages() = default;

    virtual void showErrorMessage(const QString &text) = 0;
    virtual void showInfoMessage(const QString &text) = 0;
    // True only for Yes.
    virtual bool askYesNo(const QString &text) = 0;
    // A warning with OK and Ignore; true only for Ignore.
    virtual bool askOkIgnore(const QString &text) = 0;
    // An error box that leaves the window's stay-on-top state alone (the save's last words).
    virtual void showPlainErrorMessage(const QString &text) = 0;
    // While a dialog of our own is open the window does not stay on top of it.
    virtual void suspendStayOnTop() = 0;
    virtual void resumeStayOnTop() = 0;
    // The parent for file dialogs and windows a subsystem opens itself.
    virtual QWidget *dialogParent() = 0;

    // Shows "Exception in <operation>: ..." with the bug-report suffix.
    void showException(const QString &operation, const QString &separator = QStringLiteral(": "));
    // "Exception in " + operation + separator + the bug-report suffix.
    static QString exceptionText(const QString &operation, const QString &separator = QStringLiteral(": "));
    static QString fileNotFoundText(const QString &path);
};
