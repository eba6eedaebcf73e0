#include "StorageTestSupport.h"
#include "storage/CategoryFormat.h"
#include "storage/SafeSave.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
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
        {"backup", SaveStep::LinkBackup, false, false, SaveOutcome::Fatal, "Cannot save!\r\nCheck if the category file or the location still exists!"},
        {"move into place", SaveStep::MoveIntoPlace, false, false, SaveOutcome::Fatal, "Cannot save: Rename of the temporary category is not possible!"},
        {"move into place, other fs", SaveStep::MoveIntoPlace, false, true, SaveOutcome::Fatal, "Cannot save: Rename of the temporary category is not possible!"},
        {"sync folder", SaveStep::SyncFolder, false, false, SaveOutcome::Saved, nullptr},
        {"delete backup", SaveStep::DeleteBackup, false, false, SaveOutcome::Saved, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveFixture fx;
        FaultyFileSystem fs;
        fs.treatAsOtherFileSystem(c.otherFileSystem);
        if (c.outOfSpace)
            fs.runOutOfSpaceAfter(c.step, fx.newContent.size() / 2);
        else
            fs.failAt(c.step);
        const SaveOutcome out = saveFileSafely(fx.path, fx.newContent, fx.tempFolder, QString(), fs);
        EXPECT_EQ(out.status, c.status);
        const QByteArray now = readAll(fx.path);
        if (c.status == SaveOutcome::Saved) {
            EXPECT_EQ(now, fx.newContent);
            // A backup that cannot be deleted stays beside the file, holding the old content.
            if (c.step == SaveStep::DeleteBackup) {
                const QStringList backups = fx.strays(fx.categoryFolder);
                ASSERT_EQ(backups.size(), 1);
                EXPECT_EQ(readAll(fx.categoryFolder + backups[0]), fx.oldContent);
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

    // A category file deleted while it was open: the save stops at the backup.
    QFile::remove(fx.path);
    out = saveFileSafely(fx.path, fx.newContent, fx.tempFolder);
    EXPECT_EQ(out.status, SaveOutcome::Fatal);
    EXPECT_EQ(readAll(out.tempFile), fx.newContent);
}

// A child saves a large category over and over and is killed at random moments; the file
// always holds one whole version.
TEST(SafeSave, SurvivesKillAtAnyMoment)
{
    SaveFixture fx;
    const QByteArray a = serializeCategory(storagetest::sampleCategory(50, 9, 8));
    const QByteArray b = serializeCategory(storagetest::sampleCategory(50, 9, 9));
    ASSERT_GT(a.size(), 1000000);
    writeAll(fx.path, a);
    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                saveFileSafely(fx.path, i % 2 ? a : b, fx.tempFolder);
        }
        ::usleep(useconds_t(2000 + random() % 60000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const QByteArray now = readAll(fx.path);
        EXPECT_TRUE(now == a || now == b) << "round " << round << ", " << now.size() << " bytes";
        EXPECT_EQ(loadCategoryFile(fx.path, 0, nullptr).state, RESULT_LOADSAVEOKAY);
    }
}

} // namespace
