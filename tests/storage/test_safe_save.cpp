#include "StorageTestSupport.h"
#include "storage/CategoryFormat.h"
#include "storage/SafeSave.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <QtEndian>

#include <csignal>
#include <iostream>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace storage;
using storagetest::readAll;
using storagetest::writeAll;

namespace {

struct SaveFixture {
    QTemporaryDir dir;
    QString categoryFolder;
    QString tempFolder;
    QString path;
    QByteArray oldContent = serializeCategory(storagetest::sampleCategory(3, 4, 5));
    QByteArray newContent = serializeCategory(storagetest::sampleCategory(4, 4, 20));

    SaveFixture()
    {
        categoryFolder = dir.path() + QStringLiteral("/db/");
        tempFolder = dir.path() + QStringLiteral("/tmp/");
        QDir().mkpath(categoryFolder);
        QDir().mkpath(tempFolder);
        path = categoryFolder + QStringLiteral("Notes.qlw");
        writeAll(path, oldContent);
    }
    QStringList strays(const QString &folder) const
    {
        return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files);
    }
};

TEST(SafeSave, SavesAndLeavesNothingBehind)
{
    for (bool otherFileSystem : {false, true}) {
        SaveFixture fx;
        FaultyFileSystem fs;
        fs.treatAsOtherFileSystem(otherFileSystem);
        QFile::setPermissions(fx.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::WriteGroup);
        const SaveOutcome out = saveFileSafely(fx.path, fx.newContent, fx.tempFolder, QString(), fs);
        EXPECT_EQ(out.status, SaveOutcome::Saved);
        EXPECT_EQ(readAll(fx.path), fx.newContent);
        EXPECT_EQ(out.stamp, getFileTimestamp(fx.path));
        EXPECT_TRUE(fx.strays(fx.categoryFolder).isEmpty());
        EXPECT_TRUE(fx.strays(fx.tempFolder).isEmpty());
        EXPECT_TRUE(out.messages.empty());
        // The new file keeps the old one's permissions.
        EXPECT_TRUE(QFileInfo(fx.path).permissions() & QFileDevice::WriteGroup);
    }
}

