#include "PrivacyTestSupport.h"
#include "StorageTestSupport.h"
#include "storage/CategoryFiles.h"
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

// --- Privacy: a category only its owner may read (0600), in a folder others may enter --------

// The note text of a private category is nobody else's at any moment: every file a save or a
// copy writes is closed to others while it is half written (whatever the umask), on the same
// and on another file system. Another user tries to read it at that moment.
TEST(SafeSavePrivacy, HalfWrittenFilesAreTheUsersAlone)
{
    enum class Action { Save, ConflictCopy, UnsavedCopy };
    struct Case {
        const char *name;
        Action action;
        SaveStep watched;           // the step whose file is looked at, half written
        bool inCategoryFolder;      // where that file is (else in the temp folder)
        bool realOtherFileSystem;   // the temp folder lies on a tmpfs
        std::function<void(FaultyFileSystem &)> setUp;
    } cases[] = {
        {"temporary file", Action::Save, SaveStep::Write, false, false, {}},
        {"copy beside, temp folder on another file system", Action::Save, SaveStep::CopyBeside, true, false,
         [](FaultyFileSystem &fs) { fs.treatAsOtherFileSystem(true); }},
        {"copy beside, temp folder on a tmpfs", Action::Save, SaveStep::CopyBeside, true, true, {}},
        {"backup where hard links fail", Action::Save, SaveStep::CopyBackup, true, false,
         [](FaultyFileSystem &fs) { fs.failAt(SaveStep::LinkBackup); }},
        {"conflict copy", Action::ConflictCopy, SaveStep::Write, true, false, {}},
        {"unsaved copy", Action::UnsavedCopy, SaveStep::Write, true, false, {}},
    };
    const privacytest::ScopedUmask umask(022);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveFixture fx;
        privacytest::OtherFileSystem tmpfs;
        QString tempFolder = fx.tempFolder;
        if (c.realOtherFileSystem) {
            if (tmpfs.path().isEmpty()) {
                std::cout << "[  SKIPPED ] " << c.name << ": no other file system here\n";
                continue;
            }
            tempFolder = tmpfs.path() + QStringLiteral("/tmp/");
            QDir().mkpath(tempFolder);
            privacytest::setMode(tempFolder, 0777);
        }
        // Folders anybody may enter, a category only its owner may read.
        for (const QString &folder : {fx.dir.path(), fx.categoryFolder, fx.tempFolder})
            privacytest::setMode(folder, 0755);
        privacytest::setMode(fx.path, 0600);

        FaultyFileSystem fs;
        if (c.setUp)
            c.setUp(fs);
        QStringList looked;   // the files seen half written
        QStringList exposed;  // ... and what was wrong with them
        fs.runWhileWriting(c.watched, [&] {
            const QString folder = c.inCategoryFolder ? fx.categoryFolder : tempFolder;
            for (const QString &name : QDir(folder).entryList(QDir::Files)) {
                if (name == QStringLiteral("Notes.qlw"))
                    continue;
                const QString file = folder + name;
                looked.append(name);
                if (privacytest::modeOf(file) & 077)
                    exposed.append(QStringLiteral("%1 has the mode %2").arg(name).arg(privacytest::modeOf(file), 0, 8));
                if (privacytest::otherUserCanRead(file).value_or(false))
                    exposed.append(name + QStringLiteral(" was read by another user"));
            }
        });
        switch (c.action) {
        case Action::Save:
            EXPECT_EQ(saveFileSafely(fx.path, fx.newContent, tempFolder, QString(), fs).status, SaveOutcome::Saved);
            EXPECT_EQ(readAll(fx.path), fx.newContent);
            EXPECT_EQ(privacytest::modeOf(fx.path), 0600u);
            break;
        case Action::ConflictCopy:
        case Action::UnsavedCopy:
            EXPECT_FALSE(writeCopyBeside(fx.path, fx.newContent, c.action == Action::UnsavedCopy ? u"unsaved" : u"conflict",
                                         tempFolder, QDateTime::currentDateTime(), fs)
                             .isEmpty());
            break;
        }
        EXPECT_FALSE(looked.isEmpty()) << "no file was written at that step";
        EXPECT_TRUE(exposed.isEmpty()) << qPrintable(exposed.join(u"; "));
    }
}

