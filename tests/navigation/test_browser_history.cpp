// The browser history without a window: visits, back and forward, the rows of the history
// box with their ambiguous names, the 29-slot limit and the stored list of the settings file.
#include "navigation/BrowserHistory.h"
#include "tests/support/QtPrinters.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace navigation;

namespace {

// Converts a UTF-8 literal to a QString so that test tables can stay plain C strings.
QString path(const char *p)
{
    return QString::fromUtf8(p);
}

using Strings = std::vector<const char *>;

QStringList list(const Strings &items)
{
    QStringList l;
    for (const char *i : items)
        l.append(path(i));
    return l;
}

// A step of a history sequence: "+/x/A.qlw" visits a path, "<" is back, ">" is forward.
void apply(BrowserHistory &h, const QString &step)
{
    // Slot 1 is the newest entry, so going back raises the position by one; it stops at
    // historyCount, the oldest slot.
    if (step == u"<") {
        if (h.historyPosition() < h.historyCount())
            h.setHistoryPosition(h.historyPosition() + 1);
    } else if (step == u">") {
        // Forward lowers the position and stops at 1. For example, at position 2 a ">" moves to 1,
        // and at position 1 it does nothing.
        if (h.historyPosition() >= 2)
            h.setHistoryPosition(h.historyPosition() - 1);
    } else {
        // Drops the leading '+' and visits the path with page 1, so "+/n/A.qlw" inserts
        // "/n/A.qlw".
        h.insertHistoryEntry({step.mid(1), 1});
    }
}

QStringList texts(const QList<HistoryBoxItem> &items)
{
    QStringList t;
    for (const HistoryBoxItem &i : items)
        t.append(i.text);
    return t;
}

// One table row: the steps replayed through apply, the box limit passed to boxItems and
// selectedBoxItem, and the row texts, selected row and back/forward state expected afterwards.
struct SequenceCase {
    const char *name;
    Strings steps;
    int maximumEntries;
    Strings rows;  // what the box shows
    int selected;      // selected row, -1 none
    BackForwardState arrows;
};

class HistorySequence : public ::testing::TestWithParam<SequenceCase> {};

// Replays the steps on a fresh history, then checks the box rows, the selection and the arrows,
// and that no path sits in two slots.
TEST_P(HistorySequence, BoxRowsSelectionAndArrows)
{
    const SequenceCase &c = GetParam();
    BrowserHistory h;
    for (const char *s : c.steps)
        apply(h, path(s));
    const QList<HistoryBoxItem> items = h.boxItems(c.maximumEntries);
    EXPECT_EQ(texts(items), list(c.rows));
    EXPECT_EQ(h.selectedBoxItem(c.maximumEntries), c.selected);
    // The arrows depend on the number of shown rows, the selected row and the position. In
    // MaximumFourOfSix, position 4 is the last of four shown rows, so back is off although slots 5
    // and 6 exist.
    EXPECT_EQ(backForwardState(int(items.size()), h.selectedBoxItem(c.maximumEntries), h.historyPosition()), c.arrows);
    QSet<QString> paths;
    // History slots are numbered 1 to historyCount.
    for (int i = 1; i <= h.historyCount(); ++i)
        paths.insert(h.getHistoryEntry(i).FileAndPath);
    EXPECT_EQ(paths.size(), h.historyCount()) << "no path twice";
}

// The '+' prefix makes apply treat these as visits.
const char *const A = "+/n/A.qlw", *const B = "+/n/B.qlw", *const C = "+/n/C.qlw", *const D = "+/n/D.qlw",
                 *const E = "+/n/E.qlw", *const F = "+/n/F.qlw";

// In BackThenVisitDropsForward, going back puts the position on B, and visiting D discards C,
// which was forward of it. In CaseDiffersIsAnotherPath, A and a are kept as two paths. Only rows
// whose names collide with another row get their path added, and the row of the actual entry keeps
// its bare name, as AmbiguousNamesActualShowsName shows. In PositionBeyondShownRows, the position
// is 5 with four rows shown, so no row is selected and both arrows are off.
INSTANTIATE_TEST_SUITE_P(
    Tables, HistorySequence,
    ::testing::Values(
        SequenceCase{"ThreeVisits", {A, B, C}, 8, {"C", "B", "A"}, 0, {true, false}},
        SequenceCase{"Back", {A, B, C, "<"}, 8, {"C", "B", "A"}, 1, {true, true}},
        SequenceCase{"BackThenVisitDropsForward", {A, B, C, "<", D}, 8, {"D", "B", "A"}, 0, {true, false}},
        SequenceCase{"BackToOldestDisablesBack", {A, B, C, "<", "<", "<"}, 8, {"C", "B", "A"}, 2, {false, true}},
        SequenceCase{"BackAndForward", {A, B, C, "<", "<", ">"}, 8, {"C", "B", "A"}, 1, {true, true}},
        SequenceCase{"RevisitMovesToFront", {A, B, C, A}, 8, {"A", "C", "B"}, 0, {true, false}},
        SequenceCase{"CaseDiffersIsAnotherPath", {A, "+/n/a.qlw"}, 8,
                     {"a", "A (/n/A.qlw)"}, 0, {true, false}},
        SequenceCase{"MaximumZero", {A, B}, 0, {}, -1, {false, false}},
        SequenceCase{"MaximumFourOfSix", {A, B, C, D, E, F, "<", "<", "<"}, 4, {"F", "E", "D", "C"}, 3,
                     {false, true}},
        SequenceCase{"PositionBeyondShownRows", {A, B, C, D, E, F, "<", "<", "<", "<"}, 4,
                     {"F", "E", "D", "C"}, -1, {false, false}},
        SequenceCase{"AmbiguousNames", {"+/one/Notes.qlw", "+/two/Notes.qlw", B}, 8,
                     {"B", "Notes (/two/Notes.qlw)", "Notes (/one/Notes.qlw)"}, 0, {true, false}},
        SequenceCase{"AmbiguousNamesActualShowsName", {"+/one/Notes.qlw", "+/two/NOTES.qlw"}, 8,
                     {"NOTES", "Notes (/one/Notes.qlw)"}, 0, {true, false}}),
    [](const auto &info) { return std::string(info.param.name); });

// Forty visits keep only the 29 newest, slots 1 to 29 holding 40 down to 12 (40 - 29 + 1). The
// stored list stops at 29 entries as well, even with a maximum of 30.
TEST(BrowserHistory, NeverMoreThan29Slots)
{
    BrowserHistory h;
    TBrowserFilesList stored;
    stored.maximumEntries = 30;
    for (int i = 1; i <= 40; ++i) {
        const THistoryEntry e{QStringLiteral("/n/%1.qlw").arg(i), 1};
        h.insertHistoryEntry(e);
        addToBrowserFilesList(stored, e);
    }
    EXPECT_EQ(h.historyCount(), 29);
    EXPECT_EQ(h.getHistoryEntry(1).FileAndPath, path("/n/40.qlw"));
    EXPECT_EQ(h.getHistoryEntry(29).FileAndPath, path("/n/12.qlw"));
    EXPECT_TRUE(h.getHistoryEntry(30).FileAndPath.isEmpty());
    // A limit of 30 still yields 29 rows, because only 29 entries exist.
    EXPECT_EQ(h.boxItems(30).size(), 29);
    EXPECT_EQ(stored.EntriesCount, 29);
    EXPECT_TRUE(stored.BrowserFilesList[30].FileAndPath.isEmpty());
}

TEST(BrowserHistory, CategoryNameOfFile)
{
    // The table expects a trailing .qlw to be stripped in any letter case, along with a .qlw.bak
    // pair. A name without that ending, or with it only in a directory, is kept whole, and an
    // empty path gives an empty name.
    const std::pair<const char *, const char *> cases[] = {
        {"/n/Notes.qlw", "Notes"}, {"/n/Old.qlw.bak", "Old"}, {"/n/Mixed.QLW", "Mixed"},
        {"/n/plain", "plain"},     {"/n.qlw/x.txt", "x.txt"}, {"", ""}};
    for (const auto &[file, name] : cases)
        EXPECT_EQ(getCategoryNameOfFile(path(file)), path(name)) << file;
}

TEST(BrowserHistory, SelectedPageFollowsTheActualEntry)
{
    BrowserHistory h;
    h.insertHistoryEntry({path("/n/A.qlw"), 1});
    h.insertHistoryEntry({path("/n/B.qlw"), 1});
    h.setHistoryPosition(2);
    // Position 2 is A, so only A's page changes and B in slot 1 keeps page 1.
    h.setSelectedPageOfActualEntry(7);
    EXPECT_EQ(h.getHistoryEntry(2).SelectedPage, 7);
    EXPECT_EQ(h.getHistoryEntry(1).SelectedPage, 1);
}

// ---------------------------------------------------------------- the stored list

TBrowserFilesList storedOf(int maximum, const Strings &paths)
{
    // The pre-increment fills slots from 1 and leaves slot 0 unused. Every entry gets page 2, so
    // tests can tell restored pages from the page 1 that apply gives.
    TBrowserFilesList s;
    s.maximumEntries = maximum;
    for (const char *p : paths)
        s.BrowserFilesList[size_t(++s.EntriesCount)] = {path(p), 2};
    return s;
}

QStringList storedPaths(const TBrowserFilesList &s)
{
    QStringList p;
    // Reads slots 1 to EntriesCount, matching the 1-based layout that storedOf builds.
    for (int i = 1; i <= s.EntriesCount; ++i)
        p.append(s.BrowserFilesList[size_t(i)].FileAndPath);
    return p;
}

TEST(StoredHistory, LoadedEntryGoesInFrontAndOneMoreThanShownSurvives)
{
    // With maximum 2, adding B moves it to the front with the new page 5. The list is then cut to
    // maximum + 1 = 3 entries: B, A, C, with D dropped.
    TBrowserFilesList s = storedOf(2, {"/n/A.qlw", "/n/B.qlw", "/n/C.qlw", "/n/D.qlw"});
    addToBrowserFilesList(s, {path("/n/B.qlw"), 5});
    EXPECT_EQ(storedPaths(s), list({"/n/B.qlw", "/n/A.qlw", "/n/C.qlw"}));
    EXPECT_EQ(s.BrowserFilesList[1].SelectedPage, 5);
}

TEST(StoredHistory, RestoreTakesShownPlusOneAndSkipsBlanks)
{
    TBrowserFilesList s = storedOf(2, {"/n/A.qlw", "  ", "/n/B.qlw", "/n/C.qlw"});
    BrowserHistory h;
    // Restoring reads only maximum + 1 = 3 stored slots (A, the blank and B) and skips the blank,
    // so C is never reached and the count is 2. The position starts at 1, the first stored entry.
    h.restoreFromStored(s);
    EXPECT_EQ(h.historyCount(), 2);
    EXPECT_EQ(h.historyPosition(), 1);
    EXPECT_EQ(h.getHistoryEntry(2).FileAndPath, path("/n/B.qlw"));
    EXPECT_EQ(h.getHistoryEntry(2).SelectedPage, 2);
}

TEST(StoredHistory, MaximumChangedBackShowsTheSameEntries)
{
    BrowserHistory h;
    for (const char *p : {"/n/A.qlw", "/n/B.qlw", "/n/C.qlw", "/n/D.qlw", "/n/E.qlw", "/n/F.qlw"})
        h.insertHistoryEntry({path(p), 1});
    const QStringList before = texts(h.boxItems(20));
    // A smaller limit only shortens the rows that are shown. The next call with 20 shows all six
    // again, so no entry was discarded.
    EXPECT_EQ(h.boxItems(4).size(), 4);
    EXPECT_EQ(texts(h.boxItems(20)), before);
}

// The stored paths, the paths the existence check accepts, the list expected afterwards and the
// expected count of dropped slots.
struct RemoveCase {
    const char *name;
    Strings stored;
    Strings existing;
    Strings kept;
    int dropped;
};

class RemoveInvalidLinks : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveInvalidLinks, KeepsTheNewestAndExistingFiles)
{
    const RemoveCase &c = GetParam();
    TBrowserFilesList s = storedOf(8, c.stored);
    const QStringList existing = list(c.existing);
    // The predicate stands for the check that a file exists, and it answers from the case's list.
    const int dropped = removeInvalidLinks(s, [&](const QString &p) { return existing.contains(p); });
    EXPECT_EQ(storedPaths(s), list(c.kept));
    EXPECT_EQ(s.EntriesCount, int(c.kept.size()));
    EXPECT_EQ(dropped, c.dropped);
}

