// The category file read ahead of its load: the load gets exactly what reading it then would
// have given, for the same file only; whatever else was read is dropped.
#include "StorageTestSupport.h"
#include "storage/CategoryFormat.h"
#include "storage/CategoryPrefetch.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace storage;

TEST(CategoryPrefetch, TheLoadGetsOnlyAWholeReadOfTheSameFile)
{
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("Notes.qlw"));
    const QString other = dir.filePath(QStringLiteral("Other.qlw"));
    const QString damaged = dir.filePath(QStringLiteral("Damaged.qlw"));
    ASSERT_TRUE(storagetest::writeAll(notes, serializeCategory(storagetest::sampleCategory(3, 4, 5))));
    ASSERT_TRUE(storagetest::writeAll(other, serializeCategory(storagetest::sampleCategory(2, 1, 1))));
    ASSERT_TRUE(storagetest::writeAll(damaged, storagetest::readAll(storagetest::dataPath("damaged_no_root_end.qlw"))));
    const QString unclean = dir.path() + QStringLiteral("//./Notes.qlw");

    struct Case {
        const char *name;
        QString read;  // the prefetch's path (empty: none started)
        QString taken; // the load's path
        bool given;
    } cases[] = {
        {"the same file", notes, notes, true},
        {"the same file, named another way by the load", notes, unclean, true},
        {"another file", other, notes, false},
        {"a damaged file", damaged, damaged, false},
        {"a missing file", dir.filePath(QStringLiteral("Gone.qlw")), dir.filePath(QStringLiteral("Gone.qlw")), false},
        {"none started", QString(), notes, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.read.isEmpty())
            prefetch::start(c.read);
        const std::optional<CategoryLoadResult> got = prefetch::take(c.taken);
        ASSERT_EQ(got.has_value(), c.given);
        EXPECT_FALSE(prefetch::take(c.taken).has_value()) << "a prefetch is taken once";
        if (!got)
            continue;
        const CategoryLoadResult direct = loadCategoryFile(c.taken, 0, nullptr);
        EXPECT_EQ(got->state, RESULT_LOADSAVEOKAY);
        EXPECT_EQ(got->category, direct.category);
        EXPECT_EQ(got->stamp, direct.stamp);
    }

    // A second start replaces the first.
    prefetch::start(other);
    prefetch::start(notes);
    EXPECT_FALSE(prefetch::take(other).has_value());
    prefetch::start(other);
    prefetch::start(notes);
    EXPECT_TRUE(prefetch::take(notes).has_value());
}
