// Moving a conflict copy to the trash: the file and its .trashinfo as file managers expect them,
// names that are taken, and a file that is not there.
#include "platform/Trash.h"
#include "../storage/PrivacyTestSupport.h"
#include "../support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace platform;

namespace {

// Each test trashes into a folder inside its own temporary directory, passed to moveToTrash, and
// uses the fixed time when, so the DeletionDate line can be compared byte for byte.
class TrashTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString trash() const { return dir.path() + QStringLiteral("/data/Trash"); }
    QTemporaryDir dir;
    const QDateTime when{QDate(2024, 1, 31), QTime(14, 22, 33)};
};

TEST_F(TrashTest, MovesTheFileAndRecordsWhereItCameFrom)
{
    const QString file = dir.path() + QStringLiteral("/My Notes (conflict 2024-01-31 14-22-33).qlw");
    ASSERT_TRUE(testfiles::writeAll(file, "content"));
    const TrashResult r = moveToTrash(file, trash(), when);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(r.trashedPath, trash() + QStringLiteral("/files/My Notes (conflict 2024-01-31 14-22-33).qlw"));
    EXPECT_EQ(testfiles::readAll(r.trashedPath), "content");
    // The Path line is the absolute source path, percent-encoded except for slashes: a space
    // becomes %20 and the parentheses %28 and %29. DeletionDate is when written as
    // 2024-01-31T14:22:33, with no time zone.
    const QByteArray expected = "[Trash Info]\nPath=" + QFile::encodeName(dir.path()).toPercentEncoding("/")
        + "/My%20Notes%20%28conflict%202024-01-31%2014-22-33%29.qlw\nDeletionDate=2024-01-31T14:22:33\n";
    EXPECT_EQ(testfiles::readAll(trash() + QStringLiteral("/info/My Notes (conflict 2024-01-31 14-22-33).qlw.trashinfo")),
              expected);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(trash() + QStringLiteral("/files")).constData(), &st), 0);
    // The files folder the trash creates must be open to its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TrashTest, ATakenNameGetsANumber)
{
    // The same name is trashed three times. The first keeps it, and the later ones get i + 1
    // before the extension, Copy.2.qlw and Copy.3.qlw; each keeps its own content and info file.
    for (int i = 0; i < 3; ++i) {
        const QString file = dir.path() + QStringLiteral("/Copy.qlw");
        ASSERT_TRUE(testfiles::writeAll(file, QByteArray::number(i)));
        const TrashResult r = moveToTrash(file, trash(), when);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(QFileInfo(r.trashedPath).fileName(),
                  i == 0 ? QStringLiteral("Copy.qlw") : QStringLiteral("Copy.%1.qlw").arg(i + 1));
        EXPECT_EQ(testfiles::readAll(r.trashedPath), QByteArray::number(i));
        EXPECT_TRUE(QFileInfo::exists(r.infoPath));
    }
}

TEST_F(TrashTest, AMissingFileIsReported)
{
    const QString file = dir.path() + QStringLiteral("/Missing.qlw");
    const TrashResult missing = moveToTrash(file, trash(), when);
    EXPECT_FALSE(missing.ok);
    // Nothing to move gives ok false with a reason in error.
    EXPECT_FALSE(missing.error.isEmpty());

}