TEST(SafeSave, EveryFailingStepKeepsTheOldFileOrTheNewContent)
{
    struct Case {
        const char *name;
        SaveStep step;
        bool outOfSpace;
        bool otherFileSystem;
        SaveOutcome::Status status;
        const char *error; // first Error message
    } cases[] = {
        {"create temp", SaveStep::CreateTemp, false, false, SaveOutcome::Fatal, "Cannot save!\r\nCould not create temporary file in:"},
        {"write", SaveStep::Write, false, false, SaveOutcome::NotSaved, nullptr},
        {"out of space", SaveStep::Write, true, false, SaveOutcome::NotSaved, nullptr},
        {"sync", SaveStep::SyncTemp, false, false, SaveOutcome::NotSaved, nullptr},
        {"copy beside", SaveStep::CopyBeside, false, true, SaveOutcome::Fatal, "Cannot save: Rename of the temporary category is not possible!"},
        {"out of space beside", SaveStep::CopyBeside, true, true, SaveOutcome::Fatal, "Cannot save: Rename of the temporary category is not possible!"},
        {"no hard links: the backup is a copy", SaveStep::LinkBackup, false, false, SaveOutcome::Saved, nullptr},
        {"backup", SaveStep::CopyBackup, false, false, SaveOutcome::Fatal, "Cannot save!\r\nCheck if the category file or the location still exists!"},
        {"close", SaveStep::Cleanup, false, false, SaveOutcome::NotSaved, nullptr},
        {"move into place", SaveStep::MoveIntoPlace, false, false, SaveOutcome::Fatal, "Cannot save: Rename of the temporary category is not possible!"},
        {"move into place, other fs", SaveStep::MoveIntoPlace, false, true, SaveOutcome::Fatal, "Cannot save: Rename of the temporary category is not possible!"},
        {"sync folder", SaveStep::SyncFolder, false, false, SaveOutcome::Saved, "The category was saved, but the system could not confirm"},
        {"delete backup", SaveStep::DeleteBackup, false, false, SaveOutcome::Saved, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveFixture fx;
        FaultyFileSystem fs;
        fs.treatAsOtherFileSystem(c.otherFileSystem);
        if (c.outOfSpace)
            fs.runOutOfSpaceAfter(c.step, fx.newContent.size() / 2);
        else if (c.step == SaveStep::Cleanup)
            fs.failCloseAt(SaveStep::Write);
        else
            fs.failAt(c.step);
        const SaveOutcome out = saveFileSafely(fx.path, fx.newContent, fx.tempFolder, QString(), fs);
        EXPECT_EQ(out.status, c.status);
        const QByteArray now = readAll(fx.path);
        if (c.status == SaveOutcome::Saved) {
            EXPECT_EQ(now, fx.newContent);
            // A backup that cannot be deleted, or that is kept because the folder could not be
            // synced, stays beside the file, holding the old content.
            if (c.step == SaveStep::DeleteBackup || c.step == SaveStep::SyncFolder) {
                const QStringList backups = fx.strays(fx.categoryFolder);
                ASSERT_EQ(backups.size(), 1);
                EXPECT_EQ(readAll(fx.categoryFolder + backups[0]), fx.oldContent);
            } else {
                EXPECT_TRUE(fx.strays(fx.categoryFolder).isEmpty());
            }
            // A folder that could not be synced is reported, naming the kept backup.
            if (c.error) {
                ASSERT_EQ(out.messages.size(), 1u);
                EXPECT_EQ(out.messages[0].kind, SaveMessage::Error);
                EXPECT_TRUE(out.messages[0].text.startsWith(QString::fromLatin1(c.error)));
                EXPECT_TRUE(out.messages[0].text.endsWith(out.keptBackup));
                EXPECT_EQ(QFileInfo(out.keptBackup).fileName(), fx.strays(fx.categoryFolder).value(0));
            } else {
                EXPECT_TRUE(out.messages.empty());
            }
            continue;
        }
        EXPECT_EQ(now, fx.oldContent); // the old file is untouched
        if (c.status == SaveOutcome::NotSaved) {
            EXPECT_TRUE(out.retryQuestion.startsWith(u"Could not save the file " + fx.path + u"\r\n"));
            EXPECT_TRUE(fx.strays(fx.tempFolder).isEmpty());
            continue;
        }
        bool sawError = false;
        for (const SaveMessage &m : out.messages)
            if (m.kind == SaveMessage::Error && !sawError) {
                sawError = true;
                EXPECT_TRUE(m.text.startsWith(QString::fromLatin1(c.error))) << qPrintable(m.text);
            }
        EXPECT_TRUE(sawError);
        if (c.step == SaveStep::CreateTemp)
            continue;
        // The temp file named to the user holds the whole new content.
        ASSERT_FALSE(out.tempFile.isEmpty());
        EXPECT_EQ(readAll(out.tempFile), fx.newContent);
        EXPECT_EQ(out.messages.back().kind, SaveMessage::Info);
        EXPECT_EQ(out.messages.back().text,
                  u"Your file is saved in this temporary file:\r\n" + QFileInfo(out.tempFile).fileName() +
                      u"\r\n\r\nIn this path:\r\n" + fx.tempFolder);
        // Nothing of the save is left beside the category file.
        EXPECT_TRUE(fx.strays(fx.categoryFolder).isEmpty());
    }
}

TEST(SafeSave, FallbackTempFolderAndMissingFile)
{
    SaveFixture fx;
    const QString missing = fx.dir.path() + QStringLiteral("/gone/");
    SaveOutcome out = saveFileSafely(fx.path, fx.newContent, missing, fx.tempFolder);
    EXPECT_EQ(out.status, SaveOutcome::Saved);
    EXPECT_EQ(out.tempFolder, fx.tempFolder);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].kind, SaveMessage::PlainError);

}

