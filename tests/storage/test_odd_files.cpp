// Paths that name no category file: named pipes, folders, devices and files too large to be
// one. Such a path comes from the command line, the settings, the history or a dropped file;
// loading it must come back at once with the reason, never hang or run out of memory.
#include "HangWatchdog.h"
#include "StorageTestSupport.h"
#include "storage/CategoryFormat.h"

#include <QList>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace storage;
using storagetest::HangWatchdog;

namespace {

// A file of the given size that takes no room on disk; false when the file system refuses.
bool makeSparseFile(const QString &path, qint64 size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate(fd, off_t(size)) == 0;
    ::close(fd);
    return ok;
}

TEST(OddFiles, AreRefusedAtOnceWithTheirReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.qlw"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString aboveLimit = dir.filePath(QStringLiteral("above.qlw"));
    ASSERT_TRUE(makeSparseFile(aboveLimit, kMaxTaggedFileBytes + 1));
    const QString terabyte = dir.filePath(QStringLiteral("terabyte.qlw"));
    const bool haveTerabyte = makeSparseFile(terabyte, qint64(1) << 40);

    struct Case {
        const char *name;
        QString path;
        ReadProblem problem;
        const char *reason;
    } cases[] = {
        {"named pipe", pipe, ReadProblem::NotRegularFile,
         "It is not a regular file but a named pipe; Quillory reads notes only from regular files."},
        {"folder", dir.path(), ReadProblem::NotRegularFile,
         "It is not a regular file but a folder; Quillory reads notes only from regular files."},
        {"character device", QStringLiteral("/dev/zero"), ReadProblem::NotRegularFile,
         "It is not a regular file but a device; Quillory reads notes only from regular files."},
        {"sparse file one byte above the limit", aboveLimit, ReadProblem::TooLarge,
         "The file is larger than 256 MB, the largest file Quillory reads."},
        {"sparse file of 1 TB", haveTerabyte ? terabyte : QString(), ReadProblem::TooLarge,
         "The file is larger than 256 MB, the largest file Quillory reads."},
    };
    for (const Case &c : cases) {
        if (c.path.isEmpty())
            continue; // the file system holds no file that large
        HangWatchdog watchdog(std::string("loading a ") + c.name);
        int waits = 0;
        const CategoryLoadResult r = loadCategoryFile(c.path, 1000, [&waits](int) { ++waits; });
        EXPECT_EQ(r.state, RESULT_ERRORLOCKED) << c.name;
        EXPECT_EQ(r.failure.problem, c.problem) << c.name;
        EXPECT_EQ(readFailureText(r.failure), QString::fromLatin1(c.reason)) << c.name;
        EXPECT_EQ(waits, 0) << c.name << ": no retry, the reason does not pass";
    }
}

// Every byte counts against the limit, also those beyond the size the system reports.
TEST(OddFiles, SizeLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.qlw"));
    const QByteArray file = storagetest::readAll(storagetest::dataPath("two_pages.qlw"));
    ASSERT_TRUE(storagetest::writeAll(path, file));
    const qint64 size = file.size();
    struct Case {
        QString path;
        qint64 limit;
        TInternalLoadSaveState state;
    } cases[] = {
        {path, size + 1, RESULT_LOADSAVEOKAY},
        {path, size, RESULT_LOADSAVEOKAY},
        {path, size - 1, RESULT_ERRORLOCKED},
        {path, 0, RESULT_ERRORLOCKED},
        // Files below /proc report a size of 0 whatever they hold.
        {QStringLiteral("/proc/self/status"), 64, RESULT_ERRORLOCKED},
    };
    for (const Case &c : cases) {
        const CategoryLoadResult r = loadCategoryFile(c.path, 0, nullptr, c.limit);
        EXPECT_EQ(r.state, c.state) << c.limit;
        if (c.state == RESULT_ERRORLOCKED) {
            EXPECT_EQ(r.failure.problem, ReadProblem::TooLarge) << c.limit;
            EXPECT_EQ(readFailureText(r.failure),
                      QStringLiteral("The file is larger than %1 bytes, the largest file Quillory reads.").arg(c.limit));
        }
    }
    EXPECT_EQ(loadCategoryFile(path, 0, nullptr, size).category.pages.size(), 2u);
}

// Loads path with room in memory for little more than the program and the file, and ends
// the process: with 0 when the load failed for want of memory, as it should.
[[noreturn]] void loadWithLittleMemory(const QString &path, qint64 room)
{
    const QList<QByteArray> statm = storagetest::readAll(QStringLiteral("/proc/self/statm")).split(' ');
    const rlim_t used = rlim_t(statm.value(0).toLongLong()) * rlim_t(::sysconf(_SC_PAGESIZE));
    const struct rlimit limit = {used + rlim_t(room), used + rlim_t(room)};
    ::setrlimit(RLIMIT_AS, &limit);
    const CategoryLoadResult r = loadCategoryFile(path, 0, nullptr);
    std::_Exit(r.state == RESULT_ERRORLOCKED && r.failure.problem == ReadProblem::OutOfMemory ? 0 : 1);
}

// Memory running out while a file is split into lines is a failed read with its reason: not
// a damaged file (whose repair would move the notes away), and not the end of the program.
TEST(OddFilesDeathTest, MemoryRunningOutIsAFailedRead)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.qlw"));
    // 16 MB of line ends need a line list of 256 MB; there is room for 96 MB.
    ASSERT_TRUE(storagetest::writeAll(path, QByteArray(16 * 1024 * 1024, '\n')));
    EXPECT_EXIT(loadWithLittleMemory(path, 96 * 1024 * 1024), ::testing::ExitedWithCode(0), "");
}

} // namespace
