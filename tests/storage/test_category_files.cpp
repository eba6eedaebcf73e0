/*
 * Tests the storage file helpers against real files in temporary folders. It covers temp and
 * portable path rules, XDG folders, write protection that must give back the exact mode, change
 * stamps, conflict copies, link resolution and the recovery of leftovers from cut-short saves. The
 * leftover tests use OpenCounter, an inotify watch, to prove that a file is not opened. They also
 * use plantLeftover, which can write a leftover as user nobody through privacytest::asOtherUser. A
 * case that needs another user is printed as skipped when that user cannot be taken on here.
 */
#include "PrivacyTestSupport.h"
#include "StorageTestSupport.h"
#include "storage/Paths.h"
#include "storage/CategoryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace storage;

namespace {

TEST(Paths, TemporaryFileNames)
{
    const QString name = generateTemporaryFilename(u"QuilloryTempFile");
    // A name is the given prefix, an underscore, an upper-case GUID in braces and .tmp.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                    "^QuilloryTempFile_\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\\.tmp$"))
                    .match(name)
                    .hasMatch())
        << qPrintable(name);
    // Two calls in a row must give different names, or two saves could collide.
    EXPECT_NE(name, generateTemporaryFilename(u"QuilloryTempFile"));
}

TEST(Paths, PortablePaths)
{
    const QString program = QStringLiteral("/opt/quillory/");
    struct Case {
        QString absolute;
        QString relative;
    } cases[] = {
        {QStringLiteral("/opt/quillory/Database/Notes.qlw"), QStringLiteral("Database/Notes.qlw")},
        {QStringLiteral("/opt/quillory/Temp/"), QStringLiteral("Temp/")},
        {QStringLiteral("/home/u/Notes.qlw"), QStringLiteral("../../home/u/Notes.qlw")},
    };
    for (const Case &c : cases) {
        // Inside the program folder a path becomes relative to it and keeps its trailing slash.
        // Outside it, the path climbs with ../ (two levels from /opt/quillory/ up to the root
        // before /home). makePathAbsolute must undo each conversion.
        EXPECT_EQ(makePathRelativeIfPortable(c.absolute, true, program), c.relative);
        EXPECT_EQ(makePathAbsolute(c.relative, program), c.absolute);
        // With portability off, the absolute path comes back unchanged.
        EXPECT_EQ(makePathRelativeIfPortable(c.absolute, false, program), c.absolute);
    }
    // The word automatic is not a path: lower case through one function and upper case through the
    // other both come back untouched.
    EXPECT_EQ(makePathRelativeIfPortable(QStringLiteral("automatic"), true, program), QStringLiteral("automatic"));
    EXPECT_EQ(makePathAbsolute(QStringLiteral("AUTOMATIC"), program), QStringLiteral("AUTOMATIC"));
}

TEST(Paths, FoldersAndFiles)
{
    QTemporaryDir dir;
    const QString deep = dir.path() + QStringLiteral("/a/b/c");
    // forceFolder must create all three missing levels at once.
    EXPECT_TRUE(forceFolder(deep));
    // The grandparent of a file is the folder above the file's own, returned with a trailing
    // slash.
    EXPECT_EQ(getGrandparentFolder(deep + QStringLiteral("/x.qlw")), dir.path() + QStringLiteral("/a/b/"));
    EXPECT_EQ(findFirstCategoryFile(deep), QString());
    storagetest::writeAll(deep + QStringLiteral("/b.qlw"), "x");
    storagetest::writeAll(deep + QStringLiteral("/A.QLW"), "x");
    storagetest::writeAll(deep + QStringLiteral("/a.txt"), "x");
    // Only .qlw names count, whatever the case of the extension. The result is the bare file name,
    // and a folder without one gives an empty string.
    EXPECT_EQ(findFirstCategoryFile(deep), QStringLiteral("A.QLW"));

    const QString empty = deep + QStringLiteral("/New.qlw");
    ASSERT_TRUE(writeEmptyCategoryFile(empty));
    // A freshly written empty category must equal the fixture empty_file.qlw byte for byte.
    EXPECT_EQ(storagetest::readAll(empty), storagetest::readAll(storagetest::dataPath("empty_file.qlw")));

    // The file is moved into dir.path() under a new name made from the given prefix, an underscore
    // and a brace; the old name must be gone afterwards.
    const QString moved = moveDamagedFileAside(empty, dir.path(), QStringLiteral("Category"));
    EXPECT_TRUE(QFileInfo(moved).fileName().startsWith(QStringLiteral("Category_{")));
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_TRUE(QFileInfo::exists(moved));
}

