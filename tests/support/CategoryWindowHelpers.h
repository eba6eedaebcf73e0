#pragma once
// The main window as window tests use it: opened on a category as after start-up, and typed
// into the way a user types.
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "platform/RichEdit.h"

#include <QTextCursor>
#include <QTextDocument>
#include <memory>

namespace windowtest {

// A 1000 x 700 window showing the category at path, with the automatic temp folder.
inline std::unique_ptr<MainWindow> openCategoryWindow(const QString &path)
{
    auto form = std::make_unique<MainWindow>();
    form->part<CategorySession>().locations().setTempPath(QStringLiteral("AUTOMATIC"));
    form->resize(1000, 700);
    WindowTestPeer(*form).layoutWindow();
    form->part<CategorySession>().setCategoryFileAndPath(path);
    form->part<CategorySession>().loadCategory();
    return form;
}

// The window as the program starts it on the category at path: loaded from the start timer
// and shown (drawn once the test lets the event loop run).
inline std::unique_ptr<MainWindow> startCategoryWindow(const QString &path, const QString &settingsFolder)
{
    auto form = std::make_unique<MainWindow>();
    form->part<CategorySession>().locations().setTempPath(QStringLiteral("AUTOMATIC"));
    form->part<CategorySession>().locations().settingsFolder = settingsFolder;
    form->resize(1000, 700);
    form->part<CategorySession>().setCategoryFileAndPath(path);
    WindowTestPeer(*form).setStarting(true);
    WindowTestPeer(*form).startupTimerTimeout();
    return form;
}

// Appends text to a text field; like a keystroke, the edit asks for the category lock first.
// False (and nothing typed) when the lock is refused.
inline bool typeInto(MainWindow &form, int page, int field, const QString &text)
{
    RichEdit *t = form.part<PageStack>().getTextField(page, field);
    bool allow = true;
    Q_EMIT t->aboutToEdit(&allow);
    if (!allow)
        return false;
    QTextCursor c(t->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    return true;
}

} // namespace windowtest
