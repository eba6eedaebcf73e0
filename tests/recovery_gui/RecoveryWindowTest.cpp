// Autosave and the crash journal in the real main window (offscreen), on a clock the tests
// move forward themselves.
#include "app/MainWindow.h"
#include "layout/PageStack.h"
#include "layout/FullPageView.h"
#include "freeform/FreeformSession.h"
#include "storage/CategorySession.h"
#include "platform/RichEdit.h"
#include "platform/TabSet.h"
#include "recovery/Autosave.h"
#include "recovery/CategoryRecovery.h"
#include "recovery/CrashJournal.h"
#include "recovery/JournalFormat.h"
#include "storage/CategoryFiles.h"
#include "storage/CategoryFormat.h"
#include "storage/SafeSave.h"
#include "storage/StorageMessages.h"
#include "tests/recovery_gui/FakeClock.h"
#include "tests/support/CategoryWindowHelpers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace storage;
using windowtest::openCategoryWindow;
using windowtest::typeInto;

namespace {

// Builds a page whose caption and title are both the given caption, and whose two fields hold the
// same one-paragraph RTF, so a test can find the text in either field or in the saved bytes.
CategoryPage onePage(const QString &caption, const QString &text)
{
    CategoryPage p;
    p.caption = caption;
    p.titleText = caption;
    p.design = 4; // TWO_FIELDS_VERTICAL
    for (int f = 1; f <= 2; ++f) {
        CategoryField field;
        field.isEmpty = false;
        // The text goes in through toLatin1, so callers pass plain ASCII words such as "page1";
        // these later serve as markers searched for in the file's bytes with QByteArray::contains.
        field.content = "{\\rtf1\\ansi " + text.toLatin1() + "\\par\r\n}\r\n";
        p.fields.push_back(field);
    }
    return p;
}

// Reads the category file as it is on disk, not as the window shows it, so a test can tell whether
// a typed word has actually been saved.
QByteArray savedText(const QString &path)
{
    return testfiles::readAll(path);
}

// Each test gets its own temporary folder, a fake clock, scripted dialogs and a fresh three-page
// category file, so no test sees another's files, journals or answers.
class Recovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Points the per-user state folder into the temporary directory before any window opens,
        // so state the program keeps there lives and dies with this test.
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
        // The raw pointer is taken before ownership moves into RecoveryClock::install; it stays
        // valid until TearDown installs nullptr, which destroys the clock.
        auto c = std::make_unique<FakeClock>();
        clock = c.get();
        recovery::RecoveryClock::install(std::move(c));
        // Installed before any window exists; tests read what was shown from shown and texts(),
        // and script the answers to yes/no questions through yesNoAnswers.
        dialogs = ScriptedDialogs::install();
        // Three pages captioned "Page 1" to "Page 3" with texts "page1" to "page3" form the
        // starting file; tests later look for "page3" to see that an untouched page still loads
        // from disk.
        path = dir.filePath(QStringLiteral("Notes.qlw"));
        Category c3;
        for (int p = 1; p <= 3; ++p)
            c3.pages.push_back(onePage(QStringLiteral("Page %1").arg(p), QStringLiteral("page%1").arg(p)));
        ASSERT_TRUE(testfiles::writeAll(path, serializeCategory(c3)));
    }
    void TearDown() override
    {
        // Lifts any write protection left on the category file, then drops the fake clock; after
        // this the clock pointer must not be used.
        clearWriteProtection(path);
        recovery::RecoveryClock::install(nullptr);
    }

    // Autosave is set to 10 seconds once the window is open, so a pause of 10 000 ms since the
    // last edit is what triggers an automatic save in the tests below.
    std::unique_ptr<MainWindow> open()
    {
        auto form = openCategoryWindow(path);
        form->part<UserSettings>().update([&](TUser &u) { u.userAutosaveSeconds = 10; });
        return form;
    }
    // Types, lets the journal's pause pass, and waits for its writer.
    void typeAndJournal(MainWindow &form, const QString &text)
    {
        // Types into page 1, field 1, then moves the clock by the journal's idle pause so its
        // timer fires; the wait makes sure the journal file is finished before a test reads it.
        ASSERT_TRUE(typeInto(form, 1, 1, text));
        clock->advance(CrashJournal::kIdleMs);
        form.part<CrashJournal>().waitForWriter();
    }
    // As the program starts: the window loads the category, shows and is drawn.
    std::unique_ptr<MainWindow> startAsTheProgramDoes()
    {
        // Opens the window the way program start does, with the folder given with a trailing
        // slash, then turns autosave off so that only the journal writes while the test runs.
        auto form = windowtest::startCategoryWindow(path, dir.path() + u'/');
        form->part<UserSettings>().update([&](TUser &u) { u.userAutosaveSeconds = 0; });
        // Waiting until the window is exposed and then handling pending events lets the window be
        // drawn, which is when the journal's base is taken at start.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        return form;
    }
    QStringList journals() const
    {
        // Journal files in the journal folder, sorted by name; tests filter these names for
        // markers such as "(declined " to see how a journal was set aside.
        return QDir(recovery::journalFolder()).entryList({QStringLiteral("*.journal")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    // Not owned: the clock belongs to RecoveryClock after SetUp and lives until TearDown.
    FakeClock *clock = nullptr;
    ScriptedDialogs *dialogs = nullptr;
    QString path;
};

} // namespace

TEST_F(Recovery, AutosaveWaitsForAPauseThatEachEditStartsAgain)
{
    auto form = open();
    RichEdit *field = form->part<PageStack>().getTextField(1, 1);
    field->setFocus();
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral("first")));
    // 9000 ms is below the 10 s pause, and the second edit restarts the wait, so after 18 000 ms
    // in all nothing has been saved yet.
    clock->advance(9000);
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral("second")));
    clock->advance(9000);
    EXPECT_TRUE(form->part<CategorySession>().isModified()) << "saved although the user kept typing";
    EXPECT_FALSE(savedText(path).contains("second"));

    // A selection from 3 to 5 and the current focus are set up before the save, so the test can
    // check afterwards that the save left both alone.
    QTextCursor c = field->textCursor();
    c.setPosition(3);
    c.setPosition(5, QTextCursor::KeepAnchor);
    field->setTextCursor(c);
    QWidget *focus = QApplication::focusWidget();
    // 1000 ms more completes 10 000 ms since "second" was typed, so exactly one save happens here.
    clock->advance(1000);
    EXPECT_FALSE(form->part<CategorySession>().isModified());
    EXPECT_TRUE(savedText(path).contains("second"));
    EXPECT_EQ(form->part<Autosave>().savesDone(), 1);
    // The save takes nothing from the user.
    EXPECT_EQ(QApplication::focusWidget(), focus);
    EXPECT_EQ(field->textCursor().anchor(), 3);
    EXPECT_EQ(field->textCursor().position(), 5);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();

    // Off: nothing is saved however long the pause.
    form->part<CategoryRecovery>().setAutosaveInterval(0);
    // Turning autosave off through CategoryRecovery writes 0 into the user settings and marks them
    // changed, so the choice is kept.
    EXPECT_EQ(form->part<UserSettings>().values().userAutosaveSeconds, 0);
    EXPECT_TRUE(form->part<UserSettings>().isChanged());
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral("third")));
    // Ten minutes of idle time with autosave off still leave the category modified.
    clock->advance(600'000);
    EXPECT_TRUE(form->part<CategorySession>().isModified());
    // Turning it back on with 10 seconds makes the next 10 000 ms pause save the "third" edit.
    form->part<CategoryRecovery>().setAutosaveInterval(10);
    clock->advance(10'000);
    EXPECT_FALSE(form->part<CategorySession>().isModified());
}

// An automatic save that fails asks nothing and keeps the notes in the window; the next save
// the user asks for asks whether to try again, and a later pause saves once the disk is back.
TEST_F(Recovery, AFailedAutosaveAsksNothingAndLeavesTheQuestionToTheUsersSave)
{
    auto form = open();
    // The bytes before the failed save, to show that the failure left the file untouched.
    const QByteArray before = testfiles::readAll(path);
    storage::FaultyFileSystem faulty;
    // The faulty file system fails at the write step of a save; routing the session's saves
    // through it makes the automatic save fail without touching the real file.
    faulty.failAt(storage::SaveStep::Write);
    form->part<CategorySession>().setSaveFileSystem(&faulty);
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral("kept")));
    // 10 000 ms completes the autosave pause; the failed attempt shows in lastFailed, while no
    // dialog appears and no save error counts as reported.
    clock->advance(10'000);
    EXPECT_TRUE(form->part<Autosave>().lastFailed());
    EXPECT_TRUE(form->part<CategorySession>().isModified());
    EXPECT_EQ(testfiles::readAll(path), before);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
    EXPECT_FALSE(form->part<CategorySession>().isSaveErrorReported());

    // A save the user asks for goes through the same failing file system and shows the retry
    // question once; the category stays modified.
    form->part<CategorySession>().saveCategory();
    EXPECT_EQ(dialogs->texts(), QStringList{storage::messages::saveRetryQuestion(path)});
    EXPECT_TRUE(form->part<CategorySession>().isModified());

    // nullptr returns saves to the real file system; the next 10 s pause then saves "kept", and
    // the dialog count stays at the one question asked before.
    form->part<CategorySession>().setSaveFileSystem(nullptr);
    clock->advance(10'000);
    EXPECT_FALSE(form->part<CategorySession>().isModified());
    EXPECT_TRUE(savedText(path).contains("kept"));
    EXPECT_EQ(dialogs->shown.size(), 1);
}

TEST_F(Recovery, AutosaveWaitsWhileAModeOrABoxIsOpen)
{
    // Each mode pairs a name with a function that switches the mode on (true) or off (false) on
    // the given window.
    struct Mode {
        const char *name;
        std::function<void(MainWindow &, bool)> set;
    };
    // Shared by reference with the modal-box entry, so the box created when switching on can be
    // deleted when switching off.
    QDialog *box = nullptr;
    const Mode modes[] = {
        {"freeform mode", [](MainWindow &f, bool on) { on ? void(f.part<FreeformSession>().enter()) : f.part<FreeformSession>().leave(); }},
        {"full-page view", [](MainWindow &f, bool on) { f.part<FullPageView>().setActive(on); }},
        {"page rename", [](MainWindow &f, bool on) { f.part<PageStack>().setRenameMode(on ? RenameMode::PageName : RenameMode::None); }},
        {"category rename", [](MainWindow &f, bool on) { f.part<PageStack>().setRenameMode(on ? RenameMode::CategoryName : RenameMode::None); }},
        {"modal box", [&box](MainWindow &f, bool on) {
             if (on) {
                 // The box is parented to the window and shown modal; deleting it closes it before
                 // the next round.
                 box = new QDialog(&f);
                 box->setModal(true);
                 box->show();
             } else {
                 delete box;
                 box = nullptr;
             }
         }},
    };
    auto form = open();
    // Each round types the mode's own name, so the saved file tells which round's edit reached
    // disk; earlier rounds' words are already saved when the next one begins.
    for (const Mode &m : modes) {
        ASSERT_TRUE(typeInto(*form, 1, 1, QString::fromLatin1(m.name)));
        m.set(*form, true);
        // A minute with the mode on spans six autosave pauses, yet nothing may be saved while it
        // lasts.
        clock->advance(60'000);
        EXPECT_TRUE(form->part<CategorySession>().isModified()) << m.name;
        EXPECT_FALSE(savedText(path).contains(m.name)) << m.name;
        m.set(*form, false);
        // After leaving the mode, waiting Autosave::kRetryMs is enough for the held-back save to
        // happen, without any new edit.
        clock->advance(Autosave::kRetryMs);
        EXPECT_FALSE(form->part<CategorySession>().isModified()) << m.name;
        EXPECT_TRUE(savedText(path).contains(m.name)) << m.name;
    }
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
}

namespace {
// Page 1 as the journal holds it: as a save writes it, except that a field unchanged since it
// was loaded keeps the RTF it was loaded from (which reads back the same).
storage::CategoryPage journalledPage(MainWindow &form)
{
    // Index 0 is page 1 in pageModelFromWindow, while findPageTextField counts pages and fields
    // from 1, hence the m + 1 below.
    storage::CategoryPage page = form.part<PageStack>().pageModelFromWindow(0);
    for (size_t m = 0; m < page.fields.size(); ++m) {
        // Only non-empty fields that have a text field are considered; a field whose
        // contentAsLoaded is empty keeps the content the window model gave it.
        if (RichEdit *t = form.part<PageStack>().findPageTextField(1, int(m) + 1); t && !page.fields[m].isEmpty) {
            if (const QByteArray loaded = t->contentAsLoaded(); !loaded.isEmpty())
                page.fields[m].content = loaded;
        }
    }
    return page;
}
} // namespace

TEST_F(Recovery, JournalIsWrittenAfterABurstAndRemovedBySaving)
{
    auto form = open();
    // Autosave is off in this test, so no save removes the journal before the test reads it.
    form->part<UserSettings>().update([&](TUser &u) { u.userAutosaveSeconds = 0; });
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral("burst one")));
    // Two bursts 1500 ms apart, then 1500 ms more, give no journal, so the second burst restarted
    // the journal's pause; 500 ms more (2000 ms of quiet) makes it appear, which puts kIdleMs
    // above 1500 and at most 2000.
    clock->advance(1500);
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral("burst two")));
    clock->advance(1500);
    form->part<CrashJournal>().waitForWriter();
    EXPECT_TRUE(journals().isEmpty()) << "written in the middle of a burst";
    clock->advance(500);
    form->part<CrashJournal>().waitForWriter();
    const QString journal = form->part<CrashJournal>().journalPath();
    ASSERT_TRUE(QFileInfo::exists(journal));
    const recovery::JournalReadResult r = recovery::readJournal(testfiles::readAll(journal));
    ASSERT_EQ(r.problem, recovery::JournalProblem::None);
    EXPECT_TRUE(r.journal.pages.contains("burst two"));
    // Each of the three pages has a tab entry; only the changed page 1 is copied from the window,
    // the others are named.
    ASSERT_EQ(r.journal.tabs.size(), 3u);
    EXPECT_TRUE(r.journal.tabs[0].fromJournal);
    EXPECT_FALSE(r.journal.tabs[1].fromJournal) << "an unchanged page is named, not copied";
    // The base checksum is taken over the file on disk, so a later load can tell whether the
    // journal was written against that file.
    EXPECT_EQ(r.journal.baseChecksum, recovery::contentChecksum(savedText(path)));
    // The changed page as a save writes it (a field as loaded as it was loaded); the next
    // burst takes the newest text, also where a field kept its text (its content is reused
    // from the burst before).
    EXPECT_EQ(r.journal.pages, recovery::journalPages({journalledPage(*form)}));
    // This burst types into field 2 of page 1, leaving field 1 as it was after the first journal.
    ASSERT_TRUE(typeInto(*form, 1, 2, QStringLiteral("burst three")));
    clock->advance(CrashJournal::kIdleMs);
    form->part<CrashJournal>().waitForWriter();
    const recovery::JournalReadResult r2 = recovery::readJournal(testfiles::readAll(journal));
    ASSERT_EQ(r2.problem, recovery::JournalProblem::None);
    EXPECT_TRUE(r2.journal.pages.contains("burst three"));
    EXPECT_EQ(r2.journal.pages, recovery::journalPages({journalledPage(*form)}));

    // A user save deletes the journal once the writer is done, leaving the journal folder empty.
    form->part<CategorySession>().saveCategory();
    form->part<CrashJournal>().waitForWriter();
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_TRUE(journals().isEmpty());
}