TEST(Paths, XdgFolders)
{
    QTemporaryDir dir;
    // The XDG variables point into the temp folder so the expected paths are known. They are unset
    // at the end, which failing EXPECTs do not skip, so later tests see the usual environment.
    qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/cfg")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", "/etc/one:/etc/two");
    // The temp folder lies below XDG_STATE_HOME, and the call also creates it.
    EXPECT_EQ(getSystemTempFolder(), dir.path() + QStringLiteral("/Quillory Editor/Temp"));
    EXPECT_TRUE(QFileInfo(getSystemTempFolder()).isDir());
    // The application data folder lies below XDG_CONFIG_HOME and ends in a slash.
    EXPECT_EQ(getAppDataFolder(), dir.path() + QStringLiteral("/cfg/Quillory Editor/"));
    // Only the first entry of the colon-separated XDG_CONFIG_DIRS is used.
    EXPECT_EQ(getCommonAppDataFolder(), QStringLiteral("/etc/one/Quillory Editor/"));
    qunsetenv("XDG_STATE_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_DIRS");
}

// Unlike privacytest::modeOf, this follows links; it gives 0 when stat fails.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Setting and removing the mark gives the file its exact mode back, also when another
// process removes it; without the remembered mode, the umask decides for group and others.
TEST(WriteProtection, MarkAndUnmarkRestoreTheExactMode)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/c.qlw");
    // A missing file counts as unprotected, and clearing its protection still reports success.
    EXPECT_FALSE(isWriteProtected(path)); // missing
    EXPECT_TRUE(clearWriteProtection(path));
    storagetest::writeAll(path, "x");
    struct Case {
        mode_t before;
        bool forgetMode; // the remembered mode is lost (a file system without extended attributes)
        mode_t umask;
        mode_t after;
    } cases[] = {
        {0664, false, 022, 0664}, {0660, false, 022, 0660}, {0644, false, 002, 0644},
        {0600, false, 000, 0600}, {0666, false, 022, 0666}, {02664, false, 022, 02664},
        {0664, true, 002, 0664},  {0664, true, 022, 0644},  {0640, true, 002, 0660},
    };
    for (const Case &c : cases) {
        // The trace prints the mode in octal, and marks cases where the remembered mode was
        // dropped.
        SCOPED_TRACE(testing::Message() << std::oct << c.before << (c.forgetMode ? " forgotten" : ""));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.before), 0);
        EXPECT_FALSE(isWriteProtected(path));
        EXPECT_TRUE(setWriteProtection(path));
        EXPECT_TRUE(isWriteProtected(path));
        // Protection removes exactly the three write bits and keeps setuid, setgid and sticky:
        // 02664 becomes 02444, and 0640 becomes 0440.
        EXPECT_EQ(modeOf(path), c.before & ~mode_t(0222));
        // Removing the extended attribute stands for a file system that cannot keep the remembered
        // mode.
        if (c.forgetMode)
            ::removexattr(QFile::encodeName(path).constData(), "user.quillory.mode");
        // The umask is changed only around clearing, where a forgotten mode has to be rebuilt, and
        // it is put back at once.
        const mode_t old = ::umask(c.umask);
        EXPECT_TRUE(clearWriteProtection(path));
        ::umask(old);
        EXPECT_FALSE(isWriteProtected(path));
        // With the mode remembered, the umask plays no part (0660 stays 0660 under 022). Without
        // it, the read bits stay and the umask limits the write bits. For example, 0640 is 0440
        // while protected; with umask 002 it comes back as 0660, and 0664 under 022 comes back as
        // 0644.
        EXPECT_EQ(modeOf(path), c.after);
    }
}

