// The settings of the main window: reading them at start with every result of the reader,
// including the repair of a damaged file, writing them again after a failed write, and two
// windows (instances) on one settings file keeping each other's options.
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "navigation/HistoryBox.h"
#include "navigation/NavigationCommands.h"
#include "settings/SettingsStore.h"
#include "settings/WindowOptions.h"
#include "storage/CategorySession.h"
#include "settings/SettingsFile.h"
#include "storage/CategoryFiles.h"
#include "storage/SafeSave.h"
#include "storage/StorageMessages.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/CategoryWindowHelpers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace settingstest;

namespace {

void noWait(int) {}

// A home of its own for every test: the settings folder, the documents folder and the
// automatic temp folder all lie in a fresh folder.
class SettingsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dialogs = ScriptedDialogs::install();
        m_oldCwd = QDir::currentPath();
        for (const char *name : kVariables) {
            std::optional<QByteArray> value;
            if (qEnvironmentVariableIsSet(name))
                value = qgetenv(name);
            m_oldEnvironment.append(value);
        }
        qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home/.config"))));
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home/.local/state"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home/.local/share"))));
        settingsFolder = folder(dir.filePath(QStringLiteral("home/.config/Quillory Editor")));
        settingsPath = settingsFolder + QStringLiteral("UserEditor.xml");
    }
    void TearDown() override
    {
        // Choosing a category makes its folder the current one.
        QDir::setCurrent(m_oldCwd);
        for (size_t i = 0; i < std::size(kVariables); ++i) {
            if (m_oldEnvironment[qsizetype(i)])
                qputenv(kVariables[i], *m_oldEnvironment[qsizetype(i)]);
            else
                qunsetenv(kVariables[i]);
        }
    }

    // A main window as at start: nothing is known yet but the folder the settings were found in.
    std::unique_ptr<MainWindow> windowAtStart() const
    {
        auto form = std::make_unique<MainWindow>();
        form->part<CategorySession>().locations().settingsFolder = settingsFolder;
        return form;
    }

    // Files with the given name pattern in folder.
    static QStringList filesIn(const QString &folder, const QString &pattern)
    {
        return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    ScriptedDialogs *dialogs = nullptr;
    QString settingsFolder;
    QString settingsPath;

private:
    static constexpr const char *kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"};
    QString m_oldCwd;
    QList<std::optional<QByteArray>> m_oldEnvironment;
};

class LoadSettings : public SettingsWindowTest
{
};

class SaveSettings : public SettingsWindowTest
{
};

const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<QuilloryUser>\r\n";

QByteArray withoutLine(QByteArray bytes, const QByteArray &line)
{
    const qsizetype at = bytes.indexOf(QByteArray("\r\n" + line + "\r\n"));
    EXPECT_GE(at, 0) << line.constData();
    return bytes.remove(at, line.size() + 2);
}

} // namespace

