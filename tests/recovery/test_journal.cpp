// The crash journal's file: reading back only what was written whole, composing a category
// from a journal and its base, names, the lock, the writer's order of jobs; and the autosave
// setting in the settings file.
#include "recovery/JournalFormat.h"
#include "recovery/JournalWriter.h"
#include "settings/SettingsFile.h"
#include "storage/CategoryFormat.h"
#include "storage/Paths.h"
#include "tests/storage/PrivacyTestSupport.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace recovery;
using namespace storage;

namespace {

CategoryPage page(const QString &caption, const QString &text)
{
    CategoryPage p;
    p.caption = caption;
    p.titleText = caption;
    p.design = 2; // ONE_FIELD
    CategoryField f;
    f.isEmpty = false;
    f.content = "{\\rtf1\\ansi " + text.toLatin1() + "\\par\r\n}\r\n";
    p.fields.push_back(f);
    return p;
}

Journal sampleJournal()
{
    Journal j;
    j.categoryPath = QStringLiteral("/home/u/Documents/Quillory Editor/Caf\u00e9 notes.qlw");
    j.baseSize = 1234;
    j.baseChecksum = contentChecksum("base");
    j.writtenMs = 1'800'000'000'000;
    j.information = QStringLiteral("info with blanks");
    j.tabs = {{false, 2, QStringLiteral("Second, first now")}, {true, 1, QStringLiteral("Edited page")},
              {false, 1, QStringLiteral("-")}};
    j.pages = journalPages({page(QStringLiteral("Edited page"), QStringLiteral("typed before the crash"))});
    return j;
}

} // namespace

TEST(JournalFile, ReadsBackWhatWasWritten)
{
    const Journal j = sampleJournal();
    const JournalReadResult r = readJournal(formatJournal(j));
    ASSERT_EQ(r.problem, JournalProblem::None);
    EXPECT_EQ(r.journal.categoryPath, j.categoryPath);
    EXPECT_EQ(r.journal.baseSize, j.baseSize);
    EXPECT_EQ(r.journal.baseChecksum, j.baseChecksum);
    EXPECT_EQ(r.journal.writtenMs, j.writtenMs);
    EXPECT_EQ(r.journal.information, j.information);
    ASSERT_EQ(r.journal.tabs.size(), 3u);
    EXPECT_EQ(r.journal.tabs[0].caption, QStringLiteral("Second, first now"));
    EXPECT_FALSE(r.journal.tabs[0].fromJournal);
    EXPECT_EQ(r.journal.pages, j.pages);
}

// A journal cut short anywhere (a crash while the disk wrote it), or with one byte altered,
// is refused whole.
TEST(JournalFile, RefusesEveryCutAndAlteration)
{
    const QByteArray whole = formatJournal(sampleJournal());
    for (qsizetype cut = 0; cut < whole.size(); cut += (cut < 300 || cut > whole.size() - 100) ? 1 : 37)
        EXPECT_EQ(readJournal(whole.first(cut)).problem, JournalProblem::Damaged) << "cut at " << cut;
    for (qsizetype at : {qsizetype(0), qsizetype(40), whole.size() / 2, whole.size() - 5}) {
        QByteArray altered = whole;
        altered[at] = char(altered[at] ^ 0x01);
        EXPECT_EQ(readJournal(altered).problem, JournalProblem::Damaged) << "altered at " << at;
    }
    EXPECT_EQ(readJournal(QByteArray("Quillory journal 1\r\n")).problem, JournalProblem::Damaged);
    EXPECT_EQ(readJournal(QByteArray()).problem, JournalProblem::Damaged);
}

TEST(JournalFile, ComposesTabsFromJournalAndBase)
{
    Category base;
    base.pages = {page(QStringLiteral("A"), QStringLiteral("a")), page(QStringLiteral("B"), QStringLiteral("b"))};
    const Journal j = sampleJournal();
    Category out;
    ASSERT_TRUE(composeCategory(j, base, out));
    ASSERT_EQ(out.pages.size(), 3u);
    EXPECT_EQ(out.pages[0].fields, base.pages[1].fields);
    EXPECT_EQ(out.pages[0].caption, QStringLiteral("Second, first now")); // renamed since the save
    EXPECT_TRUE(out.pages[1].fields[0].content.contains("typed before the crash"));
    EXPECT_EQ(out.pages[2].fields, base.pages[0].fields);
    EXPECT_EQ(out.information, j.information);

    // A tab naming a page the base does not have: nothing is composed.
    Category shorter;
    shorter.pages = {base.pages[0]};
    EXPECT_FALSE(composeCategory(j, shorter, out));
}

