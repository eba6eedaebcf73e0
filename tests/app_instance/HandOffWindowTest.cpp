// The window's side of a second start and of dropped files, and two real processes of the program.
#include "app/HandOffRecord.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "navigation/HistoryBox.h"
#include "storage/CategorySession.h"
#include "platform/SingleInstance.h"
#include "platform/TabSet.h"
#include "settings/SettingsFile.h"
#include "tests/support/CategoryWindowHelpers.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <future>

#include <signal.h>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Copies the two-page sample category into the temporary folder under the given name and gives it
// owner read and write permission.
QString category(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile::copy(testfiles::dataPath("storage", "two_pages.qlw"), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

} // namespace

TEST(HandOff, OpensTheHandedOverFilesInTurnAndSaysOnceWhatIsWrong)
{
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    QTemporaryDir dir;
    const QString start = category(dir, u"Start.qlw"_s), a = category(dir, u"A.qlw"_s), b = category(dir, u"B.qlw"_s);
    const QString fifo = dir.filePath(u"Pipe.qlw"_s);
    // A named pipe with a category's extension. Opening a FIFO for reading blocks until a writer
    // appears, and the test expects the pipe to be reported as not found instead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto form = windowtest::openCategoryWindow(start);
    form->part<HistoryBox>().addActualCategoryToHistory(form->part<PageStack>().currentPage());

    // An empty parameter in the middle does not hide the ones after it; "-m" and "-r" are
    // skipped; a pipe, a device and a missing file are not opened, and only the first of them is
    // told.
    WindowTestPeer(*form).handOffReceived({u"-m"_s, a, QString(), fifo, u"/dev/zero"_s, dir.filePath(u"missing.qlw"_s), u"-r"_s, b});
    // The parameters are opened in order. The last openable one, B, ends up current, and A is
    // visited on the way, as the history below shows.
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), b);
    // Three parameters fail (the pipe, /dev/zero and the missing file), yet only one message is
    // shown, and it names the pipe, the first of them.
    ASSERT_EQ(dialogs->texts().size(), 1);
    EXPECT_TRUE(dialogs->texts().first().startsWith(u"Load Error! File not found:\r\n"_s)) << dialogs->texts().first().toStdString();
    EXPECT_TRUE(dialogs->texts().first().contains(u"Pipe.qlw"_s));
    QStringList visited;
    // History entries are numbered from 1 to historyCount inclusive.
    for (int i = 1; i <= form->part<HistoryBox>().history().historyCount(); ++i)
        visited.append(QFileInfo(form->part<HistoryBox>().history().getHistoryEntry(i).FileAndPath).fileName());
    EXPECT_TRUE(visited.contains(u"A.qlw"_s)) << visited.join(u' ').toStdString();
    EXPECT_TRUE(visited.contains(u"B.qlw"_s));
    EXPECT_TRUE(form->windowTitle().startsWith(u"B.qlw - Quillory Editor"_s)) << form->windowTitle().toStdString();

    // Only switches: nothing is opened, nothing is said.
    dialogs->shown.clear();
    WindowTestPeer(*form).handOffReceived({u"-m"_s});
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), b);
    EXPECT_TRUE(dialogs->texts().isEmpty());
}

TEST(HandOff, RefusedRecordsSayWhy)
{
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    // The expected texts use \r\n line ends. Only the start of each shown text is compared, so
    // anything appended after it does not matter.
    const QString invalid =
        u"Exception in WMCopyData: Invalid data structure passed in WM_COPYDATA!\r\nThis is - likely - an undiscovered bug!"_s;
    const QString general = u"Exception in WMCopyData!\r\nThis is - likely - an undiscovered bug!"_s;
    MainWindow form;
    // A record of another program: what is wrong with it, then the hand-off's general message.
    WindowTestPeer(form).handOffRefused(handoff::RecordStatus::WrongIdentification);
    // WrongIdentification yields two dialogs, the specific one first. Truncated, below, yields
    // only the general one.
    ASSERT_EQ(dialogs->texts().size(), 2);
    EXPECT_TRUE(dialogs->texts()[0].startsWith(invalid)) << dialogs->texts()[0].toStdString();
    EXPECT_TRUE(dialogs->texts()[1].startsWith(general)) << dialogs->texts()[1].toStdString();
    // Any other damage: the general message alone.
    dialogs->shown.clear();
    WindowTestPeer(form).handOffRefused(handoff::RecordStatus::Truncated);
    ASSERT_EQ(dialogs->texts().size(), 1);
    EXPECT_TRUE(dialogs->texts()[0].startsWith(general));

    // The same through the window's own listener, as a second start's record arrives.
    dialogs->shown.clear();
    QTemporaryDir dir;
    const QString socket = dir.filePath(u"instance"_s);
    ASSERT_TRUE(form.part<InstanceListener>().listen(socket));
    QByteArray foreign = handoff::encodeRecord({u"/a.qlw"_s});
    // Byte 0 is the lowest byte of the little-endian identification. Flipping bits in it gives
    // another identification while the size and block stay valid, so only the identification check
    // can fail.
    foreign[0] = char(foreign[0] ^ 0x55); // another identification
    // send blocks until it is answered or 2000 ms pass, so it runs on another thread. This thread
    // keeps the event loop turning; without that, the listener in this thread could never read the
    // record.
    auto sent = std::async(std::launch::async, [&] { return SingleInstance::send(socket, foreign, 2000); });
    QElapsedTimer t;
    t.start();
    // Waits for both the finished send and the second dialog, at most 5 seconds, because the
    // dialogs are shown from the event loop.
    while ((sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready || dialogs->shown.size() < 2)
           && t.elapsed() < 5000)
        QTest::qWait(10);
    // A refused record gets no answer, and the sender reports that as Refused.
    EXPECT_EQ(sent.get(), SingleInstance::SendResult::Refused);
    ASSERT_EQ(dialogs->texts().size(), 2) << dialogs->texts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs->texts()[0].startsWith(invalid));
    EXPECT_TRUE(dialogs->texts()[1].startsWith(general));
    form.part<InstanceListener>().close();
}