// The first real entry is kept even when its file is gone. In BlankFirstIsNoEntry the blank slot
// is dropped and counted, and the missing /g/B.qlw then counts as the first entry and stays.
INSTANTIATE_TEST_SUITE_P(
    Tables, RemoveInvalidLinks,
    ::testing::Values(
        RemoveCase{"FirstKeptEvenIfGone", {"/g/A.qlw", "/n/B.qlw", "/g/C.qlw"}, {"/n/B.qlw"},
                   {"/g/A.qlw", "/n/B.qlw"}, 1},
        RemoveCase{"AllExist", {"/n/A.qlw", "/n/B.qlw"}, {"/n/A.qlw", "/n/B.qlw"}, {"/n/A.qlw", "/n/B.qlw"}, 0},
        RemoveCase{"EmptyListStaysEmpty", {}, {}, {}, 0},
        RemoveCase{"BlankFirstIsNoEntry", {"", "/g/B.qlw", "/n/C.qlw"}, {"/n/C.qlw"}, {"/g/B.qlw", "/n/C.qlw"}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The slot is 1-based. removed is the expected return of removeHistoryEntry, and position is the
// expected position afterwards.
struct RemoveSlotCase {
    const char *name;
    Strings steps;    // as in HistorySequence
    int slot;         // the slot taken out
    bool removed;
    Strings paths;    // the list afterwards
    int position;
};

class RemoveHistoryEntry : public ::testing::TestWithParam<RemoveSlotCase> {};

TEST_P(RemoveHistoryEntry, LaterSlotsMoveUpAndTheActualEntryStays)
{
    const RemoveSlotCase &c = GetParam();
    BrowserHistory h;
    for (const char *s : c.steps)
        apply(h, path(s));
    // The path of the actual entry is recorded so that the test can check it is still the actual
    // entry after the removal.
    const QString actual = h.getHistoryEntry(h.historyPosition()).FileAndPath;
    EXPECT_EQ(h.removeHistoryEntry(c.slot), c.removed);
    EXPECT_EQ(h.paths(), list(c.paths));
    EXPECT_EQ(h.historyCount(), int(c.paths.size()));
    EXPECT_EQ(h.historyPosition(), c.position);
    EXPECT_EQ(h.getHistoryEntry(h.historyPosition()).FileAndPath, actual);
    // The slot just past the shortened list must be empty, so no stale copy is left behind after
    // the shift.
    EXPECT_TRUE(h.getHistoryEntry(int(c.paths.size()) + 1).FileAndPath.isEmpty());
}

// After two backs the position is 3, on A. Removing slot 1 shifts A to slot 2, so the position
// follows to 2. Removing the actual slot, slot 0 or a slot past the end returns false and changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Tables, RemoveHistoryEntry,
    ::testing::Values(
        RemoveSlotCase{"OlderEntry", {A, B, C}, 2, true, {"/n/C.qlw", "/n/A.qlw"}, 1},
        RemoveSlotCase{"OldestEntry", {A, B, C}, 3, true, {"/n/C.qlw", "/n/B.qlw"}, 1},
        RemoveSlotCase{"ForwardEntryMovesTheActualUp", {A, B, C, "<", "<"}, 1, true, {"/n/B.qlw", "/n/A.qlw"}, 2},
        RemoveSlotCase{"ActualEntryStays", {A, B, C, "<"}, 2, false, {"/n/C.qlw", "/n/B.qlw", "/n/A.qlw"}, 2},
        RemoveSlotCase{"BeyondTheList", {A, B}, 3, false, {"/n/B.qlw", "/n/A.qlw"}, 1},
        RemoveSlotCase{"SlotZero", {A, B}, 0, false, {"/n/B.qlw", "/n/A.qlw"}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StoredHistory, RemovingAPathTakesEveryEntryOfItAndKeepsTheOrder)
{
    TBrowserFilesList s = storedOf(8, {"/n/A.qlw", "/g/B.qlw", "/n/C.qlw", "/g/B.qlw", "/n/D.qlw"});
    // Both copies of /g/B.qlw go, the later entries close up in order, and the freed slots 4 and 5
    // are blanked.
    EXPECT_EQ(removeFromBrowserFilesList(s, path("/g/B.qlw")), 2);
    EXPECT_EQ(storedPaths(s), list({"/n/A.qlw", "/n/C.qlw", "/n/D.qlw"}));
    EXPECT_TRUE(s.BrowserFilesList[4].FileAndPath.isEmpty());
    EXPECT_TRUE(s.BrowserFilesList[5].FileAndPath.isEmpty());
    // Paths are compared exactly.
    EXPECT_EQ(removeFromBrowserFilesList(s, path("/n/a.qlw")), 0);
    // The path that differs only in case removed nothing, so the count stays at 3.
    EXPECT_EQ(s.EntriesCount, 3);
}

TEST(StoredHistory, EmptiedListThenRemoveInvalidStillHoldsTheCategoryOnScreen)
{
    TBrowserFilesList s = storedOf(8, {"/n/A.qlw", "/n/B.qlw"});
    BrowserHistory h;
    h.restoreFromStored(s);
    const THistoryEntry onScreen{path("/n/A.qlw"), 3};
    // Emptying: both lists cleared, then the category on screen is the one navigation entry.
    emptyBrowserFilesList(s);
    h.clearHistory();
    h.insertHistoryEntry(onScreen);
    // Removing invalid links rebuilds the navigation list from the (empty) stored one.
    removeInvalidLinks(s, [](const QString &) { return true; });
    EXPECT_EQ(s.EntriesCount, 0);
    EXPECT_TRUE(s.BrowserFilesList[1].FileAndPath.isEmpty());
    // Restoring from the emptied stored list leaves no navigation entries, so ensureActualEntry
    // has to put the on-screen category back as the single entry.
    h.restoreFromStored(s);
    h.ensureActualEntry(onScreen);
    ASSERT_EQ(h.historyCount(), 1);
    EXPECT_EQ(h.getHistoryEntry(1).FileAndPath, onScreen.FileAndPath);
    EXPECT_EQ(texts(h.boxItems(8)), list({"A"}));
}

} // namespace