TEST(ChangeDetection, NanosecondTimeAndSize)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/c.qlw");
    EXPECT_FALSE(getFileTimestamp(path).exists);
    // Two stamps of a missing file compare equal, so a file that stays missing is not a change.
    EXPECT_EQ(getFileTimestamp(path), FileStamp()); // missing both times
    storagetest::writeAll(path, "first");
    const FileStamp first = getFileTimestamp(path);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(getFileTimestamp(path), first);
    // Same size, a moment later: a different nanosecond time (the file system clock ticks
    // every few milliseconds).
    QThread::msleep(20);
    storagetest::writeAll(path, "secnd");
    // The same size written 20 ms later must still give another stamp, which needs time finer than
    // seconds.
    EXPECT_NE(getFileTimestamp(path), first);
    // Same time, other size.
    FileStamp sameTime = getFileTimestamp(path);
    // Changing only the size of a copied stamp must also make it differ.
    sameTime.size += 1;
    EXPECT_NE(getFileTimestamp(path), sameTime);
    // Write protection does not count as a change.
    const FileStamp now = getFileTimestamp(path);
    setWriteProtection(path);
    // Changing the file's protection leaves the stamp equal, so it is not reported as a change to
    // the category.
    EXPECT_EQ(getFileTimestamp(path), now);
    QFile::remove(path);
    // Removing the file changes the stamp, because exists becomes false.
    EXPECT_NE(getFileTimestamp(path), now);
}

TEST(ConflictCopy, WrittenBesideTheCategory)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/My Notes.qlw");
    const QDateTime when(QDate(2026, 12, 12), QTime(10, 30, 0));
    // The copy is named after the category's base name with the conflict time in parentheses and
    // placed in the category's folder. An empty third argument gives no fallback folder.
    const QString copy = writeConflictCopy(path, "mine", QString(), when);
    EXPECT_EQ(copy, dir.path() + QStringLiteral("/My Notes (conflict 2026-12-12 10-30-00).qlw"));
    EXPECT_EQ(storagetest::readAll(copy), QByteArray("mine"));
    // A second copy with the same time must not overwrite the first, so it gets a different name.
    const QString second = writeConflictCopy(path, "again", QString(), when);
    EXPECT_NE(second, copy);
    EXPECT_EQ(storagetest::readAll(second), QByteArray("again"));

    // The category's folder out of reach: the copy goes to the fallback (temp) folder.
    const QString away = dir.path() + QStringLiteral("/stick/My Notes.qlw");
    const QString fallback = writeConflictCopy(away, "kept", dir.path() + QStringLiteral("/temp"), when);
    // When both the category's folder and the fallback folder are missing, the result is an empty
    // path rather than a failure elsewhere.
    EXPECT_TRUE(fallback.isEmpty()); // the fallback folder does not exist either
    QDir().mkpath(dir.path() + QStringLiteral("/temp"));
    const QString inTemp = writeConflictCopy(away, "kept", dir.path() + QStringLiteral("/temp"), when);
    // Once the fallback folder exists, the copy lands there under the same naming rule.
    EXPECT_EQ(inTemp, dir.path() + QStringLiteral("/temp/My Notes (conflict 2026-12-12 10-30-00).qlw"));
    EXPECT_EQ(storagetest::readAll(inTemp), QByteArray("kept"));
}