// A save through a symbolic link replaces the real file and keeps the link.
TEST(SafeSave, SavesThroughSymbolicLinks)
{
    SaveFixture fx;
    const QString synced = fx.dir.path() + QStringLiteral("/synced/");
    QDir().mkpath(synced);
    const QString real = synced + QStringLiteral("Notes.qlw");
    QFile::rename(fx.path, real);
    ::symlink("../synced/Notes.qlw", QFile::encodeName(fx.path).constData());
    const SaveOutcome out = saveFileSafely(fx.path, fx.newContent, fx.tempFolder, QString(), realFileSystem(),
                                           getFileTimestamp(fx.path));
    EXPECT_EQ(out.status, SaveOutcome::Saved);
    EXPECT_TRUE(QFileInfo(fx.path).isSymLink());
    EXPECT_EQ(readAll(real), fx.newContent);
    EXPECT_TRUE(fx.strays(synced).isEmpty());
    EXPECT_TRUE(fx.strays(fx.categoryFolder).isEmpty());
}

// With the stamp of the last load or save, a file that somebody else replaced meanwhile keeps
// their version (ours goes into a conflict copy), and a file or folder that is away is left
// alone: nothing is created, the caller keeps the changes.
TEST(SafeSave, NeverOverwritesAnotherSaveOrRecreatesAMissingFile)
{
    const QByteArray theirs = "their version";
    struct Case {
        const char *name;
        bool replaceBefore;  // another instance saved before this save began
        bool replaceDuring;  // ... while this save was writing its temporary file
        bool removeFile;     // the file is gone
        bool removeFolder;   // the folder is gone (a drive or share that is away)
        SaveOutcome::Status status;
    } cases[] = {
        {"unchanged", false, false, false, false, SaveOutcome::Saved},
        {"replaced before", true, false, false, false, SaveOutcome::Conflict},
        {"replaced while writing", false, true, false, false, SaveOutcome::Conflict},
        {"file gone", false, false, true, false, SaveOutcome::NotSaved},
        {"folder gone", false, false, false, true, SaveOutcome::NotSaved},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveFixture fx;
        const FileStamp loaded = getFileTimestamp(fx.path);
        const auto replace = [&] {
            // Another instance's save: a new file renamed over the old one.
            writeAll(fx.path + QStringLiteral(".other"), theirs);
            QFile::remove(fx.path);
            QFile::rename(fx.path + QStringLiteral(".other"), fx.path);
        };
        FaultyFileSystem fs;
        if (c.replaceBefore)
            replace();
        if (c.replaceDuring)
            fs.runBefore(SaveStep::SyncTemp, replace);
        if (c.removeFile)
            QFile::remove(fx.path);
        if (c.removeFolder)
            QDir(fx.categoryFolder).removeRecursively();
        const SaveOutcome out = saveFileSafely(fx.path, fx.newContent, fx.tempFolder, QString(), fs, loaded);
        EXPECT_EQ(out.status, c.status);
        EXPECT_TRUE(fx.strays(fx.tempFolder).isEmpty());
        switch (c.status) {
        case SaveOutcome::Saved:
            EXPECT_EQ(readAll(fx.path), fx.newContent);
            break;
        case SaveOutcome::Conflict:
            EXPECT_EQ(readAll(fx.path), theirs);
            EXPECT_EQ(readAll(out.conflictCopy), fx.newContent);
            EXPECT_TRUE(QFileInfo(out.conflictCopy).fileName().startsWith(u"Notes (conflict "));
            EXPECT_EQ(QFileInfo(out.conflictCopy).absolutePath() + u'/', fx.categoryFolder);
            EXPECT_TRUE(fx.strays(fx.categoryFolder).isEmpty());
            break;
        default:
            EXPECT_FALSE(QFileInfo::exists(fx.path));
            EXPECT_EQ(QFileInfo::exists(fx.categoryFolder), !c.removeFolder);
            EXPECT_FALSE(out.retryQuestion.isEmpty());
            break;
        }
    }
}