TEST_F(LoadSettings, AReadableFileBecomesTheSettings)
{
    const QByteArray bytes = readAll(dataPath("UserEditor_full.xml"));
    writeAll(settingsPath, bytes);
    auto form = windowAtStart();
    form->part<SettingsStore>().load();
    EXPECT_FALSE(WindowTestPeer(*form).isExiting());
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
    EXPECT_EQ(form->part<UserSettings>().values().userHotkey, 27);
    EXPECT_EQ(form->part<UserSettings>().values().userFontMain, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(readAll(settingsPath), bytes);
}

TEST_F(LoadSettings, AFileThatCannotBeReadOrIsGoneEndsTheProgramWritingNothing)
{
    struct Case {
        const char *name;
        bool folderInItsPlace; // else: no file at all
        QString message;
    };
    const Case cases[] = {
        // A folder where the file should be: it exists but cannot be read, also not by root;
        // the message says why.
        {"unreadable", true,
         settingsLockedText(settingsPath) + QStringLiteral("\r\n\r\nIt is not a regular file but a folder; Quillory "
                                                           "reads notes only from regular files.")},
        {"vanished", false, settingsNotFoundText() + Identity::bugReportSuffix()},
    };
    for (const Case &c : cases) {
        QDir(settingsFolder).removeRecursively();
        folder(settingsFolder);
        if (c.folderInItsPlace)
            QDir().mkpath(settingsPath);
        dialogs->shown.clear();
        auto form = windowAtStart();
        form->part<SettingsStore>().load();
        EXPECT_TRUE(WindowTestPeer(*form).isExiting()) << c.name;
        EXPECT_EQ(dialogs->texts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(QFileInfo(settingsPath).isDir(), c.folderInItsPlace) << c.name;
        EXPECT_EQ(QDir(settingsFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
                  c.folderInItsPlace ? 1 : 0)
            << c.name << ": nothing written";
    }
}

TEST_F(LoadSettings, ADamagedFileIsMovedIntoTheTempFolderAndTheDefaultsAreWritten)
{
    const QByteArray full = readAll(dataPath("UserEditor_full.xml"));
    struct Case {
        const char *name;
        QByteArray bytes;
        TInternalLoadSaveState state;
    };
    const Case cases[] = {
        {"root tag not closed", kHead + "    <Layout>\r\n", RESULT_ERRORINDEX},
        {"block missing", withoutLine(full, "    <Layout>"), RESULT_ERRORPARSE},
        {"fewer than three lines", "<QuilloryUser>\r\n</QuilloryUser>\r\n", RESULT_ERROREMPTY},
    };
    for (const Case &c : cases) {
        // Where the program keeps its temporary files when nothing else is chosen: a folder of
        // this user's own (the damaged file must not land in a place only root may write).
        const QString tempFolder = storage::getSystemTempFolder();
        for (const QString &old : filesIn(tempFolder, QStringLiteral("*")))
            QFile::remove(tempFolder + u'/' + old);
        writeAll(settingsPath, c.bytes);
        TUser check;
        readUserFile(check, settingsPath, QString(), noWait);
        ASSERT_EQ(check.userInternalLoadSaveState, c.state) << c.name;

        dialogs->shown.clear();
        dialogs->yesNoAnswers = {true}; // repair
        auto form = windowAtStart();
        form->part<SettingsStore>().load();

        EXPECT_FALSE(WindowTestPeer(*form).isExiting()) << c.name << ": " << dialogs->texts().join(u'|').toStdString();
        const QStringList moved = filesIn(tempFolder, QStringLiteral("User_*.tmp"));
        ASSERT_EQ(moved.size(), 1) << c.name << ": the damaged file is kept in the temp folder";
        EXPECT_EQ(readAll(tempFolder + u'/' + moved[0]), c.bytes) << c.name;
        EXPECT_TRUE(dialogs->texts().contains(storage::messages::repairRenamed(moved[0], tempFolder))) << c.name;

        // The defaults are in a new file, readable at the next start; the home is the
        // category now current.
        TUser written;
        readUserFile(written, settingsPath, QString(), noWait);
        EXPECT_EQ(written.userInternalLoadSaveState, RESULT_LOADSAVEOKAY) << c.name;
        EXPECT_EQ(written.userHotkey, 12) << c.name;
        EXPECT_EQ(written.userHomeFileAndPath, form->part<CategorySession>().categoryFileAndPath()) << c.name;
        EXPECT_EQ(form->part<UserSettings>().values().userHomeFileAndPath, form->part<CategorySession>().categoryFileAndPath()) << c.name;
        EXPECT_FALSE(form->part<UserSettings>().isChanged()) << c.name;
        EXPECT_EQ(filesIn(settingsFolder, QStringLiteral("*")), QStringList{QStringLiteral("UserEditor.xml")}) << c.name;
    }
}

TEST_F(LoadSettings, ADamagedFileTheUserKeepsEndsTheProgramWithTheFileInPlace)
{
    const QByteArray damaged = kHead + "    <Layout>\r\n";
    writeAll(settingsPath, damaged);
    dialogs->yesNoAnswers = {false, false}; // no repair, no file manager
    auto form = windowAtStart();
    form->part<SettingsStore>().load();
    EXPECT_TRUE(WindowTestPeer(*form).isExiting());
    EXPECT_EQ(readAll(settingsPath), damaged);
    EXPECT_TRUE(filesIn(storage::getSystemTempFolder(), QStringLiteral("User_*.tmp")).isEmpty());
}

// The tests above as a user without root rights: root may write anywhere, so a damaged file
// moved to a place only root may write would go unnoticed when the tests run as root.
TEST(LoadSettingsWithoutRoot, TheLoadTestsPassAsUserNobody)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the load tests already run without root rights";
    const passwd *nobody = getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // Temporary folders of the child: in a folder it owns.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ASSERT_EQ(::chown(QFile::encodeName(tmp.path()).constData(), uid, gid), 0);
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray tmpDir = QFile::encodeName(tmp.path());
    // Everything the child needs is made before the fork: after it only plain system calls.
    QByteArrayList environment;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("TMPDIR=") && !entry.startsWith("XDG_RUNTIME_DIR="))
            environment.append(entry);
    }
    environment.append("TMPDIR=" + tmpDir);
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char filter[] = "--gtest_filter=LoadSettings.*";
    char *const argv[] = {const_cast<char *>(program.constData()), filter, nullptr};

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(77);
        if (geteuid() == 0)
            _exit(78);
        // The current folder may be one a test before left, gone or closed to this user.
        if (chdir(tmpDir.constData()) != 0)
            _exit(79);
        execve(program.constData(), argv, envp.data());
        _exit(79);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot change to user nobody here";
    ASSERT_NE(WEXITSTATUS(status), 78) << "still root after changing the user";
    ASSERT_NE(WEXITSTATUS(status), 79) << "user nobody cannot enter " << tmpDir.constData() << " or start "
                                       << program.constData();
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the load tests failed as user nobody (see their output above)";
}

