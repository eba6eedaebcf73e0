#include "app/Application.h"
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "platform/UnixSignals.h"

int main(int argc, char **argv)
{
    QuilloryApplication app(argc, argv);
    QApplication::setApplicationName(Identity::applicationTitle());
    QApplication::setDesktopFileName(QStringLiteral("quillory"));
    QApplication::setQuitOnLastWindowClosed(false);

    MainWindow form(QApplication::arguments().mid(1));
    // A logout or shutdown (SIGTERM, SIGHUP) and Ctrl+C end the program like its Exit command.
    UnixSignals unixSignals;
    QObject::connect(&unixSignals, &UnixSignals::terminationRequested, &form, [&form](int) { form.ExitQuillory(); });
    form.FormCreate();
    if (form.hasQuit())
        return 0;
    return QApplication::exec();
}