// A copy that stays beside the category (a backup kept, a conflict or unsaved copy, a damaged
// file moved aside to another file system) has the category's mode when it is complete,
// never a wider one, whatever the umask; the owner may always read and write it.
TEST(SafeSavePrivacy, CopiesHaveTheCategorysModeNeverAWiderOne)
{
    enum class Copy { KeptBackupCopy, ConflictCopy, UnsavedCopy, DamagedFileOnAnotherFileSystem };
    struct Case {
        const char *name;
        Copy copy;
    } kinds[] = {
        {"backup kept (a copy: no hard links, the folder not synced)", Copy::KeptBackupCopy},
        {"conflict copy", Copy::ConflictCopy},
        {"unsaved copy", Copy::UnsavedCopy},
        {"damaged file moved to a temp folder on another file system", Copy::DamagedFileOnAnotherFileSystem},
    };
    struct ModeCase {
        unsigned original;
        unsigned copy;
    } modes[] = {{0600, 0600}, {0640, 0640}, {0604, 0604}, {0660, 0660}, {0400, 0600}};
    const privacytest::ScopedUmask umask(0);
    for (const Case &kind : kinds) {
        for (const ModeCase &m : modes) {
            SCOPED_TRACE(QStringLiteral("%1, category %2").arg(QLatin1String(kind.name)).arg(m.original, 0, 8).toStdString());
            SaveFixture fx;
            privacytest::setMode(fx.path, m.original);
            QString copy;
            QByteArray expected = fx.newContent;
            switch (kind.copy) {
            case Copy::KeptBackupCopy: {
                FaultyFileSystem fs;
                fs.failAt(SaveStep::LinkBackup);
                fs.failSyncNumber(2); // the temp file, the backup copy, then the folder
                const SaveOutcome out = saveFileSafely(fx.path, fx.newContent, fx.tempFolder, QString(), fs);
                ASSERT_EQ(out.status, SaveOutcome::Saved);
                copy = out.keptBackup;
                expected = fx.oldContent;
                break;
            }
            case Copy::ConflictCopy:
                copy = writeConflictCopy(fx.path, fx.newContent, fx.tempFolder);
                break;
            case Copy::UnsavedCopy:
                copy = writeCopyBeside(fx.path, fx.newContent, u"unsaved", fx.tempFolder);
                break;
            case Copy::DamagedFileOnAnotherFileSystem: {
                privacytest::OtherFileSystem tmpfs;
                if (tmpfs.path().isEmpty())
                    GTEST_SKIP() << "no other file system here";
                const QString moved = moveDamagedFileAside(fx.path, tmpfs.path(), QStringLiteral("Category"));
                ASSERT_FALSE(moved.isEmpty());
                EXPECT_FALSE(QFileInfo::exists(fx.path));
                EXPECT_EQ(readAll(moved), fx.oldContent);
                EXPECT_EQ(privacytest::modeOf(moved), m.copy);
                continue;
            }
            }
            ASSERT_FALSE(copy.isEmpty());
            EXPECT_EQ(QFileInfo(copy).absolutePath() + u'/', fx.categoryFolder);
            EXPECT_EQ(readAll(copy), expected);
            EXPECT_EQ(privacytest::modeOf(copy), m.copy);
        }
    }
}

// A category that does not exist yet is made as any new file of its folder would be (0666 less
// the umask, or what the folder's default access control list gives): only its temporary file
// was private.
TEST(SafeSavePrivacy, ANewCategoryGetsTheModeOfANewFile)
{
    // user::rw- user:4243:rw- group::r-- mask::rw- other::--- (the kernel's binary form).
    const auto entry = [](quint16 tag, quint16 perm, quint32 id) {
        QByteArray e(8, '\0');
        qToLittleEndian(tag, e.data());
        qToLittleEndian(perm, e.data() + 2);
        qToLittleEndian(id, e.data() + 4);
        return e;
    };
    QByteArray sharedAcl(4, '\0');
    qToLittleEndian(quint32(2), sharedAcl.data());
    sharedAcl += entry(0x01, 6, quint32(-1)) + entry(0x02, 6, 4243) + entry(0x04, 4, quint32(-1))
        + entry(0x10, 6, quint32(-1)) + entry(0x20, 0, quint32(-1));
    const auto accessOf = [](const QString &path) {
        char acl[256];
        const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", acl, sizeof acl);
        return n > 0 ? QByteArray(acl, int(n)) : QByteArray();
    };
    for (bool defaultAcl : {false, true}) {
        for (mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
            SCOPED_TRACE(QStringLiteral("umask %1%2").arg(mask, 3, 8, QChar(u'0'))
                             .arg(defaultAcl ? QStringLiteral(", a default access list") : QString())
                             .toStdString());
            const privacytest::ScopedUmask umask(mask);
            SaveFixture fx;
            if (defaultAcl
                && ::setxattr(QFile::encodeName(fx.categoryFolder).constData(), "system.posix_acl_default",
                              sharedAcl.constData(), size_t(sharedAcl.size()), 0) != 0)
                GTEST_SKIP() << "this file system keeps no access lists";
            // What any program's new file there gets.
            const QString plain = fx.categoryFolder + QStringLiteral("Plain.txt");
            ASSERT_TRUE(writeAll(plain, "x"));
            const QString fresh = fx.categoryFolder + QStringLiteral("Fresh.qlw");
            EXPECT_EQ(saveFileSafely(fresh, fx.newContent, fx.tempFolder).status, SaveOutcome::Saved);
            const QString empty = fx.categoryFolder + QStringLiteral("Empty.qlw");
            ASSERT_TRUE(writeEmptyCategoryFile(empty));
            for (const QString &made : {fresh, empty}) {
                EXPECT_EQ(privacytest::modeOf(made), privacytest::modeOf(plain)) << qPrintable(made);
                EXPECT_EQ(accessOf(made), accessOf(plain)) << qPrintable(made);
            }
            EXPECT_EQ(privacytest::modeOf(plain), defaultAcl ? 0660u : 0666u & ~unsigned(mask));
            EXPECT_EQ(fx.strays(fx.categoryFolder), QStringList());
        }
    }
}

} // namespace