TEST(RealPath, FollowsEveryLink)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QDir().mkpath(d + QStringLiteral("/sync/deep"));
    storagetest::writeAll(d + QStringLiteral("/sync/deep/Notes.qlw"), "x");
    // The links form a chain. one.qlw points at the file, two.qlw points relatively at one.qlw,
    // sync/three.qlw points at ../two.qlw, and linked-folder points at the whole sync folder.
    QFile::link(d + QStringLiteral("/sync/deep/Notes.qlw"), d + QStringLiteral("/one.qlw"));
    ::symlink("one.qlw", QFile::encodeName(d + QStringLiteral("/two.qlw")).constData()); // relative
    ::symlink("../two.qlw", QFile::encodeName(d + QStringLiteral("/sync/three.qlw")).constData());
    QFile::link(d + QStringLiteral("/sync"), d + QStringLiteral("/linked-folder"));
    ::symlink("missing/new.qlw", QFile::encodeName(d + QStringLiteral("/dangling.qlw")).constData());
    // Expected paths are canonical because the temp folder itself may lie below a link.
    const QString real = QFileInfo(d + QStringLiteral("/sync/deep/Notes.qlw")).canonicalFilePath();
    const QString base = QFileInfo(d).canonicalFilePath();
    // linked-folder/three.qlw must resolve ../two.qlw from the real sync folder. A dangling link
    // resolves to where its target would be, and a missing path to its canonical folder plus its
    // name, so a file not yet created still has a real path.
    const struct {
        const char *path;
        QString expected;
    } cases[] = {
        {"/sync/deep/Notes.qlw", real},
        {"/one.qlw", real},
        {"/two.qlw", real},
        {"/sync/three.qlw", real},
        {"/linked-folder/deep/Notes.qlw", real},
        {"/linked-folder/three.qlw", real},
        {"/dangling.qlw", base + QStringLiteral("/missing/new.qlw")},
        {"/absent.qlw", base + QStringLiteral("/absent.qlw")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resolveRealPath(d + QString::fromLatin1(c.path)), c.expected) << c.path;
    // A loop names no file.
    ::symlink("loop-b", QFile::encodeName(d + QStringLiteral("/loop-a")).constData());
    ::symlink("loop-a", QFile::encodeName(d + QStringLiteral("/loop-b")).constData());
    // Two links that name each other cannot be resolved and give an empty path.
    EXPECT_TRUE(resolveRealPath(d + QStringLiteral("/loop-a")).isEmpty());
}

// Leftovers of cut-short saves: old ones identical to a category go, other old ones become
// "Recovered" copies, young ones (a save in progress elsewhere) and other files stay.
TEST(SaveLeftovers, RecoveredOrRemovedWhenOld)
{
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    const QDateTime now(QDate(2026, 12, 12), QTime(12, 0, 0));
    // Writes a file with the leftover name pattern and sets its modification time minutesOld
    // before now. The now passed to recoverSaveLeftovers, not the clock, decides a leftover's age.
    const auto leftover = [&](const char *guid, const QByteArray &content, int minutesOld) {
        const QString path = d + QStringLiteral("QuilloryTempFile_{") + QString::fromLatin1(guid) + QStringLiteral("}.tmp");
        storagetest::writeAll(path, content);
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(now.addSecs(-60 * minutesOld), QFileDevice::FileModificationTime);
        return path;
    };
    storagetest::writeAll(d + QStringLiteral("Notes.qlw"), "current notes");
    // With the limit of 600 seconds used below, same, older (30 minutes) and other (11 minutes)
    // are old and young (5 minutes) is not. same holds exactly the bytes of Notes.qlw.
    const QString same = leftover("11111111-2222-3333-4444-555555555555", "current notes", 30);
    const QString older = leftover("AAAAAAAA-2222-3333-4444-555555555555", "older notes", 30);
    const QString other = leftover("BBBBBBBB-2222-3333-4444-555555555555", "half a sa", 11);
    const QString young = leftover("CCCCCCCC-2222-3333-4444-555555555555", "being written", 5);
    // It has the prefix but not the braced GUID, so it is not a leftover.
    const QString foreign = d + QStringLiteral("QuilloryTempFile_notours.tmp");
    storagetest::writeAll(foreign, "x");
    // This takes the name that older's copy would get, forcing the next free name with a number.
    storagetest::writeAll(d + QStringLiteral("Recovered 2026-12-12 11-30-00.qlw"), "an earlier recovery");

    // 600 is the age limit in seconds; passing now in fixes every leftover's age.
    const QStringList recovered = recoverSaveLeftovers(d, 600, now);
    EXPECT_FALSE(QFileInfo::exists(same));
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    // A copy is named Recovered plus the leftover's modification time. 12:00 minus 30 minutes
    // gives 11-30-00, which is taken, so " 2" is added; 11 minutes gives 11-49-00.
    const QString olderCopy = d + QStringLiteral("Recovered 2026-12-12 11-30-00 2.qlw");
    const QString otherCopy = d + QStringLiteral("Recovered 2026-12-12 11-49-00.qlw");
    // The test expects the returned copies in this order.
    EXPECT_EQ(recovered, (QStringList{olderCopy, otherCopy}));
    EXPECT_EQ(storagetest::readAll(olderCopy), QByteArray("older notes"));
    EXPECT_EQ(storagetest::readAll(otherCopy), QByteArray("half a sa"));
    // The earlier recovery and the category itself must stay untouched.
    EXPECT_EQ(storagetest::readAll(d + QStringLiteral("Recovered 2026-12-12 11-30-00.qlw")), QByteArray("an earlier recovery"));
    EXPECT_EQ(storagetest::readAll(d + QStringLiteral("Notes.qlw")), QByteArray("current notes"));
    // Recovered and removed leftovers are gone, and young is still too new, so a second call has
    // nothing to report.
    EXPECT_TRUE(recoverSaveLeftovers(d, 600, now).isEmpty()); // told once
}