// A window that ends without saving (as in a crash) leaves its journal; the next load offers it.
TEST_F(Recovery, RestoreOrDeclineOnLoad)
{
    // Runs once answering Yes and once No on the same file; the Yes round saves its words, so the
    // No round starts from that saved file.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        const QString words = yes ? QStringLiteral("unsaved words kept") : QStringLiteral("unsaved words declined");
        {
            auto crashed = open();
            // Tab index 1 is page 2; it is shown before typing into page 2, field 2.
            crashed->part<PageStack>().tabs()->setTabIndex(1);
            crashed->part<PageStack>().showSelectedPage();
            ASSERT_TRUE(typeInto(*crashed, 2, 2, words));
            clock->advance(CrashJournal::kIdleMs);
            crashed->part<CrashJournal>().waitForWriter();
            crashed->part<CategorySession>().setModified(false); // no save at the end: gone as in a crash
        }
        // The file's bytes before the next load, to prove that restoring or declining writes
        // nothing to it.
        const QByteArray before = savedText(path);
        dialogs->shown.clear();
        // Scripts the answer to the one restore question the load is expected to ask.
        dialogs->yesNoAnswers = {yes};
        auto form = open();
        ASSERT_EQ(dialogs->shown.size(), 1) << dialogs->texts().join(u'|').toStdString();
        EXPECT_TRUE(dialogs->shown[0].text.startsWith(
            QStringLiteral("Quillory found unsaved notes of this category from ")));
        EXPECT_TRUE(dialogs->shown[0].text.endsWith(QStringLiteral(". Restore them?")));
        RichEdit *field = form->part<PageStack>().getTextField(2, 2);
        EXPECT_EQ(field->toPlainText().contains(words), yes);
        EXPECT_EQ(form->part<CategorySession>().isModified(), yes);
        // Page 3 was never changed, so it still comes from the file: the journal only names it.
        EXPECT_TRUE(form->part<PageStack>().getTextField(3, 1)->toPlainText().contains(QStringLiteral("page3")));
        EXPECT_EQ(savedText(path), before) << "restoring writes nothing by itself";
        // Saving the restored words writes them to the file and removes the journal.
        if (yes) {
            form->part<CategorySession>().saveCategory();
            form->part<CrashJournal>().waitForWriter();
            EXPECT_TRUE(savedText(path).contains(words.toLatin1()));
            EXPECT_TRUE(journals().isEmpty());
        } else {
            // Declining keeps the journal under a name marked "(declined " and leaves the window
            // unmodified.
            const QStringList kept = journals();
            ASSERT_EQ(kept.size(), 1);
            EXPECT_TRUE(kept[0].contains(QStringLiteral("(declined "))) << kept[0].toStdString();
            EXPECT_FALSE(form->part<CategorySession>().isModified());
        }
    }
}