// The stamp a save returns is the one of the file it wrote, taken before the rename: a save by
// another instance right after ours is not taken for ours, also within one clock tick.
TEST(SafeSave, StampIsTheWrittenFiles)
{
    SaveFixture fx;
    SaveOutcome first = saveFileSafely(fx.path, fx.newContent, fx.tempFolder);
    SaveOutcome second = saveFileSafely(fx.path, fx.newContent, fx.tempFolder);
    EXPECT_EQ(second.stamp, getFileTimestamp(fx.path));
    EXPECT_NE(first.stamp.inode, second.stamp.inode);
    // Same time and size, another file: another stamp.
    FileStamp sameTime = second.stamp;
    sameTime.inode = first.stamp.inode;
    EXPECT_NE(sameTime, second.stamp);

    FaultyFileSystem fs;
    fs.runBefore(SaveStep::SyncFolder, [&] {
        writeAll(fx.path + QStringLiteral(".other"), fx.newContent);
        ::rename(QFile::encodeName(fx.path + QStringLiteral(".other")).constData(), QFile::encodeName(fx.path).constData());
    });
    const SaveOutcome out = saveFileSafely(fx.path, fx.newContent, fx.tempFolder, QString(), fs, second.stamp);
    EXPECT_EQ(out.status, SaveOutcome::Saved);
    EXPECT_NE(out.stamp, getFileTimestamp(fx.path));
}

// Every fsync of a save is needed: the temporary file's, the copy's beside the category (temp
// folder on another file system), and the folder's. Each failure is reported.
TEST(SafeSave, EverySyncIsMadeAndEachFailureReported)
{
    for (bool otherFileSystem : {false, true}) {
        SCOPED_TRACE(otherFileSystem ? "other file system" : "same file system");
        const int expected = otherFileSystem ? 3 : 2;
        {
            SaveFixture fx;
            FaultyFileSystem fs;
            fs.treatAsOtherFileSystem(otherFileSystem);
            ASSERT_EQ(saveFileSafely(fx.path, fx.newContent, fx.tempFolder, QString(), fs).status, SaveOutcome::Saved);
            EXPECT_EQ(fs.syncCount(), expected);
        }
        for (int n = 0; n < expected; ++n) {
            SCOPED_TRACE(n);
            SaveFixture fx;
            FaultyFileSystem fs;
            fs.treatAsOtherFileSystem(otherFileSystem);
            fs.failSyncNumber(n);
            const SaveOutcome out = saveFileSafely(fx.path, fx.newContent, fx.tempFolder, QString(), fs);
            const bool reported = out.status != SaveOutcome::Saved || !out.messages.empty();
            EXPECT_TRUE(reported);
            EXPECT_TRUE(readAll(fx.path) == fx.oldContent || readAll(fx.path) == fx.newContent);
        }
    }
}

