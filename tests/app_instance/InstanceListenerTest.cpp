// The running instance's listener on a real local socket: records from well-behaved and hostile
// peers, stalls, and sockets left behind; what keeps a window from being reached. And the hotkey
// code table.
#include "app/HandOffRecord.h"
#include "platform/GlobalHotkey.h"
#include "platform/SingleInstance.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using handoff::RecordStatus;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds eight header bytes, identification then size, both little-endian, by hand so that a
// header can claim any size.
QByteArray header(quint32 id, quint32 size)
{
    QByteArray b(8, '\0');
    qToLittleEndian(id, b.data());
    qToLittleEndian(size, b.data() + 4);
    return b;
}

// Each test gets its own temporary socket path and a listener. Accepted parameter lists go into
// handled and refusals into refused. Tests call listen themselves, after any further setup.
struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath(u"instance"_s);
    InstanceListener listener;
    QList<QStringList> handled;
    QList<RecordStatus> refused;
    Fixture()
    {
        // With 300 ms, a peer that stalls is dropped well inside the 1500 ms that the
        // hostile-record test allows.
        listener.setReadTimeout(300);
        listener.setHandler([this](const QStringList &p) { handled.append(p); });
        listener.setRefusalHandler([this](RecordStatus why) { refused.append(why); });
    }
};

// Sends bytes from a client socket and returns what came back until the listener closed the
// connection (or waitMs passed).
QByteArray exchange(const QString &path, const QByteArray &bytes, bool closeAfterSending = false, int waitMs = 2000)
{
    QLocalSocket client;
    client.connectToServer(path);
    // A failed connection returns text that matches neither "AD" nor an empty answer, so the
    // comparison fails.
    if (!client.waitForConnected(1000))
        return "not connected";
    client.write(bytes);
    client.flush();
    // Leaves at once without reading; the 100 ms give the listener time to see the close.
    if (closeAfterSending) {
        client.disconnectFromServer();
        QTest::qWait(100);
        return QByteArray();
    }
    QByteArray answer;
    QElapsedTimer t;
    t.start();
    // Reads until the listener closes or waitMs runs out. The last readAll catches bytes that
    // arrived together with the close.
    while (client.state() == QLocalSocket::ConnectedState && t.elapsed() < waitMs) {
        QTest::qWait(10);
        answer += client.readAll();
    }
    answer += client.readAll();
    return answer;
}

} // namespace

TEST(InstanceListener, HandsValidRecordsOverAndAnswersTwice)
{
    Fixture f;
    ASSERT_TRUE(f.listener.listen(f.path));
    const QStringList parameters{u"/a/One.qlw"_s, QString(), u"-m"_s, u"/a/Two.qlw"_s};
    // AD is the full answer to a handled record: A when it is taken, D once the handler has run.
    // The readiness test shows the two letters arriving separately.
    EXPECT_EQ(exchange(f.path, handoff::encodeRecord(parameters)), "AD");
    ASSERT_EQ(f.handled.size(), 1);
    EXPECT_EQ(f.handled.first(), parameters);
    EXPECT_TRUE(f.refused.isEmpty());

    // The second start's side of the same exchange (from another thread: it blocks).
    auto sent = std::async(std::launch::async, [&f] {
        return SingleInstance::send(f.path, handoff::encodeRecord({u"/b.qlw"_s}));
    });
    // Polling the future with qWait keeps this thread's event loop, and so the listener, serving
    // the blocking send.
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    EXPECT_EQ(sent.get(), SingleInstance::SendResult::Handled);
    ASSERT_EQ(f.handled.size(), 2);
    EXPECT_EQ(f.handled.last(), QStringList{u"/b.qlw"_s});
}

