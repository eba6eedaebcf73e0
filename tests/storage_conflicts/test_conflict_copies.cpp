// Names of conflict copies, and finding those of a category beside it.
#include "storage/ConflictCopies.h"
#include "../support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace storage;

namespace {

// Rows with isCopy false are only checked for having no parse result; their kind and original are
// never compared, because the test returns after that check.
struct NameCase {
    const char16_t *name;
    bool isCopy;
    ConflictCopyKind kind;
    const char16_t *original;
};

class ConflictCopyNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ConflictCopyNames, KnowsTheSyncServicesAndItsOwnCopies)
{
    const NameCase &c = GetParam();
    const auto parsed = parseConflictCopyName(QString::fromUtf16(c.name));
    // ASSERT rather than EXPECT, so that parsed is never dereferenced when it holds no value.
    ASSERT_EQ(parsed.has_value(), c.isCopy);
    if (!c.isCopy)
        return;
    EXPECT_EQ(parsed->kind, c.kind);
    EXPECT_EQ(parsed->originalName, QString::fromUtf16(c.original));
}

using K = ConflictCopyKind;
// The rows hold the parser to these rules. The extension must be .qlw, in upper or lower case, and
// is kept as written. A name is needed before .sync-conflict. A trailing (1) and a name before
// "conflicted copy" are accepted. Parentheses that belong to the name, as in Work (2), stay in the
// original name. The program's own conflict form needs its date.
INSTANTIATE_TEST_SUITE_P(
    Tables, ConflictCopyNames,
    ::testing::Values(
        NameCase{u"Notes.sync-conflict-20240131-142233-ABCDEF1.qlw", true, K::Syncthing, u"Notes.qlw"},
        NameCase{u"my.notes.sync-conflict-20240131-142233-ABCDEF1.QLW", true, K::Syncthing, u"my.notes.QLW"},
        NameCase{u"Notes (conflicted copy 2024-01-31 142233).qlw", true, K::Nextcloud, u"Notes.qlw"},
        NameCase{u"Notes (conflicted copy 2024-01-31 142233) (1).qlw", true, K::Nextcloud, u"Notes.qlw"},
        NameCase{u"Notes (Anna's conflicted copy 2024-01-31).qlw", true, K::Nextcloud, u"Notes.qlw"},
        NameCase{u"Work (2) (Laptop's conflicted copy).qlw", true, K::Nextcloud, u"Work (2).qlw"},
        NameCase{u"Notes_conflict-20240131-142233.qlw", true, K::Underscore, u"Notes.qlw"},
        NameCase{u"Notes (conflict 2024-01-31 14-22-33).qlw", true, K::OwnConflict, u"Notes.qlw"},
        NameCase{u"Notes (conflict 2024-01-31 14-22-33 2).qlw", true, K::OwnConflict, u"Notes.qlw"},
        NameCase{u"Notes (unsaved 2024-01-31 14-22-33).qlw", true, K::OwnUnsaved, u"Notes.qlw"},
        NameCase{u"Notes.qlw", false, K::Syncthing, u""},
        NameCase{u"Notes (copy).qlw", false, K::Syncthing, u""},
        NameCase{u"Recovered 2024-01-31 14-22-33.qlw", false, K::Syncthing, u""},
        NameCase{u"Notes.sync-conflict-20240131-142233-ABCDEF1.txt", false, K::Syncthing, u""},
        NameCase{u"Notes (conflict).qlw", false, K::Syncthing, u""},
        NameCase{u".sync-conflict-20240131-142233-ABCDEF1.qlw", false, K::Syncthing, u""}));

TEST(ConflictCopies, FindsTheCopiesOfTheCategoryBesideIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString f = dir.path();
    // Beside Notes.qlw lie two copies that should count, a conflicted copy whose name differs only
    // in case, copies of Other, and a plain Notes (copy). Only the first two are expected back.
    for (const char *name : {"Notes.qlw", "Notes.sync-conflict-20240131-142233-ABCDEF1.qlw",
                             "Notes (unsaved 2024-01-31 14-22-33).qlw", "notes (conflicted copy 2024-01-31 142233).qlw",
                             "Other.qlw", "Other_conflict-1.qlw", "Notes (copy).qlw"})
        ASSERT_TRUE(testfiles::writeAll(f + u'/' + QString::fromUtf8(name), "x"));
    // A folder and a pipe named like copies are not copies.
    ASSERT_TRUE(QDir().mkpath(f + QStringLiteral("/Notes_conflict-folder.qlw")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(f + QStringLiteral("/Notes_conflict-pipe.qlw")).constData(), 0600), 0);

    const QList<ConflictCopy> copies = findConflictCopies(f + QStringLiteral("/Notes.qlw"));
    QStringList names;
    for (const ConflictCopy &c : copies)
        names.append(QFileInfo(c.path).fileName());
    // The expected order puts the own unsaved copy ahead of the sync-conflict copy.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Notes (unsaved 2024-01-31 14-22-33).qlw"),
                                  QStringLiteral("Notes.sync-conflict-20240131-142233-ABCDEF1.qlw")}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(findConflictCopies(f + QStringLiteral("/Missing folder/Notes.qlw")).isEmpty());
}

} // namespace

namespace {

TEST(ConflictCopies, ACopyOnScreenNamesItsOriginalFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString f = dir.path();
    for (const char *name : {"Notes.qlw", "Notes.sync-conflict-20240131-142233-ABCDEF1.qlw",
                             "Notes (unsaved 2024-01-31 14-22-33).qlw"})
        ASSERT_TRUE(testfiles::writeAll(f + u'/' + QString::fromUtf8(name), "x"));
    // Asked from a copy's own path, the result holds the original, marked isOriginal and listed
    // first, and the other copy. The copy asked about is not among them, so three files give two
    // entries.
    const QList<ConflictCopy> copies = findConflictCopies(f + QStringLiteral("/Notes.sync-conflict-20240131-142233-ABCDEF1.qlw"));
    ASSERT_EQ(copies.size(), 2);
    EXPECT_TRUE(copies[0].isOriginal);
    EXPECT_EQ(QFileInfo(copies[0].path).fileName(), QStringLiteral("Notes.qlw"));
    EXPECT_EQ(copies[1].kind, ConflictCopyKind::OwnUnsaved);
}

} // namespace
