// The search index of a category folder: what a search finds and where, the stamps that decide
// what is read again, the cache folder, and files that must be skipped without harm.
#include "navigation/FolderIndex.h"
#include "../storage/HangWatchdog.h"
#include "../storage/PrivacyTestSupport.h"
#include "../support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace navigation;

namespace {

// Reads the shared two-page category file that these tests start from; variants are made by
// replacing text in its raw bytes instead of building new files.
QByteArray fixture()
{
    return testfiles::readAll(testfiles::dataPath("storage", "two_pages.qlw"));
}

// QByteArray::replace replaces every occurrence, not just the first. The bytes are taken by value,
// so the caller's copy stays untouched.
QByteArray withText(QByteArray bytes, const char *from, const char *to)
{
    return bytes.replace(from, to);
}

// Holds what one search reported: the summary it returned and every category batch the callback
// delivered.
struct Collected {
    SearchSummary summary;
    QList<CategoryHits> categories;
    // Gives the single hit only when exactly one category with exactly one hit came back,
    // otherwise null, so a test can check "found once, here" with one assertion.
    const SearchHit *only() const
    {
        return categories.size() == 1 && categories[0].hits.size() == 1 ? &categories[0].hits[0] : nullptr;
    }
    // Adds up hit rows over all categories. Each row is one matching line, not one match, as
    // OneRowPerLineCountingEveryMatchOfTheElement shows.
    int hitRows() const
    {
        int n = 0;
        for (const CategoryHits &c : categories)
            n += int(c.hits.size());
        return n;
    }
};

// Cancel is never set here, so the search always runs to the end. The mutex guards the append
// because the callback may be called from more than one thread.
Collected runSearch(FolderIndex &index, const QString &text, bool regex = false)
{
    Collected c;
    std::atomic<bool> cancel{false};
    QMutex lock;
    // search takes the query as {text, isRegex}, the cancel flag, and a callback that receives
    // each category's hits by move.
    c.summary = index.search({text, regex}, cancel, [&](CategoryHits &&hits) {
        QMutexLocker l(&lock);
        c.categories.append(std::move(hits));
    });
    // The callback may deliver categories in any order, so they are sorted by name to make index
    // positions stable, e.g. Alpha before gamma.
    std::sort(c.categories.begin(), c.categories.end(),
              [](const CategoryHits &a, const CategoryHits &b) { return a.categoryName < b.categoryName; });
    return c;
}

class FolderIndexTest : public ::testing::Test
{
protected:
    // Each test gets fresh notes and cache folders in its own temporary directory, so no cache
    // entry survives from one test to the next.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(QDir().mkpath(cache()));
    }
    QString folder() const { return dir.path() + QStringLiteral("/notes"); }
    QString cache() const { return dir.path() + QStringLiteral("/cache"); }
    // A failed write aborts the current test at once through ASSERT_TRUE.
    void write(const QString &name, const QByteArray &bytes) { ASSERT_TRUE(testfiles::writeAll(folder() + u'/' + name, bytes)); }

    QTemporaryDir dir;
};

// One expected hit: the query and its mode, then the part, tab, field and occurrence the hit must
// name, and the line it must show.
struct FindCase {
    const char *name;
    const char16_t *text;
    bool regex;
    IndexedPart part;
    int tab;
    int field;
    int occurrence;
    const char16_t *line;
};

class FindIn : public FolderIndexTest, public ::testing::WithParamInterface<FindCase> {};

// Every case searches the unchanged fixture and must find exactly one hit. The category name is
// the file name without its extension, and the page names come back in tab order.
TEST_P(FindIn, EveryKindOfElementIgnoringCase)
{
    const FindCase &c = GetParam();
    write(QStringLiteral("Notes.qlw"), fixture());
    FolderIndex index(folder(), cache());
    const Collected found = runSearch(index, QString::fromUtf16(c.text), c.regex);
    ASSERT_NE(found.only(), nullptr) << "rows: " << found.hitRows();
    const SearchHit &hit = *found.only();
    EXPECT_EQ(hit.part, c.part);
    EXPECT_EQ(hit.tab, c.tab);
    EXPECT_EQ(hit.field, c.field);
    EXPECT_EQ(hit.occurrence, c.occurrence);
    EXPECT_EQ(hit.line, QString::fromUtf16(c.line));
    EXPECT_EQ(found.categories[0].categoryName, QStringLiteral("Notes"));
    EXPECT_EQ(found.categories[0].pageNames, (QStringList{QStringLiteral("Work"), QStringLiteral("Board")}));
}