TEST(InstanceListener, RefusesHostileRecordsOncePerConnectionAndStaysResponsive)
{
    Fixture f;
    ASSERT_TRUE(f.listener.listen(f.path));
    struct Hostile {
        const char *name;
        QByteArray bytes;
        bool closeAfterSending;
        std::optional<RecordStatus> refusal; // none: dropped without a message
    };
    // The block of a real record without its 8-byte header, reused behind headers that lie.
    const QByteArray block = handoff::encodeRecord({u"/a.qlw"_s}).mid(8);
    // Size 5 is not a whole number of two-byte units. The 4 bytes "a\0b\0" hold two units and no
    // null unit. Size 2 followed by four bytes leaves two bytes over. Sending 5 of the 8 header
    // bytes and then waiting ends as Truncated through the read timeout, and so does leaving
    // inside the block. Connections that send nothing are dropped without a message.
    const std::vector<Hostile> table{
        {"wrong identification", header(0xDEADBEEF, quint32(block.size())) + block, false, RecordStatus::WrongIdentification},
        {"size 0", header(handoff::handOffIdentification, 0), false, RecordStatus::BadSize},
        {"size 2^32-1", header(handoff::handOffIdentification, 0xFFFFFFFF) + block, false, RecordStatus::BadSize},
        {"odd size", header(handoff::handOffIdentification, 5) + QByteArray(5, '\0'), false, RecordStatus::BadSize},
        {"no terminators", header(handoff::handOffIdentification, 4) + "a\0b\0"_ba, false, RecordStatus::MissingTerminator},
        {"lone surrogate", header(handoff::handOffIdentification, 6) + "\x00\xD8\0\0\0\0"_ba, false, RecordStatus::InvalidText},
        {"stalls inside the header", header(handoff::handOffIdentification, 4).left(5), false, RecordStatus::Truncated},
        {"stalls inside the block", header(handoff::handOffIdentification, 40) + "a\0"_ba, false, RecordStatus::Truncated},
        {"leaves inside the block", header(handoff::handOffIdentification, 40) + "a\0"_ba, true, RecordStatus::Truncated},
        {"bytes after the block", header(handoff::handOffIdentification, 2) + "\0\0xx"_ba, false, RecordStatus::TrailingBytes},
        {"says nothing and leaves", QByteArray(), true, std::nullopt},
        {"says nothing", QByteArray(), false, std::nullopt},
    };
    // refused is cleared for each row but handled never is, so handled has to stay empty through
    // the whole table.
    for (const Hostile &h : table) {
        SCOPED_TRACE(h.name);
        f.refused.clear();
        QElapsedTimer t;
        t.start();
        const QByteArray answer = exchange(f.path, h.bytes, h.closeAfterSending);
        QTest::qWait(20); // the message is shown from the event loop
        EXPECT_LT(t.elapsed(), 1500) << "a stalled peer is dropped after the read timeout";
        EXPECT_EQ(answer, QByteArray()) << "a refused record gets no answer";
        if (h.refusal) {
            ASSERT_EQ(f.refused.size(), 1);
            EXPECT_EQ(f.refused.first(), *h.refusal);
        } else {
            EXPECT_TRUE(f.refused.isEmpty());
        }
        EXPECT_TRUE(f.handled.isEmpty());
    }
    // Still listening, and still taking good records.
    EXPECT_EQ(exchange(f.path, handoff::encodeRecord({u"/ok.qlw"_s})), "AD");
    EXPECT_EQ(f.handled.size(), 1);
}

TEST(InstanceListener, RecordsWaitWhileOneIsHandled)
{
    // A handler that waits (as a message box does) lets the event loop run; a second record that
    // arrives meanwhile is taken at once and handled after the first.
    Fixture f;
    QStringList order;
    // The flag lets only the outer handler call open the nested connection, so the second record
    // does not do the same.
    bool first = true;
    f.listener.setHandler([&](const QStringList &p) {
        order.append(u"begin "_s + p.first());
        if (first) {
            first = false;
            // This connection is made from inside the handler. The listener takes it during the
            // 200 ms wait and sends A, but it does not enter the handler again until the first
            // call returns.
            QLocalSocket second;
            second.connectToServer(f.path);
            second.waitForConnected(1000);
            second.write(handoff::encodeRecord({u"/second.qlw"_s}));
            second.flush();
            QTest::qWait(200);
            order.append(u"accepted meanwhile: "_s + QString::fromLatin1(second.readAll()));
        }
        order.append(u"end "_s + p.first());
    });
    ASSERT_TRUE(f.listener.listen(f.path));
    EXPECT_EQ(exchange(f.path, handoff::encodeRecord({u"/first.qlw"_s})), "AD");
    // Gives the queued second record time to be handled.
    QTest::qWait(100);
    EXPECT_EQ(order, (QStringList{u"begin /first.qlw"_s, u"accepted meanwhile: A"_s, u"end /first.qlw"_s,
                                  u"begin /second.qlw"_s, u"end /second.qlw"_s}));
}

