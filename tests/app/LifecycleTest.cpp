/*
 * Exercises the main window's startup and shutdown paths through WindowTestPeer. Each test
 * installs ScriptedDialogs first, so message boxes are recorded in it rather than shown. The tests
 * cover how command-line parameters pick the category file and whether the remembered last page
 * survives, emergency exit without saving, the title-bar text, and how the application object
 * reports an exception that escapes an event handler. Settings, session and search state are
 * reached through the window's part<...>() accessors.
 */
#include "app/Application.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "navigation/CategorySearch.h"
#include "storage/CategorySession.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {
// Creates an empty file under dir and returns its full path, so tests get a file that exists on
// disk; QFile closes it when f leaves scope.
QString touch(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}
} // namespace

TEST(Lifecycle, LoadParametersSkipsSwitchesAndLastExistingFileWins)
{
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    QTemporaryDir dir;
    const QString a = touch(dir, QStringLiteral("a.qlw"));
    const QString b = touch(dir, QStringLiteral("b.qlw"));
    const QString missing = dir.filePath(QStringLiteral("missing.qlw"));

    // The parameters mix switches (-m, -r), a missing path and an empty string. The expectations
    // below are that the switches are skipped, the missing file is reported once, and b, the last
    // existing file, is loaded.
    MainWindow form({QStringLiteral("-m"), a, missing, QString(), QStringLiteral("-r"), b});
    form.part<UserSettings>().update([&](TUser &u) { u.userLastSelectedFileAndPath = a; });
    form.part<UserSettings>().update([&](TUser &u) { u.userLastPage = 7; });
    WindowTestPeer(form).loadParameters();

    EXPECT_EQ(form.part<CategorySession>().categoryFileAndPath(), b);
    EXPECT_EQ(form.part<UserSettings>().values().userLastPage, 1) << "b differs from the last selected file";
    EXPECT_TRUE(form.part<UserSettings>().isChanged());
    ASSERT_EQ(dialogs->texts(), QStringList{Messages::fileNotFoundText(missing)});
    EXPECT_TRUE(dialogs->texts().first().startsWith(QStringLiteral("Load Error! File not found:\r\n")));
    EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("b.qlw - Quillory Editor 2.6 Editor English (64bit)")));
}

TEST(Lifecycle, LoadParametersKeepsLastPageForTheSameFile)
{
    ScriptedDialogs::install();
    QTemporaryDir dir;
    const QString a = touch(dir, QStringLiteral("a.qlw"));
    MainWindow form({a});
    form.part<UserSettings>().update([&](TUser &u) { u.userLastSelectedFileAndPath = a; });
    form.part<UserSettings>().update([&](TUser &u) { u.userLastPage = 7; });
    WindowTestPeer(form).loadParameters();
    EXPECT_EQ(form.part<UserSettings>().values().userLastPage, 7);
    EXPECT_EQ(form.part<CategorySession>().categoryFileAndPath(), a);
}

TEST(Lifecycle, RelativeFileParameterNamesTheFileInTheStartFolder)
{
    ScriptedDialogs::install();
    QTemporaryDir dir;
    const QString a = touch(dir, QStringLiteral("a.qlw"));
    const QString start = QDir::currentPath();
    // The window is built while dir is the current folder, and the folder changes before loading.
    // A match below therefore shows the relative name was tied to the folder at construction time.
    QDir::setCurrent(dir.path());
    MainWindow form({QStringLiteral("a.qlw")});
    QDir::setCurrent(QDir::rootPath()); // opening a category changes the current folder
    WindowTestPeer(form).loadParameters();
    // The previous folder is restored before asserting, so a failure cannot leave later tests
    // running inside the temporary folder.
    QDir::setCurrent(start);
    // Canonical paths are compared so that different spellings of the same temporary file still
    // count as equal.
    EXPECT_EQ(QFileInfo(form.part<CategorySession>().categoryFileAndPath()).canonicalFilePath(), QFileInfo(a).canonicalFilePath());
}

TEST(Lifecycle, EmergencyExitWritesNothingAndShowsItsMessageOnce)
{
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    MainWindow form;
    form.part<UserSettings>().markChanged();
    form.part<CategorySession>().setModified(true);
    WindowTestPeer(form).emergencyExitWithoutSaving(true);
    // The second call checks that repeated emergency exits show no second message; exactly one
    // dialog is expected below.
    WindowTestPeer(form).emergencyExitWithoutSaving(true);
    EXPECT_TRUE(WindowTestPeer(form).isExiting());
    // Both change flags end up cleared, so nothing is left marked for writing on the way out.
    EXPECT_FALSE(form.part<UserSettings>().isChanged());
    EXPECT_FALSE(form.part<CategorySession>().isModified());
    EXPECT_EQ(form.part<CategorySearch>().state(), SearchState::Idle);
    EXPECT_TRUE(form.hasQuit());
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].text,
              QStringLiteral("A file error has occurred! Quillory will exit to prevent data loss.\r\n"
                             "Please report this bug to the Quillory team at:\r\nsupport@quillory.org    Thank you!"));
    // The reported flag is set along with the message; the silent variant below expects it to stay
    // unset.
    EXPECT_TRUE(form.part<CategorySession>().isSaveErrorReported());
}

TEST(Lifecycle, EmergencyExitWithoutMessageStaysSilent)
{
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    MainWindow form;
    WindowTestPeer(form).emergencyExitWithoutSaving(false);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_FALSE(form.part<CategorySession>().isSaveErrorReported());
}

TEST(Lifecycle, TitleCarriesVersionOnlyForSingleInstance)
{
    ScriptedDialogs::install();
    MainWindow form;
    // With default settings the title holds the file name plus the version suffix. Turning off
    // single-instance mode drops the suffix, and the modified flag adds a leading asterisk.
    WindowTestPeer(form).updateTitleBar();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("New Quillory Category.qlw - Quillory Editor 2.6 Editor English (64bit)"));
    form.part<UserSettings>().update([&](TUser &u) { u.userStartOneInstance = false; });
    form.part<CategorySession>().setModified(true);
    WindowTestPeer(form).updateTitleBar();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("*New Quillory Category.qlw - Quillory Editor"));
}

TEST(Lifecycle, EscapedExceptionIsShownAndTheProgramGoesOn)
{
    // The widget tests run under the program's own application object.
    ASSERT_NE(dynamic_cast<QuilloryApplication *>(QCoreApplication::instance()), nullptr);
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    // Throws from event() for QEvent::User, so the exception escapes a dispatched event. The
    // application object is expected to catch it and show one message with the text and exception
    // type.
    struct Thrower : QObject {
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::User)
                throw std::runtime_error("disk on fire");
            return QObject::event(e);
        }
    } thrower;
    QEvent ev(QEvent::User);
    // sendEvent delivers synchronously through the application's notify, so reaching the
    // expectation shows the throw did not propagate out of this call.
    QCoreApplication::sendEvent(&thrower, &ev);
    EXPECT_EQ(dialogs->texts(),
              QStringList{QStringLiteral("An unknown error occured:\r\ndisk on fire (std::runtime_error)")});
}