TEST_F(SaveSettings, AFailedWriteIsTriedAgainAtExitAndLeavesTheCategorySaveItsOwnQuestion)
{
    // The settings folder lies below a plain file: no file can be made there, also not by root.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    writeAll(blocker, "x");
    settingsFolder = blocker + QStringLiteral("/Quillory Editor/");
    const QString category = folder(dir.filePath(QStringLiteral("notes"))) + QStringLiteral("Notes.qlw");
    ASSERT_TRUE(storage::writeEmptyCategoryFile(category));

    auto form = windowAtStart();
    form->part<CategorySession>().locations().setTempPath(QStringLiteral("AUTOMATIC"));
    form->part<CategorySession>().setCategoryFileAndPath(category);
    form->part<CategorySession>().loadCategory();
    const QString path = form->part<CategorySession>().locations().getSettingsFileAndPath();
    form->part<UserSettings>().update([&](TUser &u) { u.userHotkey = 33; });
    form->part<UserSettings>().markChanged();

    // The write fails (after the wait and the second attempt); the user gives up for now.
    dialogs->shown.clear();
    dialogs->yesNoAnswers = {false};
    form->part<SettingsStore>().save();
    EXPECT_EQ(dialogs->texts(), QStringList{storage::messages::saveRetryQuestion(path)});
    EXPECT_TRUE(form->part<UserSettings>().isChanged()) << "the settings are not in the file yet";

    // Failing again in the same run asks no more.
    dialogs->shown.clear();
    form->part<SettingsStore>().save();
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
    EXPECT_TRUE(form->part<UserSettings>().isChanged());

    // A failed category save still asks whether to try again: the settings' failure is not
    // the category's.
    storage::FaultyFileSystem faulty;
    faulty.failAt(storage::SaveStep::Write);
    form->part<CategorySession>().setSaveFileSystem(&faulty);
    form->part<CategorySession>().setModified(true);
    dialogs->shown.clear();
    dialogs->yesNoAnswers = {false};
    form->part<CategorySession>().saveCategory();
    EXPECT_TRUE(dialogs->texts().contains(storage::messages::saveRetryQuestion(category)))
        << dialogs->texts().join(u'|').toStdString();

    // The folder can be written again: the exit writes the settings of this run.
    form->part<CategorySession>().setSaveFileSystem(nullptr);
    ASSERT_TRUE(QFile::remove(blocker));
    folder(settingsFolder);
    dialogs->shown.clear();
    form->exitApplication();
    TUser written;
    readUserFile(written, path, QString(), noWait);
    EXPECT_EQ(written.userInternalLoadSaveState, RESULT_LOADSAVEOKAY);
    EXPECT_EQ(written.userHotkey, 33);
    EXPECT_FALSE(form->part<UserSettings>().isChanged());
    EXPECT_FALSE(form->part<CategorySession>().isModified());
}