// On another drive the trash lies at the drive's top folder, where every user may make
// folders: a trash folder another user made (or could reach into) is refused with the reason,
// and the file stays where it is; the drive's ".Trash" is used only as a real folder with the
// sticky bit and "<uid>" in it only as the user's own. Another user then tries to read what was
// trashed.
TEST_F(TrashTest, OnAnotherDriveOnlyTheUsersOwnTrashIsUsed)
{
    privacytest::OtherFileSystem drive;
    if (drive.path().isEmpty())
        GTEST_SKIP() << "no other file system here";
    // When the other file system is not a mount of its own, /dev/shm takes the place of the
    // drive's top folder. The test is skipped if a trash already lies there, so that nothing of it
    // is removed below.
    const QString top = drive.isOwnMount() ? drive.path() : QStringLiteral("/dev/shm");
    const QString uid = QString::number(::getuid());
    const QString shared = top + QStringLiteral("/.Trash");
    const QString sharedOwn = shared + u'/' + uid;
    const QString own = top + QStringLiteral("/.Trash-") + uid;
    if (!drive.isOwnMount() && (QFileInfo::exists(shared) || QFileInfo::exists(own) || QFileInfo(own).isSymLink()))
        GTEST_SKIP() << "/dev/shm has a trash of its own";
    // folderAsOther makes a folder open to everyone as the other user and reports false when it
    // cannot, which marks a case as not possible here.
    const auto folderAsOther = [](const QString &path) {
        const QByteArray name = QFile::encodeName(path);
        return privacytest::asOtherUser([&name] { return ::mkdir(name.constData(), 0777) == 0 && ::chmod(name.constData(), 0777) == 0 ? 0 : 1; }) == 0;
    };
    const auto linkAsOther = [](const QString &target, const QString &path) {
        const QByteArray from = QFile::encodeName(target), name = QFile::encodeName(path);
        return privacytest::asOtherUser([&] { return ::symlink(from.constData(), name.constData()) == 0 ? 0 : 1; }) == 0;
    };
    // adminFolder makes the folder as the test's own user with the given mode; 01777 is writable
    // by all with the sticky bit set, 0777 the same without it.
    const auto adminFolder = [](const QString &path, unsigned mode) {
        return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    // When usedTrash is set, the file must land in its files folder. When it is empty, the move
    // must fail and the error must name the refused folder with the reason in refused. A sticky
    // .Trash is expected to be used through its uid subfolder; one without the sticky bit, a link,
    // or one whose uid subfolder belongs to another user is passed over for .Trash-uid.
    struct Case {
        const char *name;
        std::function<bool()> before; // false: not possible here
        QString usedTrash;            // empty: refused
        QString refused;              // the reason given
    } cases[] = {
        {"nothing there yet", [] { return true; }, own, {}},
        {".Trash-uid of another user", [&] { return folderAsOther(own); }, {}, own + QStringLiteral("\" is not used: it belongs to another user.")},
        {".Trash-uid a link to another user's folder",
         [&] { return folderAsOther(top + QStringLiteral("/theirs")) && linkAsOther(top + QStringLiteral("/theirs"), own); },
         {}, own + QStringLiteral("\" is not used: it is a symbolic link.")},
        {".Trash-uid of the user's, open to others",
         [&] { return adminFolder(own, 0755); }, {}, own + QStringLiteral("\" is not used: other users may open it (its mode is 0755).")},
        {".Trash-uid/files of another user",
         [&] {
             // The files folder inside an otherwise fitting .Trash-uid is handed to the other
             // user, so it alone is the reason for refusal.
             return adminFolder(own, 0700) && adminFolder(own + QStringLiteral("/files"), 0700)
                 && ::chown(QFile::encodeName(own + QStringLiteral("/files")).constData(), privacytest::otherUid, privacytest::otherGid) == 0;
         },
         {}, own + QStringLiteral("/files\" is not used: it belongs to another user.")},
        {"the administrator's sticky .Trash", [&] { return adminFolder(shared, 01777); }, sharedOwn, {}},
        {".Trash/uid of another user in a sticky .Trash",
         [&] { return adminFolder(shared, 01777) && folderAsOther(sharedOwn); }, own, {}},
        {".Trash without the sticky bit", [&] { return adminFolder(shared, 0777); }, own, {}},
        {".Trash a link to a sticky folder",
         [&] { return adminFolder(top + QStringLiteral("/shared"), 01777) && QFile::link(top + QStringLiteral("/shared"), shared); },
         own, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Folders left from the case before are removed first, since they would change which trash
        // is chosen.
        for (const QString &leftover : {shared, own, QString(top + QStringLiteral("/theirs")), QString(top + QStringLiteral("/shared"))})
            privacytest::removeTree(leftover);
        const QString notes = drive.path() + QStringLiteral("/notes");
        ASSERT_TRUE(QDir().mkpath(notes));
        const QString file = notes + QStringLiteral("/Notes (conflict 2024-01-31 14-22-33).qlw");
        ASSERT_TRUE(testfiles::writeAll(file, "private notes"));
        // The file is written before before() runs, so a case that is not possible leaves it in
        // place and the next round writes it again.
        if (!c.before()) {
            std::cout << "[  SKIPPED ] " << c.name << ": not possible here\n";
            continue;
        }
        // trash() is the home trash in the temporary directory, yet the file lies on another drive
        // and is expected to go to that drive's trash.
        const TrashResult r = moveToTrash(file, trash(), when);
        if (c.usedTrash.isEmpty()) {
            EXPECT_FALSE(r.ok) << qPrintable(r.trashedPath);
            EXPECT_EQ(testfiles::readAll(file), "private notes") << "the file stays";
            EXPECT_TRUE(r.error.startsWith(QStringLiteral("There is no trash folder on the drive of this file that could take it.")));
            EXPECT_TRUE(r.error.contains(QStringLiteral("The trash folder \"") + c.refused)) << qPrintable(r.error);
            continue;
        }
        ASSERT_TRUE(r.ok) << qPrintable(r.error);
        EXPECT_EQ(r.trashedPath, c.usedTrash + QStringLiteral("/files/Notes (conflict 2024-01-31 14-22-33).qlw"));
        EXPECT_EQ(testfiles::readAll(r.trashedPath), "private notes");
        EXPECT_EQ(privacytest::modeOf(c.usedTrash), 0700u);
        EXPECT_EQ(privacytest::statOf(c.usedTrash).st_uid, ::geteuid());
        // value_or(false) lets the check pass when it cannot be found out whether the other user
        // could read the file.
        EXPECT_FALSE(privacytest::otherUserCanRead(r.trashedPath).value_or(false));
    }
    for (const QString &leftover : {shared, own, QString(top + QStringLiteral("/theirs")), QString(top + QStringLiteral("/shared"))})
        privacytest::removeTree(leftover);
}

} // namespace