TEST(DroppedFiles, OnTheWindowTheCategoryOpensOnTheHomeButtonItBecomesHome)
{
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    QTemporaryDir dir;
    const QString start = category(dir, u"Start.qlw"_s), a = category(dir, u"a.qlw"_s), b = category(dir, u"B.QLW"_s);
    const QString text = dir.filePath(u"notes.txt"_s);
    testfiles::writeAll(text, "text");
    auto form = windowtest::openCategoryWindow(start);
    form->show();
    WindowTestPeer(*form).enableDroppedFiles();
    QCoreApplication::processEvents();

    // Sends a drag-enter and then a drop at the target's centre, lets queued events run, and
    // returns whether the drop was accepted.
    const auto drop = [&form](QWidget *target, const QStringList &paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls.append(QUrl::fromLocalFile(p));
        data.setUrls(urls);
        const QPointF at = QPointF(target->rect().center());
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    };

    // On the home button: the first category (case-insensitive order) becomes home, nothing opens.
    EXPECT_TRUE(drop(testsupport::control<QToolButton>(*form, "homeButton"), QStringList{text, b, a}));
    EXPECT_EQ(form->part<UserSettings>().values().userHomeFileAndPath, a);
    EXPECT_EQ(testsupport::control<QToolButton>(*form, "homeButton")->toolTip(), a);
    EXPECT_TRUE(form->part<UserSettings>().isChanged());
    // A drop on the home button only changes the setting and marks it as changed; the open
    // category stays Start.
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), start);
    // A missing file on the home button is ignored without a word.
    EXPECT_TRUE(drop(testsupport::control<QToolButton>(*form, "homeButton"), QStringList{dir.filePath(u"gone.qlw"_s)}));
    EXPECT_EQ(form->part<UserSettings>().values().userHomeFileAndPath, a);

    // Anywhere else, a text field included, the category opens.
    EXPECT_TRUE(drop(form->part<PageStack>().getTextField(1, 1)->viewport(), QStringList{b, text}));
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), b);
    // Only other files: the drop is not taken.
    EXPECT_FALSE(drop(form->part<PageStack>().tabs(), QStringList{text}));
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), b);
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(u'|').toStdString();
}

// ------------------------------------------------------------------------------------------------
// Two real processes of the program on the offscreen platform, in a home of their own.

namespace {

// Sets up a private home for one real process of the program. It holds a runtime folder for the
// socket, a documents folder for categories, and a settings file written before the start, with
// both home and last category set to First.qlw. Members are initialised in declaration order, so
// socket can build on runtime. first is filled in only in the constructor body.
class ProgramHome
{
public:
    QTemporaryDir dir;
    QString runtime = dir.filePath(u"run"_s);
    QString documents = dir.filePath(u"Documents/Quillory Editor"_s);
    QString settingsFile = dir.filePath(u"config/Quillory Editor/UserEditor.xml"_s);
    // Under the offscreen platform the display key is "offscreen", as the socket-name test
    // expects, so this is where the program's listener is looked for.
    QString socket = runtime + u"/quillory-editor-offscreen"_s;

    explicit ProgramHome(bool oneInstance)
    {
        QDir().mkpath(runtime);
        // Owner-only permissions make this folder a private runtime folder of this user.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(documents);
        QDir().mkpath(QFileInfo(settingsFile).path());
        first = copyCategory(u"First.qlw"_s);
        TUser user;
        user.userStartOneInstance = oneInstance;
        // Code 0 is "No Hotkey" in the hotkey table, so no global key is asked for.
        user.userHotkey = 0;
        user.userHomeFileAndPath = first;
        TUserFileSources sources;
        sources.categoryFileAndPath = first;
        testfiles::writeAll(settingsFile, formatUserFile(user, sources, u"2.6 Editor English (64bit)"_s));
    }

