#include "StorageTestSupport.h"
#include "storage/Paths.h"
#include "storage/CategoryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace storage;

namespace {

TEST(Paths, TemporaryFileNames)
{
    const QString name = generateTemporaryFilename(u"QuilloryTempFile");
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                    "^QuilloryTempFile_\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\\.tmp$"))
                    .match(name)
                    .hasMatch())
        << qPrintable(name);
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
        EXPECT_EQ(makePathRelativeIfPortable(c.absolute, true, program), c.relative);
        EXPECT_EQ(makePathAbsolute(c.relative, program), c.absolute);
        EXPECT_EQ(makePathRelativeIfPortable(c.absolute, false, program), c.absolute);
    }
    EXPECT_EQ(makePathRelativeIfPortable(QStringLiteral("automatic"), true, program), QStringLiteral("automatic"));
    EXPECT_EQ(makePathAbsolute(QStringLiteral("AUTOMATIC"), program), QStringLiteral("AUTOMATIC"));
}

TEST(Paths, FoldersAndFiles)
{
    QTemporaryDir dir;
    const QString deep = dir.path() + QStringLiteral("/a/b/c");
    EXPECT_TRUE(forceFolder(deep));
    EXPECT_EQ(getGrandparentFolder(deep + QStringLiteral("/x.qlw")), dir.path() + QStringLiteral("/a/b/"));
    EXPECT_EQ(findFirstCategoryFile(deep), QString());
    storagetest::writeAll(deep + QStringLiteral("/b.qlw"), "x");
    storagetest::writeAll(deep + QStringLiteral("/A.QLW"), "x");
    storagetest::writeAll(deep + QStringLiteral("/a.txt"), "x");
    EXPECT_EQ(findFirstCategoryFile(deep), QStringLiteral("A.QLW"));

    const QString empty = deep + QStringLiteral("/New.qlw");
    ASSERT_TRUE(writeEmptyCategoryFile(empty));
    EXPECT_EQ(storagetest::readAll(empty), storagetest::readAll(storagetest::dataPath("empty_file.qlw")));

    const QString moved = moveDamagedFileAside(empty, dir.path(), QStringLiteral("Category"));
    EXPECT_TRUE(QFileInfo(moved).fileName().startsWith(QStringLiteral("Category_{")));
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_TRUE(QFileInfo::exists(moved));
}

TEST(Paths, XdgFolders)
{
    QTemporaryDir dir;
    qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/cfg")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", "/etc/one:/etc/two");
    EXPECT_EQ(getSystemTempFolder(), dir.path() + QStringLiteral("/Quillory Editor/Temp"));
    EXPECT_TRUE(QFileInfo(getSystemTempFolder()).isDir());
    EXPECT_EQ(getAppDataFolder(), dir.path() + QStringLiteral("/cfg/Quillory Editor/"));
    EXPECT_EQ(getCommonAppDataFolder(), QStringLiteral("/etc/one/Quillory Editor/"));
    qunsetenv("XDG_STATE_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_DIRS");
}

TEST(WriteProtection, WriteBitsMarkTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/c.qlw");
    EXPECT_FALSE(isWriteProtected(path)); // missing
    EXPECT_TRUE(clearWriteProtection(path));
    storagetest::writeAll(path, "x");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                                    QFileDevice::ReadGroup);
    EXPECT_FALSE(isWriteProtected(path));
    EXPECT_TRUE(setWriteProtection(path));
    EXPECT_TRUE(isWriteProtected(path));
    struct stat st;
    ::stat(QFile::encodeName(path).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0440u);
    EXPECT_TRUE(clearWriteProtection(path));
    EXPECT_FALSE(isWriteProtected(path));
    ::stat(QFile::encodeName(path).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ChangeDetection, NanosecondTimeAndSize)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/c.qlw");
    EXPECT_FALSE(getFileTimestamp(path).exists);
    EXPECT_FALSE(fileStampChanged(path, FileStamp())); // missing both times
    storagetest::writeAll(path, "first");
    const FileStamp first = getFileTimestamp(path);
    EXPECT_TRUE(first.exists);
    EXPECT_FALSE(fileStampChanged(path, first));
    // Same size, a moment later: a different nanosecond time (the file system clock ticks
    // every few milliseconds).
    QThread::msleep(20);
    storagetest::writeAll(path, "secnd");
    EXPECT_TRUE(fileStampChanged(path, first));
    // Same time, other size.
    FileStamp sameTime = getFileTimestamp(path);
    sameTime.size += 1;
    EXPECT_TRUE(fileStampChanged(path, sameTime));
    // Write protection does not count as a change.
    const FileStamp now = getFileTimestamp(path);
    setWriteProtection(path);
    EXPECT_FALSE(fileStampChanged(path, now));
    QFile::remove(path);
    EXPECT_TRUE(fileStampChanged(path, now));
}

TEST(ConflictCopy, WrittenBesideTheCategory)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/My Notes.qlw");
    const QDateTime when(QDate(2026, 12, 12), QTime(10, 30, 0));
    const QString copy = writeConflictCopy(path, "mine", when);
    EXPECT_EQ(copy, dir.path() + QStringLiteral("/My Notes (conflict 2026-12-12 10-30-00).qlw"));
    EXPECT_EQ(storagetest::readAll(copy), QByteArray("mine"));
    const QString second = writeConflictCopy(path, "again", when);
    EXPECT_NE(second, copy);
    EXPECT_EQ(storagetest::readAll(second), QByteArray("again"));
}

} // namespace
