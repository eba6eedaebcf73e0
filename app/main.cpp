#include "app/Application.h"
#include "app/Identity.h"
#include "app/QLEditorMainSRC.h"

int main(int argc, char **argv)
{
    QuilloryApplication app(argc, argv);
    QApplication::setApplicationName(Identity::applicationTitle());
    QApplication::setDesktopFileName(QStringLiteral("quillory"));
    QApplication::setQuitOnLastWindowClosed(false);

    TForm1 form(QApplication::arguments().mid(1));
    form.FormCreate();
    if (form.hasQuit())
        return 0;
    return QApplication::exec();
}