// Two mounts of one device (bind mounts: containers, sandboxes) share a device number, but a
// rename between them fails with EXDEV: the save then goes through a copy beside the file.
TEST(SafeSave, RenameAcrossMountsOfOneDevice)
{
    SaveFixture fx;
    FaultyFileSystem fs;
    fs.renamesCrossDevice(fx.tempFolder);
    const SaveOutcome out = saveFileSafely(fx.path, fx.newContent, fx.tempFolder, QString(), fs);
    EXPECT_EQ(out.status, SaveOutcome::Saved);
    EXPECT_EQ(readAll(fx.path), fx.newContent);
    EXPECT_TRUE(fx.strays(fx.categoryFolder).isEmpty());
    EXPECT_TRUE(fx.strays(fx.tempFolder).isEmpty());

    // The same with a real bind mount, where the system allows mounting.
    SaveFixture real;
    const QString mountPoint = real.dir.path() + QStringLiteral("/bound/");
    QDir().mkpath(mountPoint);
    if (::mount(QFile::encodeName(real.tempFolder).constData(), QFile::encodeName(mountPoint).constData(), nullptr,
                MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not allowed here";
    const SaveOutcome bound = saveFileSafely(real.path, real.newContent, mountPoint);
    ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    EXPECT_EQ(bound.status, SaveOutcome::Saved);
    EXPECT_EQ(readAll(real.path), real.newContent);
    EXPECT_TRUE(real.strays(real.categoryFolder).isEmpty());
}

// The new file keeps the old one's group (a shared folder's setgid group) and access list.
TEST(SafeSave, KeepsGroupAndAccessList)
{
    SaveFixture fx;
    const QByteArray name = QFile::encodeName(fx.path);
    struct stat st;
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    // A group other than ours where we may give one (as root), else our own.
    const gid_t group = ::geteuid() == 0 ? gid_t(4242) : st.st_gid;
    ASSERT_EQ(::chown(name.constData(), uid_t(-1), group), 0);
    ::chmod(name.constData(), 0664);
    // user::rw- user:4243:rw- group::r-- mask::rw- other::r-- (the kernel's binary form).
    const auto entry = [](quint16 tag, quint16 perm, quint32 id) {
        QByteArray e(8, '\0');
        qToLittleEndian(tag, e.data());
        qToLittleEndian(perm, e.data() + 2);
        qToLittleEndian(id, e.data() + 4);
        return e;
    };
    QByteArray acl(4, '\0');
    qToLittleEndian(quint32(2), acl.data());
    acl += entry(0x01, 6, quint32(-1)) + entry(0x02, 6, 4243) + entry(0x04, 4, quint32(-1)) +
           entry(0x10, 6, quint32(-1)) + entry(0x20, 4, quint32(-1));
    const bool hasAcl = ::setxattr(name.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) == 0;

    const SaveOutcome out = saveFileSafely(fx.path, fx.newContent, fx.tempFolder);
    ASSERT_EQ(out.status, SaveOutcome::Saved);
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    if (!hasAcl)
        GTEST_SKIP() << "this file system keeps no access lists";
    char back[256];
    const ssize_t n = ::getxattr(name.constData(), "system.posix_acl_access", back, sizeof back);
    ASSERT_GT(n, 0);
    EXPECT_EQ(QByteArray(back, int(n)), acl);
}

// A child saves a large category over and over and is killed at random moments; the file
// always holds one whole version, and saves do complete. Once with the temp folder on the
// category's file system, once on another one (a tmpfs) when the machine has one.
TEST(SafeSave, SurvivesKillAtAnyMoment)
{
    const QString shm = QStringLiteral("/dev/shm");
    for (bool otherFileSystem : {false, true}) {
        SCOPED_TRACE(otherFileSystem ? "temp folder on a tmpfs" : "temp folder on the same file system");
        SaveFixture fx;
        QTemporaryDir tmpfsDir(shm + QStringLiteral("/quillory-XXXXXX"));
        QString tempFolder = fx.tempFolder;
        if (otherFileSystem) {
            if (!tmpfsDir.isValid() || realFileSystem().sameFileSystem(tmpfsDir.path(), fx.categoryFolder)) {
                ADD_FAILURE() << "no tmpfs at /dev/shm to put the temp folder on";
                continue;
            }
            tempFolder = tmpfsDir.path() + u'/';
        }
        const QByteArray a = serializeCategory(storagetest::sampleCategory(50, 9, 8));
        const QByteArray b = serializeCategory(storagetest::sampleCategory(50, 9, 9));
        ASSERT_GT(a.size(), 1000000);
        writeAll(fx.path, a);
        // Completed saves, counted by the child in memory shared with this process.
        auto *completed = static_cast<int *>(::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE,
                                                     MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(completed, MAP_FAILED);
        *completed = 0;
        std::mt19937 random(12345);
        for (int round = 0; round < 20; ++round) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (int i = 0;; ++i)
                    if (saveFileSafely(fx.path, i % 2 ? a : b, tempFolder).status == SaveOutcome::Saved)
                        __atomic_add_fetch(completed, 1, __ATOMIC_SEQ_CST);
            }
            ::usleep(useconds_t(2000 + random() % 150000));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            const QByteArray now = readAll(fx.path);
            EXPECT_TRUE(now == a || now == b) << "round " << round << ", " << now.size() << " bytes";
            EXPECT_EQ(loadCategoryFile(fx.path, 0, nullptr).state, RESULT_LOADSAVEOKAY);
        }
        EXPECT_GT(*completed, 0) << "no save finished before the kills";
        std::cout << "[          ] " << *completed << " saves completed in 20 rounds\n";
        ::munmap(completed, sizeof(int));
    }
}

} // namespace
