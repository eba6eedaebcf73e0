#pragma once
// The application object. Exceptions that escape an event handler end here instead of
// ending the program: the user sees what happened and goes on working.
#include <QApplication>

class QuilloryApplication : public QApplication
{
public:
    QuilloryApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // "An unknown error occured:\r\n" + message + " (" + class name + ")"
    static QString unknownErrorText(const QString &message, const QString &className);
    static void ApplicationEventsOnException(const QString &message, const QString &className);
};