TEST(InstanceListener, APeerOfAnotherUserIsDroppedWithoutAWord)
{
    // Only root can switch the child process to another user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    Fixture f;
    // Open the folder and the socket to everyone, so that only the peer check stands in the way.
    ASSERT_TRUE(f.listener.listen(f.path));
    ::chmod(QFile::encodeName(f.dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(f.path).constData(), 0777);
    const QByteArray record = handoff::encodeRecord({u"/etc/passwd.qlw"_s});
    const QByteArray encodedPath = QFile::encodeName(f.path);
    // A forked child of a process that may run several threads should keep to async-signal-safe
    // calls, hence raw socket calls and _exit rather than Qt.
    const pid_t child = ::fork();
    if (child == 0) {
        // Plain calls only in the child; its exit code: 2 could not connect, else the bytes answered.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // address{} zero-fills sun_path, so the copied path stays null-terminated as long as it is
        // shorter than the field.
        std::memcpy(address.sun_path, encodedPath.constData(), size_t(encodedPath.size()));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(2);
        // The listener may drop the connection before the record is written: then the write
        // fails (without SIGPIPE), which is no answer either.
        if (::send(fd, record.constData(), size_t(record.size()), MSG_NOSIGNAL) < 0)
            ::_exit(0);
        // Exit codes: 3 means the user switch failed, 2 no connection, 0 no answer (nothing read
        // or the write refused), and 10 + n means n bytes came back.
        char answer[4];
        const ssize_t n = ::read(fd, answer, sizeof answer);
        ::_exit(n > 0 ? 10 + int(n) : 0);
    }
    int status = 0;
    // Waits up to about 3 seconds while the event loop runs, so the listener can see the peer and
    // drop it.
    for (int i = 0; i < 300 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(WIFEXITED(status));
    // Code 0 is reached only after a successful connect, so the peer check, not the file
    // permissions, is what kept the peer out.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's process got no answer";
    EXPECT_TRUE(f.handled.isEmpty());
    EXPECT_TRUE(f.refused.isEmpty()) << "and no message was shown";
}

TEST(InstanceListener, RecordsWaitUntilTheWindowIsReady)
{
    // While a dialog waits for the user, a record is taken ('A') but handled only afterwards.
    Fixture f;
    bool ready = false;
    // Until the check returns true, a record is taken and answered with A but not passed to the
    // handler.
    f.listener.setReadyCheck([&ready] { return ready; }, 20);
    ASSERT_TRUE(f.listener.listen(f.path));
    QLocalSocket client;
    client.connectToServer(f.path);
    ASSERT_TRUE(client.waitForConnected(1000));
    client.write(handoff::encodeRecord({u"/late.qlw"_s}));
    QTest::qWait(200);
    EXPECT_EQ(client.readAll(), "A");
    EXPECT_TRUE(f.handled.isEmpty());
    ready = true;
    QTest::qWait(100);
    // D follows once the check turns true, together with the handling.
    EXPECT_EQ(client.readAll(), "D");
    EXPECT_EQ(f.handled, QList<QStringList>{{u"/late.qlw"_s}});
}

TEST(InstanceListener, ReplacesAStaleSocketButNotALiveOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"instance"_s);
    // A socket file without a listener, as a killed instance leaves it.
    {
        // Binding creates the socket file, and closing the descriptor does not remove it, which
        // leaves a file that nothing listens on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(fd, 1), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    // Nothing accepts on the stale file, so a second start sees no instance rather than an error.
    EXPECT_EQ(SingleInstance::send(path, handoff::encodeRecord({})), SingleInstance::SendResult::NoInstance);

    InstanceListener first;
    ASSERT_TRUE(first.listen(path)) << "the stale socket is replaced";
    // Only this user can reach it, and nothing of its making is left beside it.
    struct stat made{};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &made), 0);
    EXPECT_TRUE(S_ISSOCK(made.st_mode));
    // Permission bits 0600 give read and write to the owner only, and connecting to a Unix socket
    // needs write permission.
    EXPECT_EQ(made.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{u"instance"_s, u"instance.lock"_s}));
    InstanceListener second;
    EXPECT_FALSE(second.listen(path)) << "a live instance keeps its socket";
    EXPECT_TRUE(first.isListening());
    first.close();
    EXPECT_FALSE(QFileInfo::exists(path)) << "closing removes the socket";

    // A file that is not a socket is left alone.
    QFile plain(path);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(second.listen(path));
    EXPECT_TRUE(QFileInfo(path).isFile());
}