TEST(JournalFile, NamesDifferForSameNamedCategoriesAndAsideNamesAreFree)
{
    QTemporaryDir dir;
    const QString a = journalPathFor(QStringLiteral("/notes/work/Todo.qlw"), dir.path());
    const QString b = journalPathFor(QStringLiteral("/notes/home/Todo.qlw"), dir.path());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QStringLiteral("Todo ")));
    EXPECT_EQ(a, journalPathFor(QStringLiteral("/notes/work/../work/Todo.qlw"), dir.path()));

    ASSERT_TRUE(writeJournalFile(a, "one"));
    const QDateTime when(QDate(2026, 12, 13), QTime(4, 5, 6));
    const QString first = setJournalAside(a, u"declined", when);
    ASSERT_TRUE(writeJournalFile(a, "two"));
    const QString second = setJournalAside(a, u"declined", when);
    EXPECT_TRUE(first.endsWith(QStringLiteral("(declined 2026-12-13 04-05-06).journal"))) << first.toStdString();
    EXPECT_NE(first, second);
    EXPECT_EQ(testfiles::readAll(first), "one");
    EXPECT_EQ(testfiles::readAll(second), "two");
    EXPECT_FALSE(QFileInfo::exists(a));
}

// The journals and the temporary files hold the notes typed since the last save: their folders
// (and the program's folder above them) are the user's alone, also when an older version made
// them with wider modes, and journals are 0600, whatever the umask. Another user may enter the
// folders above.
TEST(StateFolders, JournalAndTempFoldersAreTheUsersAlone)
{
    struct Folder {
        const char *name;
        std::function<QString()> make;
    } folders[] = {
        {"Journal", [] { return journalFolder(); }},
        {"Temp", [] { return storage::getSystemTempFolder(); }},
    };
    struct Before {
        const char *name;
        unsigned mode; // of the program's folder and of the folder itself; 0: missing
        bool link;     // the folder is a link to a folder of the user's elsewhere
    } befores[] = {
        {"missing", 0, false},
        {"made 0755 by an older version", 0755, false},
        {"open to everyone", 0777, false},
        {"a link to a folder of the user's", 0755, true},
    };
    const privacytest::ScopedUmask umask(0);
    for (const Folder &folder : folders) {
        for (const Before &before : befores) {
            SCOPED_TRACE(std::string(folder.name) + ", " + before.name);
            QTemporaryDir dir;
            privacytest::setMode(dir.path(), 0755);
            const QString state = dir.path() + QStringLiteral("/state");
            const QString own = state + QStringLiteral("/Quillory Editor");
            const QString expected = own + u'/' + QString::fromLatin1(folder.name);
            QString real = expected;
            if (before.mode) {
                ASSERT_TRUE(QDir().mkpath(own));
                privacytest::setMode(state, 0755);
                privacytest::setMode(own, before.mode);
                if (before.link) {
                    real = dir.path() + QStringLiteral("/elsewhere");
                    ASSERT_TRUE(QDir().mkpath(real));
                    ASSERT_TRUE(QFile::link(real, expected));
                } else {
                    ASSERT_TRUE(QDir().mkpath(expected));
                }
                privacytest::setMode(real, before.mode);
            }
            qputenv("XDG_STATE_HOME", QFile::encodeName(state));
            const QString made = folder.make();
            qunsetenv("XDG_STATE_HOME");
            EXPECT_EQ(made, expected);
            EXPECT_EQ(privacytest::modeOf(own), 0700u);
            EXPECT_EQ(privacytest::modeOf(real), 0700u);
            EXPECT_EQ(privacytest::statOf(real).st_uid, ::geteuid());
            if (QByteArrayView(folder.name) != "Journal")
                continue;
            const QString journal = journalPathFor(QStringLiteral("/notes/Todo.qlw"), made);
            ASSERT_TRUE(writeJournalFile(journal, "typed before the crash"));
            EXPECT_EQ(privacytest::modeOf(journal), 0600u);
            EXPECT_FALSE(privacytest::otherUserCanRead(journal).value_or(false));
        }
    }
}

TEST(JournalFile, LockIsHeldByOneHolderAtATime)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("Todo 0123.journal"));
    JournalLock first, second;
    ASSERT_TRUE(first.acquire(journal));
    EXPECT_FALSE(second.acquire(journal));
    first.release();
    EXPECT_TRUE(second.acquire(journal));
}

// A file's checksum is taken a piece at a time: it is the checksum of all its bytes, for
// sizes on both sides of a piece's end and across several pieces.
TEST(JournalFile, ChecksumReadInPiecesIsThatOfTheWholeFile)
{
    QTemporaryDir dir;
    const qint64 piece = kChecksumPieceBytes;
    for (const qint64 n : {qint64(0), qint64(1), piece - 1, piece, piece + 1, 2 * piece + piece / 2 + 7}) {
        SCOPED_TRACE(n);
        QByteArray bytes(n, Qt::Uninitialized);
        for (qint64 i = 0; i < n; ++i)
            bytes[i] = char((i * 131 + i / 4099) & 0xff);
        const QString path = dir.filePath(QString::number(n));
        ASSERT_TRUE(testfiles::writeAll(path, bytes));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QByteArray sum;
        qint64 size = -1;
        ASSERT_TRUE(contentChecksumOf(f, sum, size));
        EXPECT_EQ(sum, contentChecksum(bytes));
        EXPECT_EQ(size, n);
    }
}