    QString copyCategory(const QString &name)
    {
        const QString path = documents + u'/' + name;
        QFile::copy(testfiles::dataPath("storage", "two_pages.qlw"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    std::unique_ptr<QProcess> start(const QStringList &arguments, const QString &folder = QString())
    {
        auto p = std::make_unique<QProcess>();
        // The working folder matters, because relative paths on the command line are resolved
        // against it.
        p->setWorkingDirectory(folder.isEmpty() ? dir.path() : folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and every XDG location point into the temporary folder. The process therefore reads
        // the settings written above, puts its socket in runtime, and stays out of the real user's
        // files.
        env.insert(u"HOME"_s, dir.path());
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
        env.insert(u"XDG_CONFIG_DIRS"_s, dir.filePath(u"etc"_s));
        env.insert(u"XDG_DOCUMENTS_DIR"_s, dir.filePath(u"Documents"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        p->setProcessEnvironment(env);
        // The child's error output goes to the test's own, so its messages show up in a failed
        // run.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(QUILLORY_BINARY), arguments);
        p->waitForStarted();
        return p;
    }

    // A listener answers at the socket within 10 seconds.
    bool waitForListener() const
    {
        // Each try uses a fresh socket and gives up on it after 50 ms. A successful connect means
        // a listener is up.
        for (int i = 0; i < 200; ++i) {
            QLocalSocket probe;
            probe.connectToServer(socket);
            if (probe.waitForConnected(50))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // The category the program remembered when it ended.
    QString lastCategory() const
    {
        TUser user;
        // Read after the process has ended, once its settings have been written back.
        readUserFile(user, settingsFile);
        return user.userLastSelectedFileAndPath;
    }

    QString first;
};

// Ends the program as a logout does and returns its exit code (-1 when it does not end).
int terminate(QProcess &p)
{
    ::kill(pid_t(p.processId()), SIGTERM);
    // SIGTERM lets the program end normally. If it has not ended after 10 seconds it is killed,
    // and a crash also counts as -1.
    if (!p.waitForFinished(10000)) {
        p.kill();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST(TwoProcesses, SecondStartHandsOverItsPathsAndEnds)
{
    ProgramHome home(true);
    const QString a = home.copyCategory(u"Alpha.qlw"_s), b = home.copyCategory(u"Beta.qlw"_s);
    auto first = home.start({});
    ASSERT_TRUE(home.waitForListener());

    // Relative paths are made absolute against the second start's own folder.
    auto second = home.start({a, u"Beta.qlw"_s}, home.documents);
    // The second start must end with code 0 once it has handed over, while the first keeps
    // running.
    ASSERT_TRUE(second->waitForFinished(5000)) << "the second start did not end";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    EXPECT_EQ(terminate(*first), 0);
    // Beta.qlw was given as a relative path and resolved against documents. It was handed over
    // after Alpha, so it is what the first window showed last.
    EXPECT_EQ(home.lastCategory(), b) << "the first window shows the second path";
    EXPECT_FALSE(QFileInfo::exists(home.socket)) << "the socket goes with the program";
}

TEST(TwoProcesses, WithTheOptionOffBothRunOnTheirOwn)
{
    ProgramHome home(false);
    const QString b = home.copyCategory(u"Beta.qlw"_s);
    auto first = home.start({});
    // Gives a listener time to appear, if one were going to.
    QTest::qWait(1500);
    EXPECT_FALSE(QFileInfo::exists(home.socket)) << "nothing listens with the option off";
    auto second = home.start({b});
    EXPECT_FALSE(second->waitForFinished(1500)) << "the second start runs a window of its own";
    EXPECT_EQ(first->state(), QProcess::Running);
    // The second process is ended and the file read before the first process ends, since the first
    // also writes its last category to the same settings file when it ends.
    EXPECT_EQ(terminate(*second), 0);
    EXPECT_EQ(home.lastCategory(), b);
    EXPECT_EQ(terminate(*first), 0);
}

TEST(TwoProcesses, ASocketLeftByAKilledInstanceDoesNotStopTheNextStart)
{
    ProgramHome home(true);
    const QString b = home.copyCategory(u"Beta.qlw"_s);
    auto killed = home.start({});
    ASSERT_TRUE(home.waitForListener());
    killed->kill(); // SIGKILL: the socket stays behind
    killed->waitForFinished(5000);
    ASSERT_TRUE(QFileInfo::exists(home.socket));

    // The next start finds a socket that nobody answers, takes it over and opens b in its own
    // window.
    auto next = home.start({b});
    ASSERT_TRUE(home.waitForListener()) << "the next start listens in place of the stale socket";
    EXPECT_EQ(next->state(), QProcess::Running);
    // A third start then hands home.first over to the new listener and ends, so that category is
    // the last one saved.
    auto third = home.start({home.first});
    ASSERT_TRUE(third->waitForFinished(5000));
    EXPECT_EQ(third->exitCode(), 0) << "and takes the starts after it";
    EXPECT_EQ(terminate(*next), 0);
    EXPECT_EQ(home.lastCategory(), home.first);
}