TEST(SingleInstance, SocketNameCarriesTheDisplay)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM"), display = qgetenv("DISPLAY"),
                     wayland = qgetenv("WAYLAND_DISPLAY");
    struct KeyCase {
        const char *platform, *display, *wayland, *key;
    };
    // In these rows DISPLAY wins over WAYLAND_DISPLAY and takes the prefix x, and the screen
    // number after the last dot goes (:0.0 becomes :0). A Wayland display keeps only its last path
    // part. The offscreen platform ignores both variables, and nothing set gives none. In
    // ":1/../x" the text after the last dot goes, leaving ":1/.", and the slash becomes an
    // underscore, so the key holds no path separator.
    const KeyCase table[] = {
        {"", ":0", "", "x:0"},
        {"", ":0.0", "", "x:0"},
        {"xcb", "localhost:10.0", "wayland-0", "xlocalhost:10"},
        {"", "", "wayland-1", "wayland-wayland-1"},
        {"", "", "/run/user/1000/wayland-2", "wayland-wayland-2"},
        {"offscreen", ":0", "", "offscreen"},
        {"", ":1/../x", "", "x:1_."},
        {"", "", "", "none"},
    };
    for (const KeyCase &c : table) {
        qputenv("QT_QPA_PLATFORM", c.platform);
        qputenv("DISPLAY", c.display);
        qputenv("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(SingleInstance::displayKey(), QString::fromLatin1(c.key)) << c.display << " " << c.wayland;
    }
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("DISPLAY", display);
    qputenv("WAYLAND_DISPLAY", wayland);
}

// Where the user has no private runtime folder, no second start can reach a window: what is
// wrong is named (for the hints of the menu items), and nothing is said where all is well.
TEST(SingleInstance, WithoutAPrivateRuntimeFolderTheProblemIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    // Kept as optionals so that a variable that was unset at the start is unset again at the end,
    // not left empty.
    const std::optional<QByteArray> oldRuntime =
        qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR")) : std::nullopt;
    const std::optional<QByteArray> oldTemp =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    const passwd *account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    const QString userName = QString::fromLocal8Bit(account->pw_name);

    enum class Folder { None, Own, Others };
    struct Row {
        const char *name;
        Folder runtime;  // XDG_RUNTIME_DIR (None: not set)
        Folder fallback; // $TMPDIR/runtime-<user> (None: not there yet)
        std::vector<const char *> named; // parts of the problem; none: no problem
    } rows[] = {
        {"no variable, the folder taken by another user", Folder::None, Folder::Others,
         {"XDG_RUNTIME_DIR is not set, and ", "belongs to another user"}},
        {"another user's folder in the variable, the other one taken too", Folder::Others, Folder::Others,
         {"is not a private folder of this user", "belongs to another user"}},
        {"no variable, the folder made", Folder::None, Folder::None, {}},
        {"no variable, the folder this user's", Folder::None, Folder::Own, {}},
        {"a private folder in the variable", Folder::Own, Folder::Others, {}},
    };
    // The last row shows that the fallback is not looked at while the variable names a private
    // folder: another user's fallback does not matter there. The third row shows that a missing
    // fallback is made without complaint.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Folders are made with mode 0700. Others hands them to uid and gid 65534, which needs
        // root.
        const auto makeFolder = [](const QString &path, Folder owner) {
            ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0);
            if (owner == Folder::Others)
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        };
        const QString runtime = dir.filePath(u"run"_s);
        if (row.runtime == Folder::None)
            qunsetenv("XDG_RUNTIME_DIR");
        else {
            makeFolder(runtime, row.runtime);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        }
        // The fallback sits in TMPDIR, which points at the temporary folder below. It is named
        // runtime- followed by the effective user's account name.
        const QString fallback = dir.filePath(u"runtime-"_s + userName);
        if (row.fallback != Folder::None)
            makeFolder(fallback, row.fallback);
        qputenv("TMPDIR", QFile::encodeName(dir.path()));

        // The expected rule is that a named problem and an empty socket path come together. When
        // there is a problem, its text starts with the variable's name and includes the fallback
        // path.
        const QString problem = SingleInstance::runtimeFolderProblem();
        if (row.named.empty()) {
            EXPECT_EQ(problem, QString());
            EXPECT_FALSE(SingleInstance::socketPath().isEmpty());
        } else {
            EXPECT_TRUE(SingleInstance::socketPath().isEmpty());
            for (const char *part : row.named)
                EXPECT_TRUE(problem.contains(QString::fromUtf8(part))) << part << " in: " << problem.toStdString();
            EXPECT_TRUE(problem.contains(fallback)) << problem.toStdString();
            EXPECT_TRUE(problem.startsWith(QLatin1String("XDG_RUNTIME_DIR "))) << problem.toStdString();
        }
    }
    if (oldRuntime)
        qputenv("XDG_RUNTIME_DIR", *oldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    if (oldTemp)
        qputenv("TMPDIR", *oldTemp);
    else
        qunsetenv("TMPDIR");
}