// Counts the times a file is opened (by anybody) from now on.
class OpenCounter {
public:
    // The watch is nonblocking so that opens() can drain the pending events and stop. If inotify
    // cannot be set up, isValid() is false, and the tests assert on that before counting.
    explicit OpenCounter(const QString &path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_fd >= 0; }
    // Opens since the last call.
    int opens()
    {
        int n = 0;
        // Aligned for inotify_event so that the casts below read whole headers.
        alignas(inotify_event) char buffer[4096];
        // Reads until read returns 0 or fails; on the nonblocking descriptor, failure with EAGAIN
        // means the queue is empty.
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + got;) {
                const auto *e = reinterpret_cast<inotify_event *>(p);
                n += (e->mask & IN_OPEN) != 0;
                // Events have variable length: the fixed header plus len bytes of name, which
                // inotify leaves empty for a watch on a file itself.
                p += sizeof(inotify_event) + e->len;
            }
        }
        // Each call empties the queue, so the next call counts only newer opens.
        return n;
    }

private:
    int m_fd;
};

// Writes a leftover of a save with the given age; as user nobody when asOther (nothing when
// that is not possible here).
std::optional<QString> plantLeftover(const QString &folder, const char *guid, const QByteArray &content,
                                     const QDateTime &modified, bool asOther)
{
    // The same name pattern that the recovery looks for.
    const QString path = folder + QStringLiteral("/QuilloryTempFile_{") + QString::fromLatin1(guid) + QStringLiteral("}.tmp");
    const QByteArray name = QFile::encodeName(path);
    // Access and modification times are both set to modified, in whole seconds.
    const timespec times[2] = {{modified.toSecsSinceEpoch(), 0}, {modified.toSecsSinceEpoch(), 0}};
    // Returns 0 or 1 rather than bool because in the other-user case this is the child's exit
    // status. It uses only plain system calls, since asOtherUser runs it after fork.
    const auto write = [&]() {
        // O_EXCL makes a name that already exists a failure instead of writing into someone else's
        // file.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return 1;
        const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size()
            && ::futimens(fd, times) == 0;
        ::close(fd);
        return ok ? 0 : 1;
    };
    if (!asOther)
        return write() == 0 ? std::optional<QString>(path) : std::nullopt;
    // Nothing comes back when the process is not root or the user change fails, so the caller can
    // skip the case.
    const std::optional<int> r = privacytest::asOtherUser(write);
    if (!r || *r != 0)
        return std::nullopt;
    return path;
}