// Jobs run in order: a removal after a snapshot leaves no journal, whatever is still waiting;
// a snapshot whose base file changed meanwhile is not written.
TEST(JournalWriterTest, RemovalWinsAndBaseMustMatch)
{
    QTemporaryDir dir;
    const QString category = dir.filePath(QStringLiteral("Todo.qlw"));
    Category c;
    c.pages = {page(QStringLiteral("A"), QStringLiteral("a"))};
    ASSERT_TRUE(testfiles::writeAll(category, serializeCategory(c)));
    const QString journal = dir.filePath(QStringLiteral("Todo.journal"));

    JournalSnapshot s;
    s.journalPath = journal;
    s.categoryPath = category;
    s.baseStamp = getFileTimestamp(category);
    s.writtenMs = 42;
    s.tabs = {{true, 1, QStringLiteral("A")}};
    s.pages = {page(QStringLiteral("A"), QStringLiteral("edited"))};

    JournalWriter writer;
    writer.write(s);
    writer.waitForIdle();
    const JournalReadResult r = readJournal(testfiles::readAll(journal));
    ASSERT_EQ(r.problem, JournalProblem::None);
    EXPECT_EQ(r.journal.baseChecksum, contentChecksum(testfiles::readAll(category)));
    EXPECT_TRUE(r.journal.pages.contains("edited"));

    for (int i = 0; i < 20; ++i)
        writer.write(s);
    writer.remove(journal);
    writer.waitForIdle();
    EXPECT_FALSE(QFileInfo::exists(journal));

    s.baseStamp.size += 1; // the file is not the one the window holds
    writer.write(s);
    writer.waitForIdle();
    EXPECT_FALSE(QFileInfo::exists(journal));
}

// The autosave interval is a block of its own after the last block of the settings file.
// Readers find blocks by their opening lines, so a file without it reads as before (the
// default 30 seconds), and a block they do not know, after the last, is passed over.
TEST(AutosaveSetting, BlockAfterTheLastIsReadAndUnknownOnesAreSkipped)
{
    const QByteArray defaults = testfiles::readAll(testfiles::dataPath("settings", "UserEditor_defaults.xml"));
    ASSERT_FALSE(defaults.isEmpty());
    const auto read = [](QByteArray bytes) {
        TUser u;
        setUserDefaults(u);
        const TaggedFile f = loadTaggedBytes(std::move(bytes), userRootTag);
        u.userInternalLoadSaveState = f.state;
        if (f.state == RESULT_LOADSAVEOKAY)
            readUserLines(u, f.lines, QStringLiteral("/opt/quillory/"));
        return u;
    };
    const auto replaced = [&](const QByteArray &from, const QByteArray &to) {
        QByteArray b = defaults;
        const qsizetype at = b.indexOf(from);
        EXPECT_GE(at, 0);
        return b.replace(at, from.size(), to);
    };
    const QByteArray block = "    <Recovery>\r\n        <userAutosaveSeconds>             = \"30\" </userAutosaveSeconds>\r\n"
                             "    </Recovery>\r\n";
    struct Case {
        const char *name;
        QByteArray bytes;
        int seconds;
    } cases[] = {
        {"ten seconds", replaced("= \"30\" </userAutosaveSeconds>", "= \"10\" </userAutosaveSeconds>"), 10},
        {"off", replaced("= \"30\" </userAutosaveSeconds>", "= \"0\" </userAutosaveSeconds>"), 0},
        {"out of range", replaced("= \"30\" </userAutosaveSeconds>", "= \"99999\" </userAutosaveSeconds>"), 3600},
        {"not a number", replaced("= \"30\" </userAutosaveSeconds>", "= \"soon\" </userAutosaveSeconds>"), 30},
        {"written before autosave existed", replaced(block, ""), 30},
        {"an unknown block after it", replaced("    </Recovery>\r\n",
                                               "    </Recovery>\r\n    <Later>\r\n        <userSomething> = \"1\" "
                                               "</userSomething>\r\n    </Later>\r\n"),
         30},
    };
    for (const Case &c : cases) {
        const TUser u = read(c.bytes);
        EXPECT_EQ(u.userInternalLoadSaveState, RESULT_LOADSAVEOKAY) << c.name;
        EXPECT_EQ(u.userAutosaveSeconds, c.seconds) << c.name;
        EXPECT_EQ(u.userHomeSelectedPage, 1) << c.name;
        EXPECT_EQ(u.userHotkey, 12) << c.name;
    }
}