// Upper-case queries find lower-case text, a match on a field's second line shows only that line,
// and non-ASCII letters match across case. Regular expressions keep anchors, word boundaries and
// alternatives. Tab 0 and 1 are the fixture's two pages; the field number here is 0 for titles and
// page names, 1 for the field and 2 for the description.
INSTANTIATE_TEST_SUITE_P(
    Elements, FindIn,
    ::testing::Values(FindCase{"field", u"MILK", false, IndexedPart::Field, 0, 1, 0, u"Buy milk"},
                      FindCase{"secondLine", u"end", false, IndexedPart::Field, 0, 1, 0, u"bold end"},
                      FindCase{"otherPage", u"free NOTE", false, IndexedPart::Field, 1, 1, 0, u"Free note"},
                      FindCase{"pageName", u"boar", false, IndexedPart::PageName, 1, 0, 0, u"Board"},
                      FindCase{"titleNonAscii", u"MÄRZ", false, IndexedPart::Title, 0, 0, 0, u"Tasks for März €"},
                      FindCase{"description", u"IDEAS", false, IndexedPart::Description, 1, 2, 0, u"Ideas"},
                      FindCase{"regex", u"^b.ld\\b", true, IndexedPart::Field, 0, 1, 0, u"bold end"},
                      FindCase{"regexAlternative", u"\\bb(uy|ought)\\b", true, IndexedPart::Field, 0, 1, 0, u"Buy milk"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FolderIndexTest, OneRowPerLineCountingEveryMatchOfTheElement)
{
    // "to" three times on the first line ("top" holds one), once on the second: two rows, the
    // second is the element's fourth match.
    write(QStringLiteral("A.qlw"), withText(fixture(), "Buy milk\\par", "to top to\\par to end\\par"));
    FolderIndex index(folder(), cache());
    const Collected found = runSearch(index, QStringLiteral("TO"));
    // A line with several matches still gives one row, and that row carries the occurrence number
    // of its first match, so the first row reports 0.
    ASSERT_EQ(found.hitRows(), 2);
    EXPECT_EQ(found.categories[0].hits[0].occurrence, 0);
    EXPECT_EQ(found.categories[0].hits[0].line, QStringLiteral("to top to"));
    EXPECT_EQ(found.categories[0].hits[1].occurrence, 3);
    EXPECT_EQ(found.categories[0].hits[1].line, QStringLiteral("to end"));
}

// Only files directly in the folder whose extension is .qlw, in any case, are categories.
// gamma.QLW counts, but walnut.txt and sub/Delta.qlw do not. Beta lacks the word, so three files
// are searched and only two categories are reported, with nothing skipped.
TEST_F(FolderIndexTest, SearchesEveryCategoryOfTheFolderOnly)
{
    write(QStringLiteral("Alpha.qlw"), withText(fixture(), "Buy milk", "Alpha walnut"));
    write(QStringLiteral("Beta.qlw"), withText(fixture(), "Buy milk", "Beta"));
    write(QStringLiteral("gamma.QLW"), withText(fixture(), "Free note", "Gamma walnut"));
    write(QStringLiteral("walnut.txt"), "walnut");
    ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/sub")));
    ASSERT_TRUE(testfiles::writeAll(folder() + QStringLiteral("/sub/Delta.qlw"), withText(fixture(), "Buy milk", "walnut")));
    FolderIndex index(folder(), cache());
    const Collected found = runSearch(index, QStringLiteral("walnut"));
    ASSERT_EQ(found.categories.size(), 2);
    EXPECT_EQ(found.categories[0].categoryName, QStringLiteral("Alpha"));
    EXPECT_EQ(found.categories[0].path, folder() + QStringLiteral("/Alpha.qlw"));
    EXPECT_EQ(found.categories[1].categoryName, QStringLiteral("gamma"));
    // Gamma's word replaced the fixture's second-page text, so its hit is on tab 1.
    EXPECT_EQ(found.categories[1].hits[0].tab, 1);
    EXPECT_EQ(found.summary.filesSearched, 3);
    EXPECT_EQ(found.summary.filesSkipped, 0);
}

TEST_F(FolderIndexTest, ReadsOnlyChangedFilesAndStartsWarmFromTheCache)
{
    write(QStringLiteral("A.qlw"), fixture());
    write(QStringLiteral("B.qlw"), fixture());
    {
        FolderIndex index(folder(), cache());
        // The first search reads both files; the second, on the same index with unchanged stamps,
        // reads none.
        EXPECT_EQ(runSearch(index, QStringLiteral("milk")).summary.filesRead, 2);
        EXPECT_EQ(runSearch(index, QStringLiteral("milk")).summary.filesRead, 0);
        // A save replaces the file: new stamp, read again.
        write(QStringLiteral("B.qlw"), withText(fixture(), "Buy milk", "Buy bread"));
        const Collected after = runSearch(index, QStringLiteral("bread"));
        EXPECT_EQ(after.summary.filesRead, 1);
        EXPECT_EQ(after.hitRows(), 1);
    }
    // A new index over the same cache folder starts with no in-memory state. It serves both files
    // from the cache, including B's new text, so the entry was rewritten when B was read again.
    FolderIndex later(folder(), cache());
    const Collected warm = runSearch(later, QStringLiteral("bread"));
    EXPECT_EQ(warm.summary.filesRead, 0);
    EXPECT_EQ(warm.summary.filesFromCache, 2);
    EXPECT_EQ(warm.hitRows(), 1);
}

TEST_F(FolderIndexTest, ADamagedCacheIsRebuiltSilently)
{
    write(QStringLiteral("A.qlw"), fixture());
    {
        FolderIndex index(folder(), cache());
        runSearch(index, QStringLiteral("milk"));
    }
    QStringList caches;
    // Entries live in subfolders of the cache, hence the recursive walk. One file was indexed, so
    // exactly one .qix entry must exist.
    for (QDirIterator it(cache(), {QStringLiteral("*.qix")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        caches.append(it.next());
    ASSERT_EQ(caches.size(), 1);
    const QByteArray good = testfiles::readAll(caches[0]);
    // Flipped bytes at several places, and cut short at several lengths.
    for (qsizetype at : {qsizetype(3), qsizetype(20), good.size() / 2, good.size() - 1}) {
        QByteArray bad = good;
        // XOR with 0x40 flips a single bit. The same positions (3, 20, the middle and the last
        // byte) also serve as cut lengths through first(at).
        bad[at] = char(bad[at] ^ 0x40);
        IndexedCategory e;
        // deserializeIndexEntry must refuse both the one-bit change and the prefix cut short at
        // that length.
        EXPECT_FALSE(deserializeIndexEntry(bad, e)) << at;
        EXPECT_FALSE(deserializeIndexEntry(good.first(at), e)) << at;
    }
    QByteArray bad = good;
    bad[good.size() / 2] = char(bad[good.size() / 2] ^ 0x40);
    // The damaged entry is put back in place. The next index must read A.qlw itself instead of
    // trusting it, then write an entry identical byte for byte to the good one.
    ASSERT_TRUE(testfiles::writeAll(caches[0], bad));
    FolderIndex later(folder(), cache());
    const Collected found = runSearch(later, QStringLiteral("milk"));
    EXPECT_EQ(found.summary.filesRead, 1);
    EXPECT_EQ(found.hitRows(), 1);
    EXPECT_EQ(testfiles::readAll(caches[0]), good);
}

// A search must change neither the access time nor the modification time of the files it reads.
TEST_F(FolderIndexTest, LeavesTheFilesTimesAlone)
{
    write(QStringLiteral("A.qlw"), fixture());
    const QByteArray path = QFile::encodeName(folder() + QStringLiteral("/A.qlw"));
    // An access time older than the modification time: even a relatime mount would update it.
    const timespec times[2] = {{1000000000, 0}, {1500000000, 123}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    FolderIndex index(folder(), cache());
    ASSERT_EQ(runSearch(index, QStringLiteral("milk")).hitRows(), 1);
    struct stat st;
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123);
}

// Every kind of entry that cannot be searched is counted as skipped, none is reported as a
// problem, and the one good file is still found.
TEST_F(FolderIndexTest, SkipsAndCountsWhatCannotBeSearched)
{
    storagetest::HangWatchdog watchdog("searching a folder of odd files");
    write(QStringLiteral("Good.qlw"), withText(fixture(), "Buy milk", "Good walnut"));
    write(QStringLiteral("Picture.qlw"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, '\0'));
    ASSERT_TRUE(QFile::copy(testfiles::dataPath("storage", "damaged_no_pages.qlw"), folder() + QStringLiteral("/Damaged.qlw")));
    const QByteArray base = QFile::encodeName(folder());
    // A named pipe: opening it to read would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(QByteArray(base + "/Pipe.qlw").constData(), 0600), 0);
    // A link that points to itself and so can never be resolved.
    ASSERT_EQ(::symlink("Loop.qlw", QByteArray(base + "/Loop.qlw").constData()), 0);
    ASSERT_EQ(::symlink("Missing.qlw", QByteArray(base + "/Dangling.qlw").constData()), 0);
    // A folder with a category's extension.
    ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/Folder.qlw")));
    // Not UTF-8: the program could not name it to open it.
    const int bad = ::open(QByteArray(base + "/Bad\xff\xfe.qlw").constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(bad, 0);
    const QByteArray good = withText(fixture(), "Buy milk", "walnut");
    ASSERT_EQ(::write(bad, good.constData(), size_t(good.size())), ssize_t(good.size()));
    ::close(bad);
    // 1 GB (sparse): never read.
    const int huge = ::open(QByteArray(base + "/Huge.qlw").constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(huge, 0);
    ASSERT_EQ(::ftruncate(huge, qint64(1) << 30), 0);
    ::close(huge);
    // The eight are Picture, Damaged, Pipe, Loop, Dangling, Folder, Bad and Huge. The mode-0 file
    // adds a ninth only when the tests do not run as root.
    int expectedSkipped = 8;
    if (::geteuid() != 0) { // root reads everything
        write(QStringLiteral("Locked.qlw"), good);
        // Mode 0 takes every permission away, so an ordinary user cannot open the file.
        ASSERT_EQ(::chmod(QByteArray(base + "/Locked.qlw").constData(), 0), 0);
        ++expectedSkipped;
    }
    FolderIndex index(folder(), cache());
    const Collected found = runSearch(index, QStringLiteral("walnut"));
    EXPECT_EQ(found.summary.filesSkipped, expectedSkipped);
    EXPECT_EQ(found.summary.filesSearched, 1);
    ASSERT_EQ(found.categories.size(), 1);
    EXPECT_EQ(found.categories[0].categoryName, QStringLiteral("Good"));
    // Skipped files leave the summary's problem text empty.
    EXPECT_TRUE(found.summary.problem.isEmpty());
}

// An expression that does not parse and a folder that does not exist must each set the problem
// text instead of just finding nothing.
TEST_F(FolderIndexTest, ReportsAnInvalidExpressionAndAMissingFolder)
{
    write(QStringLiteral("A.qlw"), fixture());
    FolderIndex index(folder(), cache());
    EXPECT_FALSE(runSearch(index, QStringLiteral("(unclosed"), true).summary.problem.isEmpty());
    // This path is never created.
    FolderIndex gone(folder() + QStringLiteral("/missing"), cache());
    EXPECT_FALSE(runSearch(gone, QStringLiteral("milk")).summary.problem.isEmpty());
}

TEST_F(FolderIndexTest, ACancelledSearchStopsAndListsNothing)
{
    for (int i = 0; i < 5; ++i)
        write(QStringLiteral("C%1.qlw").arg(i), fixture());
    FolderIndex index(folder(), cache());
    // The flag is already set before the call, so the search must report cancelled and deliver no
    // category at all.
    std::atomic<bool> cancel{true};
    int calls = 0;
    const SearchSummary s = index.search({QStringLiteral("milk"), false}, cancel, [&](CategoryHits &&) { ++calls; });
    EXPECT_TRUE(s.cancelled);
    EXPECT_EQ(calls, 0);
}

TEST_F(FolderIndexTest, TheListStopsAtItsLimitWhileCountingOn)
{
    for (int i = 0; i < 4; ++i)
        write(QStringLiteral("C%1.qlw").arg(i), fixture());
    FolderIndex index(folder(), cache());
    std::atomic<bool> cancel{false};
    int listed = 0;
    const SearchSummary s = index.search(
        {QStringLiteral("e"), false}, cancel, [&](CategoryHits &&h) { listed += int(h.hits.size()); }, 5);
    EXPECT_EQ(listed, 5);
    EXPECT_TRUE(s.listTruncated);
    EXPECT_GT(s.hits, 5);
}

// The cache holds the text of the notes: its folders are the user's alone (made so, also when
// an older version made them wider), its files 0600, whatever the umask; a cache file is never
// written through a symbolic link, and a cache folder of another user is not used. Another user
// may enter the folders above and tries to read the cache.
TEST_F(FolderIndexTest, TheCacheIsTheUsersAlone)
{
    // before prepares the cache folders for one case. cacheUsed tells whether the index must then
    // own that cache and read it back, or leave the prepared folder without an entry.
    struct Case {
        const char *name;
        // Prepares the cache folders before the search (base: the program's cache folder,
        // entries: this folder's entry folder, entry: the .qix of A.qlw); false: not possible here.
        std::function<bool(const QString &base, const QString &entries, const QString &entry)> before;
        bool cacheUsed;
    } cases[] = {
        {"made now", [](const QString &, const QString &, const QString &) { return true; }, true},
        {"made 0755 by an older version, a damaged entry 0644",
         [](const QString &base, const QString &entries, const QString &entry) {
             QDir().mkpath(entries);
             // Widens the program's folder, the index folder and the entry folder to 0755.
             for (const QString &f : {base, QString(base + QStringLiteral("/search-index")), entries})
                 privacytest::setMode(f, 0755);
             // A damaged entry with a loose mode: the index must end up with a 0600 file in its
             // place.
             testfiles::writeAll(entry, "damaged");
             privacytest::setMode(entry, 0644);
             return true;
         },
         true},
        {"the entry is a link to a file elsewhere",
         [this](const QString &, const QString &entries, const QString &entry) {
             QDir().mkpath(entries);
             // A file outside the cache. If the index wrote through the link, this text would
             // change, which the loop checks.
             const QString precious = dir.path() + QStringLiteral("/precious.txt");
             testfiles::writeAll(precious, "precious");
             return QFile::link(precious, entry);
         },
         true},
        {"the entry folder belongs to another user",
         [](const QString &, const QString &entries, const QString &) {
             QDir().mkpath(entries);
             // The folder is opened to all before the chown. Giving it to another uid needs
             // privileges, so a refused chown returns false and the case is skipped.
             privacytest::setMode(entries, 0777);
             return ::chown(QFile::encodeName(entries).constData(), privacytest::otherUid, privacytest::otherGid) == 0;
         },
         false},
        {"the index folder is a link to another user's folder",
         [this](const QString &base, const QString &, const QString &) {
             const QString theirs = dir.path() + QStringLiteral("/theirs");
             QDir().mkpath(theirs);
             QDir().mkpath(base);
             privacytest::setMode(theirs, 0777);
             // The index folder becomes a link to a folder owned by another uid; false, and a
             // skipped case, when the chown is refused.
             return ::chown(QFile::encodeName(theirs).constData(), privacytest::otherUid, privacytest::otherGid) == 0
                 && QFile::link(theirs, base + QStringLiteral("/search-index"));
         },
         false},
    };
    // With umask 0, any private mode must come from the index itself and not from the process
    // mask.
    const privacytest::ScopedUmask umask(0);
    // The folders above stay enterable by others, as the comment above the test assumes.
    privacytest::setMode(dir.path(), 0755);
    write(QStringLiteral("A.qlw"), fixture());
    // Recomputes where the index puts A.qlw's entry. The entry folder is named by the first 32 hex
    // digits of the SHA-1 of the cleaned, file-system-encoded notes path, and the entry file by
    // the same scheme applied to "A.qlw".
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(folder())), QCryptographicHash::Sha1).toHex().left(32));
    const QString entryName = QString::fromLatin1(QCryptographicHash::hash("A.qlw", QCryptographicHash::Sha1).toHex().left(32))
        + QStringLiteral(".qix");
    const QString precious = dir.path() + QStringLiteral("/precious.txt");
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own home folder, so one case's leftovers cannot affect the next.
        const QString home = dir.path() + QStringLiteral("/cache-%1").arg(++row);
        QDir().mkpath(home);
        privacytest::setMode(home, 0755);
        const QString base = home + QStringLiteral("/Quillory Editor");
        const QString entries = base + QStringLiteral("/search-index/") + key;
        const QString entry = entries + u'/' + entryName;
        // A setup that cannot be made here is reported as skipped instead of failed.
        if (!c.before(base, entries, entry)) {
            std::cout << "[  SKIPPED ] " << c.name << ": not possible here\n";
            continue;
        }
        FolderIndex index(folder(), base);
        const Collected found = runSearch(index, QStringLiteral("milk"));
        EXPECT_EQ(found.hitRows(), 1);
        // In every case the file itself is read: the cache is new, damaged, a link, or not usable.
        EXPECT_EQ(found.summary.filesRead, 1);
        // The file exists only in the case that made the link.
        if (QFileInfo::exists(precious))
            EXPECT_EQ(testfiles::readAll(precious), "precious") << "written through the link";
        if (!c.cacheUsed) {
            EXPECT_FALSE(QFileInfo::exists(entry)) << "written into another user's folder";
            continue;
        }
        // Each folder must be 0700 afterwards, including those first found at 0755.
        for (const QString &f : {base, QString(base + QStringLiteral("/search-index")), entries})
            EXPECT_EQ(privacytest::modeOf(f), 0700u) << qPrintable(f);
        EXPECT_FALSE(QFileInfo(entry).isSymLink());
        EXPECT_EQ(privacytest::modeOf(entry), 0600u);
        // When the other-user check cannot be made at all, value_or(false) keeps it from failing
        // the test.
        EXPECT_FALSE(privacytest::otherUserCanRead(entry).value_or(false));
        // And the next search starts from it.
        FolderIndex later(folder(), base);
        // The entry just written must serve the next index without reading the file.
        EXPECT_EQ(runSearch(later, QStringLiteral("milk")).summary.filesFromCache, 1);
    }
}

// findMatches returns (start, length) pairs in UTF-16 units. A plain search ignores case, also for
// Ä and ä.
TEST(FindMatches, PlainAndRegularExpression)
{
    using Matches = QList<std::pair<qsizetype, qsizetype>>;
    EXPECT_EQ(findMatches(u"Äpfel und äPFEL", {QStringLiteral("äpfel"), false}), (Matches{{0, 5}, {10, 5}}));
    // The scan resumes after each match, so matches never overlap: "aa" could start at 0, 1 and 2,
    // but only 0 and 2 are reported.
    EXPECT_EQ(findMatches(u"aaaa", {QStringLiteral("aa"), false}), (Matches{{0, 2}, {2, 2}}));
    EXPECT_EQ(findMatches(u"x1 y22", {QStringLiteral("\\d+"), true}), (Matches{{1, 1}, {4, 2}}));
    EXPECT_EQ(findMatches(u"abc", {QStringLiteral("z*"), true}), Matches{}); // empty matches select nothing
}

} // namespace