TEST(GlobalHotkey, CodeTableGivesX11KeySymbols)
{
    using M = GlobalHotkey::Modifier;
    // X11 key symbols: Escape ff1b, F1 ffbe .. F12 ffc9, Print ff61, Scroll_Lock ff14, Pause ff13,
    // Prior ff55, Next ff56.
    struct HotkeyCase {
        int code;
        std::optional<GlobalHotkey::KeyCombination> key;
        const char *name;
    };
    // Wraps a modifier and a key symbol in the optional type that keyForCode returns.
    const auto K = [](M modifier, quint32 keysym) {
        return std::optional<GlobalHotkey::KeyCombination>(GlobalHotkey::KeyCombination{modifier, keysym});
    };
    // The codes run in blocks. 1 is Esc, 2 to 13 are F1 to F12, and 14 to 16 are Print, Scroll and
    // Pause. Ctrl+F1 to F12 and Ctrl+Page Up/Down take 17 to 30. Alt, Shift and Super each take
    // Esc plus F1 to F12, 13 codes each, starting at 31, 44 and 57. So code 12 is F11, 0xffbe + 10
    // = 0xffc8, and anything from 70 upward, or negative, has no key.
    const std::vector<HotkeyCase> table{
        {0, std::nullopt, "No Hotkey"},
        {1, K(M::None, 0xff1b), "Esc"},
        {2, K(M::None, 0xffbe), "F1"},
        {12, K(M::None, 0xffc8), "F11"},
        {13, K(M::None, 0xffc9), "F12"},
        {14, K(M::None, 0xff61), "Print"},
        {15, K(M::None, 0xff14), "Scroll"},
        {16, K(M::None, 0xff13), "Pause"},
        {17, K(M::Control, 0xffbe), "Ctrl+F1"},
        {28, K(M::Control, 0xffc9), "Ctrl+F12"},
        {29, K(M::Control, 0xff55), "Ctrl+Page Up"},
        {30, K(M::Control, 0xff56), "Ctrl+Page Down"},
        {31, K(M::Alt, 0xff1b), "Alt+Esc"},
        {32, K(M::Alt, 0xffbe), "Alt+F1"},
        {43, K(M::Alt, 0xffc9), "Alt+F12"},
        {44, K(M::Shift, 0xff1b), "Shift+Esc"},
        {45, K(M::Shift, 0xffbe), "Shift+F1"},
        {56, K(M::Shift, 0xffc9), "Shift+F12"},
        {57, K(M::Super, 0xff1b), "Super+Esc"},
        {58, K(M::Super, 0xffbe), "Super+F1"},
        {69, K(M::Super, 0xffc9), "Super+F12"},
        {70, std::nullopt, "No Hotkey"},
        {255, std::nullopt, "No Hotkey"},
        {-1, std::nullopt, "No Hotkey"},
    };
    for (const HotkeyCase &c : table) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GlobalHotkey::keyForCode(c.code), c.key);
        EXPECT_EQ(GlobalHotkey::keyName(c.code), QString::fromLatin1(c.name));
    }
}

TEST(GlobalHotkey, WithoutX11ThereIsNoHotkeyAndNoGrab)
{
    // On offscreen the hotkey is unavailable, yet code 0 still reports NoHotkey, which tells
    // asking for no hotkey apart from being unable to grab one. release is called with nothing
    // grabbed.
    GlobalHotkey hotkey; // the tests run on the offscreen platform
    EXPECT_FALSE(GlobalHotkey::isAvailable());
    EXPECT_EQ(hotkey.registerCode(12), GlobalHotkey::Result::Unavailable);
    EXPECT_EQ(hotkey.registerCode(0), GlobalHotkey::Result::NoHotkey);
    hotkey.release();
}