// In a folder shared with other users, a leftover's name says nothing about whose it is: only
// the user's own files are saves of the user's. Another user's file is neither renamed, nor
// removed, nor reported, nor even opened (however large, on every load).
TEST(SaveLeftovers, OnlyTheUsersOwnCount)
{
    struct Case {
        const char *name;
        unsigned folderMode;
        bool planted;      // by another user, else the user's own
        bool sameSize;     // as the category: bytes would have to be compared
        bool recovered;
    } cases[] = {
        {"another user's in a shared sticky folder", 01777, true, false, false},
        {"another user's of the category's size in a shared sticky folder", 01777, true, true, false},
        {"another user's in a folder open to everyone", 0777, true, false, false},
        {"the user's own in a shared sticky folder", 01777, false, false, true},
        {"the user's own of the category's size", 01777, false, true, true},
    };
    const QDateTime now = QDateTime::currentDateTime();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // QTemporaryDir's folder is opened to 0755 so that user nobody can pass through to the
        // shared folder inside it.
        privacytest::setMode(dir.path(), 0755);
        const QString folder = dir.path() + QStringLiteral("/shared");
        ASSERT_TRUE(QDir().mkpath(folder));
        // 01777 is open to everyone with the sticky bit set; 0777 is open without it.
        privacytest::setMode(folder, c.folderMode);
        const QByteArray category = "the user's category";
        storagetest::writeAll(folder + QStringLiteral("/Notes.qlw"), category);
        const QByteArray content = c.sameSize ? QByteArray("other bytes, same size") : QByteArray("planted text");
        // The sample is 3 bytes longer than the 19-byte category. Cutting it to 19 bytes gives the
        // same size with different bytes, so a size check alone cannot tell them apart.
        ASSERT_EQ(QByteArray("other bytes, same size").size(), category.size() + 3);
        const QByteArray planted = c.sameSize ? content.left(category.size()) : content;
        const std::optional<QString> leftover =
            plantLeftover(folder, "0A1B2C3D-1111-2222-3333-444455556666", planted, now.addSecs(-3600), c.planted);
        // Skipped only when another user cannot be taken on here, for example when not running as
        // root.
        if (!leftover) {
            std::cout << "[  SKIPPED ] " << c.name << ": no other user here\n";
            continue;
        }
        // Set up after planting, so only opens made by the recovery are counted.
        OpenCounter counter(*leftover);
        ASSERT_TRUE(counter.isValid());
        const QStringList recovered = recoverSaveLeftovers(folder, 600, now);
        if (c.recovered) {
            // The user's own leftover is recovered whatever its size. Its copy holds the planted
            // bytes, and the leftover itself is gone.
            ASSERT_EQ(recovered.size(), 1);
            EXPECT_EQ(storagetest::readAll(recovered[0]), planted);
            EXPECT_FALSE(QFileInfo::exists(*leftover));
            continue;
        }
        EXPECT_TRUE(recovered.isEmpty());
        // No IN_OPEN event means the recovery did not open another user's file at all, not even to
        // compare bytes with a same-size category.
        EXPECT_EQ(counter.opens(), 0) << "another user's file was opened";
        EXPECT_EQ(storagetest::readAll(*leftover), planted) << "left where it is";
        // No Recovered copy may appear for another user's file.
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("Recovered *")}).isEmpty());
    }
}

// A leftover that stays (here: every name for its copy is taken) is read once a run, not on
// every load; once it changes, it is another file and is looked at again.
TEST(SaveLeftovers, OneThatStaysIsReadOnce)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime modified = now.addSecs(-3600);
    storagetest::writeAll(d + QStringLiteral("/Notes.qlw"), "category bytes");
    const std::optional<QString> leftover =
        plantLeftover(d, "0A1B2C3D-1111-2222-3333-444455557777", "leftover bytes", modified, false);
    ASSERT_TRUE(leftover);
    // The copy's name comes from the leftover's modification time, so the test can build it here.
    const QString stem = d + QStringLiteral("/Recovered ") + modified.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    // Takes the stem itself and stem 2 through stem 99, so the copy finds no free name and the
    // leftover stays.
    for (int n = 1; n < 100; ++n)
        storagetest::writeAll(stem + (n == 1 ? QString() : u' ' + QString::number(n)) + QStringLiteral(".qlw"), "taken");
    OpenCounter counter(*leftover);
    ASSERT_TRUE(counter.isValid());
    // Each step runs one load and gives how often the leftover may be opened: once on first sight,
    // never again while unchanged, and once more after it changes.
    struct Step {
        const char *name;
        std::function<void()> before;
        int opens;
    } steps[] = {
        {"first load", {}, 1},
        {"second load", {}, 0},
        {"third load", {}, 0},
        {"changed since", [&] {
             QFile f(*leftover);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("!");
             f.flush();
             f.setFileTime(modified, QFileDevice::FileModificationTime); // the same time: another size
             counter.opens(); // this open is not the load's
         }, 1},
        {"and then once again", {}, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (step.before)
            step.before();
        // The copy can never be made, so no load reports anything.
        EXPECT_TRUE(recoverSaveLeftovers(d, 600, now).isEmpty());
        EXPECT_EQ(counter.opens(), step.opens);
        // A leftover that could not be copied must not be removed.
        EXPECT_TRUE(QFileInfo::exists(*leftover));
    }
}

} // namespace