TEST_F(Recovery, OlderOrDamagedJournalsAreNotApplied)
{
    // Each case spoils the journal or the file after a crash, says whether an error box is
    // expected, and gives the marker the set-aside journal's name must carry.
    struct Case {
        const char *name;
        std::function<void(const QString &journal)> spoil;
        bool message;
        const char *keptAs;
    };
    const Case cases[] = {
        {"older than the category file",
         [this](const QString &) {
             // The file was saved after the journal was written.
             clearWriteProtection(path);
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Moving the file's modification time an hour ahead makes the journal older than the
             // file; this case expects no message and the "(older " marker.
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
         },
         false, "(older "},
        {"cut short",
         [](const QString &journal) {
             const QByteArray bytes = testfiles::readAll(journal);
             // Keeps the first two thirds of the journal's bytes, so it can no longer be read in
             // full.
             ASSERT_TRUE(testfiles::writeAll(journal, bytes.first(bytes.size() * 2 / 3)));
         },
         true, "(damaged "},
        {"another version of the file",
         [this](const QString &) {
             QByteArray bytes = savedText(path);
             // Changes the file's text but sets its time an hour back, so the journal is not older
             // than the file and only its base no longer matches: the "(foreign " case.
             bytes.replace("page3", "pageX");
             clearWriteProtection(path);
             ASSERT_TRUE(testfiles::writeAll(path, bytes));
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
         },
         true, "(foreign "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString journal;
        {
            auto crashed = open();
            ASSERT_TRUE(typeInto(*crashed, 1, 1, QStringLiteral("lost words")));
            clock->advance(CrashJournal::kIdleMs);
            crashed->part<CrashJournal>().waitForWriter();
            journal = crashed->part<CrashJournal>().journalPath();
            crashed->part<CategorySession>().setModified(false);
        }
        c.spoil(journal);
        dialogs->shown.clear();
        // Yes is scripted in case a restore question were asked; in every case the lost words must
        // still not appear.
        dialogs->yesNoAnswers = {true};
        auto form = open();
        EXPECT_FALSE(form->part<PageStack>().getTextField(1, 1)->toPlainText().contains(QStringLiteral("lost words")));
        EXPECT_FALSE(form->part<CategorySession>().isModified());
        EXPECT_EQ(dialogs->shown.size(), c.message ? 1 : 0) << dialogs->texts().join(u'|').toStdString();
        if (c.message && !dialogs->shown.isEmpty()) {
            EXPECT_EQ(dialogs->shown[0].kind, Dialogs::Kind::Error);
            // The error names the journal by its file name without the last suffix.
            EXPECT_TRUE(dialogs->shown[0].text.contains(QFileInfo(journal).completeBaseName()));
        }
        // The journal under its old name is gone; exactly one copy with the case's marker remains.
        EXPECT_FALSE(QFileInfo::exists(journal));
        const QStringList kept = journals().filter(QString::fromLatin1(c.keptAs));
        EXPECT_EQ(kept.size(), 1) << journals().join(u'|').toStdString();
        // The window is closed and all journals removed, so the next case starts with an empty
        // journal folder.
        form.reset();
        for (const QString &k : journals())
            QFile::remove(QDir(recovery::journalFolder()).filePath(k));
        clearWriteProtection(path);
    }
}

// The base of a category larger than one piece of the checksum's reading is its whole file: the
// journal is offered for that file, and not for one changed in its last piece (the size kept),
// neither before the next start nor while the window that wrote the journal had it open (its
// base was taken once the window had been drawn at start).
TEST_F(Recovery, JournalOfALargeCategoryBuildsOnItsWholeFile)
{
    Category c;
    for (int p = 1; p <= 3; ++p)
        c.pages.push_back(onePage(QStringLiteral("Page %1").arg(p), QStringLiteral("page%1").arg(p)));
    QByteArray words;
    // Words grow until the text is at least two and a half checksum pieces long, making the
    // category file span at least three pieces.
    for (int i = 0; words.size() < 5 * recovery::kChecksumPieceBytes / 2; ++i)
        words += "word" + QByteArray::number(i) + ' ';
    c.pages[2].fields[0].content = "{\\rtf1\\ansi " + words + "\\par\r\n}\r\n";
    const QByteArray original = serializeCategory(c);
    // The last "page3" is in page 3's second field, after the long text; the two checks put it
    // inside the file's last piece and beyond its first two.
    const qsizetype changeAt = original.lastIndexOf("page3");
    ASSERT_GT(changeAt, original.size() - recovery::kChecksumPieceBytes);
    ASSERT_GT(changeAt, 2 * recovery::kChecksumPieceBytes);
    const auto changeFile = [&] {
        QByteArray bytes = original;
        // Five bytes replaced by five keep the file size, so only a checksum over the whole file
        // notices the change; the time an hour back keeps the file from counting as newer than the
        // journal.
        bytes.replace(changeAt, 5, "pageX");
        clearWriteProtection(path);
        ASSERT_TRUE(testfiles::writeAll(path, bytes));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    };
    enum class Change { None, BeforeNextStart, WhileOpen };
    const struct {
        const char *name;
        Change change;
    } cases[] = {
        {"the same file", Change::None},
        {"changed before the next start", Change::BeforeNextStart},
        {"changed while the window had it open", Change::WhileOpen},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from the unchanged file, since earlier cases may have changed it.
        ASSERT_TRUE(testfiles::writeAll(path, original));
        {
            auto crashed = startAsTheProgramDoes();
            // Waiting for the writer after start lets the journal take its base before any typing.
            crashed->part<CrashJournal>().waitForWriter();
            ASSERT_TRUE(typeInto(*crashed, 1, 1, QStringLiteral("lost words")));
            // Changes the file after the window was drawn but before the journal is written; the
            // journal must still record the original's checksum and size.
            if (k.change == Change::WhileOpen)
                changeFile();
            clock->advance(CrashJournal::kIdleMs);
            crashed->part<CrashJournal>().waitForWriter();
            const QString journal = crashed->part<CrashJournal>().journalPath();
            ASSERT_TRUE(QFileInfo::exists(journal));
            const recovery::JournalReadResult r = recovery::readJournal(testfiles::readAll(journal));
            ASSERT_EQ(r.problem, recovery::JournalProblem::None);
            EXPECT_EQ(r.journal.baseChecksum, recovery::contentChecksum(original));
            EXPECT_EQ(r.journal.baseSize, original.size());
            crashed->part<CategorySession>().setModified(false);
        }
        if (k.change == Change::BeforeNextStart)
            changeFile();
        dialogs->shown.clear();
        // Declines whatever is asked; exactly one dialog is expected in every case.
        dialogs->yesNoAnswers = {false};
        auto form = open();
        ASSERT_EQ(dialogs->shown.size(), 1) << dialogs->texts().join(u'|').toStdString();
        if (k.change == Change::None) {
            EXPECT_TRUE(dialogs->shown[0].text.endsWith(QStringLiteral(". Restore them?")));
            EXPECT_EQ(journals().filter(QStringLiteral("(declined ")).size(), 1) << journals().join(u'|').toStdString();
        } else {
            // Any change to the file turns the offer into an error and sets the journal aside as
            // "(foreign ".
            EXPECT_EQ(dialogs->shown[0].kind, Dialogs::Kind::Error);
            EXPECT_EQ(journals().filter(QStringLiteral("(foreign ")).size(), 1) << journals().join(u'|').toStdString();
        }
        form.reset();
        for (const QString &j : journals())
            QFile::remove(QDir(recovery::journalFolder()).filePath(j));
        clearWriteProtection(path);
    }
}
