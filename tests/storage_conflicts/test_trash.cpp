// Moving a conflict copy to the trash: the file and its .trashinfo as file managers expect them,
// names that are taken, and a file that is not there.
#include "platform/Trash.h"
#include "../support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

namespace {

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
    const QByteArray expected = "[Trash Info]\nPath=" + QFile::encodeName(dir.path()).toPercentEncoding("/")
        + "/My%20Notes%20%28conflict%202024-01-31%2014-22-33%29.qlw\nDeletionDate=2024-01-31T14:22:33\n";
    EXPECT_EQ(testfiles::readAll(trash() + QStringLiteral("/info/My Notes (conflict 2024-01-31 14-22-33).qlw.trashinfo")),
              expected);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(trash() + QStringLiteral("/files")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TrashTest, ATakenNameGetsANumber)
{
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
    EXPECT_FALSE(missing.error.isEmpty());

}

} // namespace