TEST_F(SaveSettings, HistoryHomeAndCurrentCategoryAreWrittenWhenTheyChange)
{
    // No exit in this test: what is in the file is what a crash would leave.
    const QString notes = folder(dir.filePath(QStringLiteral("notes")));
    const QString recipes = notes + QStringLiteral("Recipes.qlw");
    const QString diary = notes + QStringLiteral("Diary.qlw");
    ASSERT_TRUE(storage::writeEmptyCategoryFile(recipes));
    ASSERT_TRUE(storage::writeEmptyCategoryFile(diary));
    const auto written = [this] {
        QCoreApplication::processEvents();
        TUser user;
        readUserFile(user, settingsPath, QString(), noWait);
        return user;
    };
    const auto historyOf = [](const TUser &user) {
        QStringList paths;
        for (int i = 1; i <= user.userBrowserFilesList.EntriesCount; ++i)
            paths.append(user.userBrowserFilesList.BrowserFilesList[size_t(i)].FileAndPath);
        return paths;
    };

    auto form = windowAtStart();
    form->part<CategorySession>().locations().setTempPath(QStringLiteral("AUTOMATIC"));
    form->part<CategorySession>().setCategoryFileAndPath(recipes);
    form->part<CategorySession>().loadCategory();
    form->part<HistoryBox>().addActualCategoryToHistory(form->part<PageStack>().currentPage());
    ASSERT_FALSE(QFileInfo::exists(settingsPath)) << "written from the event loop, not inside the command";
    TUser user = written();
    ASSERT_EQ(user.userInternalLoadSaveState, RESULT_LOADSAVEOKAY);
    EXPECT_EQ(user.userLastSelectedFileAndPath, recipes);
    EXPECT_FALSE(form->part<UserSettings>().isChanged());

    struct Step {
        const char *name;
        std::function<void()> act;
        QString last;
        QStringList history;
        QString home;
    };
    const QString renamed = notes + QStringLiteral("Diary 2026.qlw");
    const Step steps[] = {
        {"switch", [&] { form->openCategoryFile(diary); }, diary, {diary, recipes}, QString()},
        {"home", [&] { form->part<NavigationCommands>().setCurrentAsHome(); }, diary, {diary, recipes}, diary},
        {"rename",
         [&] {
             form->part<NavigationCommands>().renameCategory();
             form->part<PageStack>().renameEditor()->setText(QStringLiteral("Diary 2026"));
             form->part<PageStack>().finishRename();
         },
         renamed, {renamed, recipes}, renamed},
        {"history emptied", [&] { form->part<HistoryBox>().emptyHistory(form->part<PageStack>().currentPage()); }, renamed, {}, renamed},
        {"back to the first", [&] { form->openCategoryFile(recipes); }, recipes, {recipes}, renamed},
    };
    for (const Step &step : steps) {
        step.act();
        user = written();
        EXPECT_EQ(user.userInternalLoadSaveState, RESULT_LOADSAVEOKAY) << step.name;
        EXPECT_EQ(user.userLastSelectedFileAndPath, step.last) << step.name;
        EXPECT_EQ(historyOf(user), step.history) << step.name;
        EXPECT_EQ(user.userHomeFileAndPath, step.home) << step.name;
        EXPECT_FALSE(form->part<UserSettings>().isChanged()) << step.name;
    }
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
}

TEST_F(SaveSettings, AtStartTheSettingsAreWrittenOnceTheWindowIsDrawn)
{
    const QString category = folder(dir.filePath(QStringLiteral("notes"))) + QStringLiteral("Notes.qlw");
    ASSERT_TRUE(storage::writeEmptyCategoryFile(category));
    auto form = windowtest::startCategoryWindow(category, settingsFolder);
    ASSERT_FALSE(QFileInfo::exists(settingsPath)) << "the first picture comes first";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (QDeadlineTimer patience(5000); !QFileInfo::exists(settingsPath) && !patience.hasExpired();)
        QTest::qWait(10);
    ASSERT_TRUE(QFileInfo::exists(settingsPath)) << "written without an exit";
    TUser user;
    readUserFile(user, settingsPath, QString(), noWait);
    EXPECT_EQ(user.userLastSelectedFileAndPath, category);
    form->exitApplication();
}

TEST_F(SaveSettings, ResettingKeepsTheStorageModeInForce)
{
    // After a repair the settings are applied again from the reset record: its mode must be
    // the one in force, or a portable installation would switch to the profile folders.
    const QString category = folder(dir.filePath(QStringLiteral("stick/Database"))) + QStringLiteral("Notes.qlw");
    ASSERT_TRUE(storage::writeEmptyCategoryFile(category));
    for (const bool portable : {false, true}) {
        auto form = windowAtStart();
        form->part<CategorySession>().locations().isPortable = portable;
        form->part<CategorySession>().setCategoryFileAndPath(category);
        form->part<SettingsStore>().resetToDefaults();
        const TSourceModeType mode = portable ? PORTABLE : DEFAULT;
        EXPECT_EQ(form->part<UserSettings>().values().userSourceModeType, mode) << portable;
        TUser written;
        readUserFile(written, settingsPath, QString(), noWait);
        EXPECT_EQ(written.userInternalLoadSaveState, RESULT_LOADSAVEOKAY) << portable;
        EXPECT_EQ(written.userSourceModeType, mode) << portable;
    }
}

// "Allow Only One Instance" off, two windows on one settings file: an option chosen in the
// window that ends first is still in the file after the other one ends.
TEST_F(SaveSettings, TwoInstancesKeepEachOthersOptions)
{
    const QByteArray full = readAll(dataPath("UserEditor_full.xml"));
    ASSERT_TRUE(full.contains("<userStartOneInstance> = \"FALSE\""));
    const QString notes = folder(dir.filePath(QStringLiteral("notes")));
    struct Row {
        const char *name;
        std::function<void(WindowOptions &)> choose; // in the first window
        std::function<bool(const TUser &)> chosen;
    };
    const Row rows[] = {
        {"font", [](WindowOptions &o) { o.setMainFont(1); }, [](const TUser &u) { return u.userFontMain == u"Arial"; }},
        {"hotkey", [](WindowOptions &o) { o.setHotkey(5); }, [](const TUser &u) { return u.userHotkey == 5; }},
        {"word wrap", [](WindowOptions &o) { o.toggleWordWrap(); }, [](const TUser &u) { return u.userWordWrap; }},
        {"Esc key", [](WindowOptions &o) { o.setEscapeExits(false); }, [](const TUser &u) { return !u.userClosingWithESC; }},
        {"stay on top", [](WindowOptions &o) { o.toggleStayOnTop(); }, [](const TUser &u) { return !u.userWindowStayOnTop; }},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writeAll(settingsPath, full);
        const auto start = [&](const QString &name) {
            const QString category = notes + name + QString::number(++n) + QStringLiteral(".qlw");
            EXPECT_TRUE(storage::writeEmptyCategoryFile(category));
            auto form = windowAtStart();
            form->part<SettingsStore>().load();
            form->part<CategorySession>().locations().setTempPath(QStringLiteral("AUTOMATIC"));
            form->part<CategorySession>().setCategoryFileAndPath(category);
            form->part<CategorySession>().loadCategory();
            return form;
        };
        auto first = start(QStringLiteral("First"));
        auto second = start(QStringLiteral("Second"));
        TUser before;
        readUserFile(before, settingsPath, QString(), noWait);
        ASSERT_FALSE(row.chosen(before));

        row.choose(first->part<WindowOptions>());
        second->part<WindowOptions>().chooseAutosaveInterval(60);
        first->exitApplication();
        second->exitApplication();

        TUser written;
        readUserFile(written, settingsPath, QString(), noWait);
        EXPECT_EQ(written.userInternalLoadSaveState, RESULT_LOADSAVEOKAY);
        EXPECT_TRUE(row.chosen(written)) << "the first window's choice is kept";
        EXPECT_EQ(written.userAutosaveSeconds, 60) << "the second window's choice is written";
        EXPECT_TRUE(written.userLastSelectedFileAndPath.contains(QLatin1String("Second")))
            << written.userLastSelectedFileAndPath.toStdString();
    }
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
}
