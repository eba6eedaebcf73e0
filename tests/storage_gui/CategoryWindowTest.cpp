// The open category in the main window: lazy pages, saving, write protection between
// instances, conflict copies, save failures and the repair of damaged files.
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "settings/SettingsStore.h"
#include "storage/CategorySession.h"
#include "editing/rtf/RtfCodec.h"
#include "editing/RichTextCommands.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "storage/CategoryFormat.h"
#include "storage/CategoryFiles.h"
#include "storage/SafeSave.h"
#include "tests/support/CategoryWindowHelpers.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/storage/HangWatchdog.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <new>
#include <sys/stat.h>

#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace storage;

namespace {

using testfiles::readAll;

// The file may carry the write-protection mark, left by a window or by setWriteProtection. It is
// cleared first, so each write starts from a file without it.
void writeAll(const QString &path, const QByteArray &bytes)
{
    clearWriteProtection(path);
    ASSERT_TRUE(testfiles::writeAll(path, bytes));
}

// RTF as the program itself writes it, so a load and save gives the same bytes back.
QByteArray rtfOf(const QString &text)
{
    // Bold text in a fresh document, so the content carries a format as well as text.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(text, bold);
    return rtf::write(&doc);
}

Category threePages()
{
    Category c;
    for (int p = 1; p <= 3; ++p) {
        CategoryPage page;
        page.caption = QStringLiteral("Page %1").arg(p);
        page.titleText = QStringLiteral("Title %1").arg(p);
        page.design = 4; // TWO_FIELDS_VERTICAL
        for (int f = 1; f <= 2; ++f) {
            CategoryField field;
            field.descriptionText = QStringLiteral("d%1.%2").arg(p).arg(f);
            field.isEmpty = false;
            field.content = rtfOf(QStringLiteral("note %1.%2").arg(p).arg(f));
            page.fields.push_back(field);
        }
        c.pages.push_back(page);
    }
    return c;
}

class CategoryWindow : public ::testing::Test
{
protected:
    // Dialogs are scripted so no message waits for a person, window state goes into the temporary
    // directory through XDG_STATE_HOME, and the written bytes are kept in original for later byte
    // comparisons.
    void SetUp() override
    {
        dialogs = ScriptedDialogs::install();
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
        path = dir.filePath(QStringLiteral("Notes.qlw"));
        original = serializeCategory(threePages());
        writeAll(path, original);
    }

    std::unique_ptr<MainWindow> open() { return windowtest::openCategoryWindow(path); }
    static bool typeInto(MainWindow &form, int page, int field, const QString &text)
    {
        return windowtest::typeInto(form, page, field, text);
    }

    ScriptedDialogs *dialogs = nullptr;
    QTemporaryDir dir;
    QString path;
    QByteArray original;
};

} // namespace

TEST_F(CategoryWindow, OnlyThePageOnScreenIsBuilt)
{
    // After opening, only page 1 has widgets (page1rich1 exists, page2rich1 does not) and page 3
    // is still pending. Whether page 3 is empty is answered from the loaded data without building
    // it.
    auto form = open();
    EXPECT_EQ(form->part<PageStack>().pageCount(), 3);
    EXPECT_EQ(form->part<PageStack>().tabs()->caption(2), QStringLiteral("Page 3"));
    EXPECT_NE(form->part<PageStack>().findElement(QStringLiteral("page1rich1")), nullptr);
    EXPECT_EQ(form->part<PageStack>().findElement(QStringLiteral("page2rich1")), nullptr);
    EXPECT_TRUE(form->part<PageStack>().isPagePending(3));
    EXPECT_FALSE(form->part<PageStack>().isPageEmpty(3)) << "emptiness of a page kept as data";

    // Tab indexes count from 0 and page numbers from 1: tab 2 is page 3, and selecting it builds
    // that page.
    form->part<PageStack>().tabs()->setTabIndex(2);
    RichEdit *t = qobject_cast<RichEdit *>(form->part<PageStack>().findElement(QStringLiteral("page3rich2")));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->plainText(), QStringLiteral("note 3.2"));
    EXPECT_FALSE(t->isHidden());
    EXPECT_EQ(form->part<PageStack>().getDescriptionLine(3, 2)->text(), QStringLiteral("d3.2"));
    EXPECT_FALSE(form->part<PageStack>().isPagePending(3));
    EXPECT_FALSE(form->part<CategorySession>().isModified()) << "building a page is not an edit";
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(CategoryWindow, FreeformPageShowsItsFieldsWhereTheyWereStored)
{
    Category c = threePages();
    CategoryPage &free = c.pages[1];
    // Design 1 places fields by their stored rect. The checks treat 10000 as the whole width and
    // height of the page container: the second field, with x 5000 and height 10000, must start at
    // half the width and fill the height, give or take one pixel.
    free.design = 1; // FREEFORM
    free.fields[0].rect = {100, 200, 4000, 3000};
    free.fields[1].rect = {5000, 0, 5000, 10000};
    // descriptionVisible false must hide only the second field's description line.
    free.fields[1].descriptionVisible = false;
    for (CategoryField &f : free.fields)
        f.hasPosition = true;
    writeAll(path, serializeCategory(c));
    auto form = open();
    form->part<PageStack>().tabs()->setTabIndex(1);
    RichEdit *first = form->part<PageStack>().getTextField(2, 1);
    RichEdit *second = form->part<PageStack>().getTextField(2, 2);
    EXPECT_FALSE(first->isHidden());
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(first->plainText(), QStringLiteral("note 2.1"));
    const QSize page = form->part<PageStack>().container()->size();
    EXPECT_NEAR(second->x(), page.width() / 2, 1);
    EXPECT_NEAR(second->height(), page.height(), 1);
    EXPECT_FALSE(form->part<PageStack>().getDescriptionLine(2, 1)->isHidden());
    EXPECT_TRUE(form->part<PageStack>().getDescriptionLine(2, 2)->isHidden());
}

// A hand-written file, loaded and saved without a change, comes back byte for byte except for
// the page on screen: the editor writes its RTF anew (same text) and lays it out by its design,
// which shows the second field's description line.
TEST_F(CategoryWindow, SavingWithoutChangesKeepsAHandWrittenFile)
{
    // A file from the test data rather than one the program wrote.
    const QByteArray fixture = readAll(testfiles::dataPath("storage", "two_pages.qlw"));
    writeAll(path, fixture);
    auto form = open();
    ASSERT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
    // setModified(true) makes saveCategory write although nothing was typed.
    form->part<CategorySession>().setModified(true);
    form->part<CategorySession>().saveCategory();
    EXPECT_FALSE(form->part<CategorySession>().isModified());
    const QByteArray saved = readAll(path);
    // split keeps the bytes before page 1 and those from page 2 on, leaving out page 1, which the
    // editor writes anew.
    const auto split = [](const QByteArray &file) {
        const qsizetype page1 = file.indexOf("        <Page id = \"1\" >");
        const qsizetype page2 = file.indexOf("        <Page id = \"2\" >");
        return std::pair{file.left(page1), file.mid(page2)};
    };
    EXPECT_EQ(split(saved), split(fixture)) << "outside the page on screen";

    // Page 1 is compared as parsed data and plain text, since its RTF bytes may differ.
    const CategoryLoadResult before = readCategoryBytes(fixture), after = readCategoryBytes(saved);
    ASSERT_EQ(after.state, RESULT_LOADSAVEOKAY);
    const CategoryPage &a = before.category.pages[0], &b = after.category.pages[0];
    EXPECT_EQ(b.caption, a.caption);
    EXPECT_EQ(b.titleText, a.titleText);
    EXPECT_EQ(b.titleTextColor, a.titleTextColor);
    EXPECT_EQ(b.titleBackgroundColor, a.titleBackgroundColor);
    EXPECT_EQ(b.design, a.design);
    ASSERT_EQ(b.fields.size(), a.fields.size());
    EXPECT_EQ(b.fields[0].descriptionText, a.fields[0].descriptionText);
    EXPECT_EQ(b.fields[0].backgroundColor, a.fields[0].backgroundColor);
    for (size_t f = 0; f < a.fields.size(); ++f)
        EXPECT_EQ(rtf::plainText(b.fields[f].content), rtf::plainText(a.fields[f].content));
}

// A field whose RTF nests groups too deep to be shown whole keeps its bytes in the file until
// the user agrees to edit it, on a page built or not; the edit shows the text before and after
// the skipped group.
TEST_F(CategoryWindow, FieldNestedTooDeepKeepsItsBytesUntilAnEditIsAllowed)
{
    // The outer \rtf1 group plus MaxGroupDepth opening braces put the x one level deeper than
    // rtf::MaxGroupDepth. The x is skipped, so the text reads "Anfang  Ende" with two spaces.
    const QByteArray deep = "{\\rtf1\\ansi Anfang " + QByteArray(rtf::MaxGroupDepth, '{') + "x"
        + QByteArray(rtf::MaxGroupDepth, '}') + " Ende\\par}\r\n";
    Category c = threePages();
    c.pages[0].fields[0].content = deep; // on the page shown
    c.pages[2].fields[1].content = deep; // on a page never built
    writeAll(path, serializeCategory(c));
    using Edit = std::function<void(MainWindow &, RichEdit *)>;
    // answers are queued replies to the question shown before an edit, and the number of dialogs
    // shown must match them. With no edit nothing is asked; each refused or allowed edit asks
    // once.
    const struct {
        const char *name;
        Edit edit;
        QList<bool> answers; // to the question before the edit
        bool edited;
    } cases[] = {
        {"no edit", [](MainWindow &, RichEdit *) {}, {}, false},
        {"typing refused", [](MainWindow &, RichEdit *t) { QTest::keyClick(t, Qt::Key_N); }, {false}, false},
        {"bold refused",
         [](MainWindow &form, RichEdit *t) {
             t->setSelection(0, 6);
             form.part<RichTextCommands>().toggleStyle(t, RichEdit::Bold);
         },
         {false}, false},
        {"typing allowed", [](MainWindow &, RichEdit *t) { QTest::keyClick(t, Qt::Key_N); }, {true}, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // The file is written anew for each case, because the save of the case before may have
        // replaced page 1's content.
        writeAll(path, serializeCategory(c));
        dialogs->shown.clear();
        dialogs->yesNoAnswers = k.answers;
        {
            // The window lives only for this block, so it is destroyed before the saved file is
            // read back.
            auto form = open();
            RichEdit *t = form->part<PageStack>().getTextField(1, 1);
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(form->part<PageStack>().isPagePending(3));
            EXPECT_EQ(t->plainText(), QStringLiteral("Anfang  Ende"));
            k.edit(*form, t);
            ASSERT_EQ(dialogs->shown.size(), k.answers.size()) << dialogs->texts().join(u'|').toStdString();
            if (!k.answers.isEmpty())
                EXPECT_TRUE(dialogs->shown.first().text.contains(QStringLiteral("nested too deeply")));
            form->part<CategorySession>().setModified(true);
            form->part<CategorySession>().saveCategory();
        }
        const CategoryLoadResult r = readCategoryBytes(readAll(path));
        ASSERT_EQ(r.state, RESULT_LOADSAVEOKAY);
        EXPECT_TRUE(r.category.pages[2].fields[1].content == deep) << "the page never built";
        const QByteArray saved = r.category.pages[0].fields[0].content;
        // Without an allowed edit, the field must be saved with exactly the bytes it was loaded
        // with.
        if (!k.edited) {
            EXPECT_TRUE(saved == deep);
            continue;
        }
        EXPECT_FALSE(rtf::nestsTooDeep(saved));
        // The key lands at the caret's starting place, the start of the text, and as a lower-case
        // n.
        EXPECT_EQ(rtf::plainText(saved), QStringLiteral("nAnfang  Ende"));
    }
}

TEST_F(CategoryWindow, EditSaveAndMovePagesKeepEveryNote)
{
    auto form = open();
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral(" edited")));
    EXPECT_TRUE(form->part<CategorySession>().isModified());
    EXPECT_TRUE(isWriteProtected(path)) << "held while changed";
    form->part<PageStack>().movePageRight(); // page 1 now at position 2; page 2 never built
    form->part<CategorySession>().saveCategory();
    // The save also releases the mark.
    EXPECT_FALSE(isWriteProtected(path));

    const CategoryLoadResult r = readCategoryBytes(readAll(path));
    ASSERT_EQ(r.state, RESULT_LOADSAVEOKAY);
    ASSERT_EQ(r.category.pages.size(), 3u);
    EXPECT_EQ(r.category.pages[0].caption, QStringLiteral("Page 2"));
    EXPECT_EQ(r.category.pages[0], threePages().pages[1]) << "an unbuilt page is written back unchanged";
    EXPECT_EQ(r.category.pages[1].caption, QStringLiteral("Page 1"));
    EXPECT_EQ(rtf::plainText(r.category.pages[1].fields[0].content), QStringLiteral("note 1.1 edited"));
}

TEST_F(CategoryWindow, SecondInstanceIsRefusedWhileTheFirstHoldsTheFile)
{
    // Two windows are open on the same file; the first one's edit sets the mark.
    auto first = open();
    auto second = open();
    ASSERT_TRUE(typeInto(*first, 1, 1, QStringLiteral("!")));

    // The answer false to the write-protection message declines to ignore the mark, so the second
    // window's keystroke is refused and the window stays unmodified.
    dialogs->ignoreAnswers = {false};
    EXPECT_FALSE(typeInto(*second, 1, 2, QStringLiteral("?")));
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->shown[0].text.startsWith(QStringLiteral("This Category is write protected.")));
    EXPECT_FALSE(second->part<CategorySession>().isModified());

    // The first instance saves; the second one's next change reloads the saved text first.
    first->part<CategorySession>().saveCategory();
    // After the first window's save, the second window's edit goes through without any message. It
    // shows the saved text first and then holds the mark itself.
    dialogs->shown.clear();
    ASSERT_TRUE(typeInto(*second, 1, 2, QStringLiteral("?")));
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_EQ(second->part<PageStack>().getTextField(1, 1)->plainText(), QStringLiteral("note 1.1!"));
    EXPECT_TRUE(isWriteProtected(path));
}

// The key that finds the other instance's save reloads the category first and then lands
// where it was typed, in the field and at the place the caret was.
TEST_F(CategoryWindow, KeyThatReloadsLandsWhereTheCaretWas)
{
    auto first = open();
    auto second = open();
    ASSERT_TRUE(typeInto(*first, 1, 1, QStringLiteral("!")));
    first->part<CategorySession>().saveCategory();

    RichEdit *field = second->part<PageStack>().getTextField(1, 2);
    field->setFocus();
    QTextCursor c(field->document());
    c.setPosition(3); // "not|e 1.2"
    field->setTextCursor(c);
    QTest::keyClicks(field, QStringLiteral("X"));
    EXPECT_EQ(second->part<PageStack>().getTextField(1, 1)->plainText(), QStringLiteral("note 1.1!")) << "reloaded";
    EXPECT_EQ(field->plainText(), QStringLiteral("notXe 1.2"));
    // Focus must still be on the same field object after the reload.
    EXPECT_EQ(second->focusWidget(), field);
}

TEST_F(CategoryWindow, IgnoreRemovesAStaleMark)
{
    setWriteProtection(path); // left behind by a crashed instance
    auto form = open();
    // Answering true removes the mark, but the keystroke that asked is still not taken; only the
    // next one is.
    dialogs->ignoreAnswers = {true};
    EXPECT_FALSE(typeInto(*form, 1, 1, QStringLiteral("x")));
    EXPECT_FALSE(isWriteProtected(path));
    EXPECT_TRUE(typeInto(*form, 1, 1, QStringLiteral("x"))) << "the next change goes through";
}

TEST_F(CategoryWindow, OutsideChangeOverUnsavedEditsKeepsAConflictCopy)
{
    auto form = open();
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral(" mine")));
    // Another program replaces the file meanwhile (a new file, as safe saves do).
    QThread::msleep(20);
    Category theirs = threePages();
    theirs.pages[0].fields[0].content = rtfOf(QStringLiteral("theirs"));
    const QString tmp = path + QStringLiteral(".new");
    writeAll(tmp, serializeCategory(theirs));
    // The mark the window set with its edit is cleared before the file is removed and replaced by
    // the renamed one.
    clearWriteProtection(path);
    QFile::remove(path);
    QFile::rename(tmp, path);

    // The change is found at the next edit; its return value is not checked.
    typeInto(*form, 1, 2, QStringLiteral("+"));
    ASSERT_FALSE(dialogs->shown.isEmpty());
    const QString message = dialogs->shown[0].text;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error in lockActualCategory: Category is changed but the timestamp is also changed!")));
    // The window's edits go into a copy named in the own conflict form, Notes (conflict ...).qlw,
    // and the message names that copy.
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("Notes (conflict *).qlw")});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(message.contains(copies[0]));
    const CategoryLoadResult kept = readCategoryBytes(readAll(dir.filePath(copies[0])));
    EXPECT_EQ(rtf::plainText(kept.category.pages[0].fields[0].content), QStringLiteral("note 1.1 mine"));
    EXPECT_EQ(form->part<PageStack>().getTextField(1, 1)->plainText(), QStringLiteral("theirs")) << "the window shows the saved file";
}

TEST_F(CategoryWindow, FailedMoveIntoPlaceKeepsTheOldFileAndTellsWhereTheNewIs)
{
    auto form = open();
    FaultyFileSystem faulty;
    // Saving fails at the step that puts the new file in place. The old file must keep the
    // original bytes, the window must make an emergency exit, and a message must name the
    // temporary file that holds the new content.
    faulty.failAt(SaveStep::MoveIntoPlace);
    form->part<CategorySession>().setSaveFileSystem(&faulty);
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral(" lost?")));
    form->part<CategorySession>().saveCategory();
    EXPECT_TRUE(WindowTestPeer(*form).isExiting()) << "emergency exit";
    EXPECT_EQ(readAll(path), original);
    QString tempNamed;
    for (const QString &t : dialogs->texts())
        if (t.startsWith(QStringLiteral("Your file is saved in this temporary file:")))
            tempNamed = t;
    ASSERT_FALSE(tempNamed.isEmpty()) << dialogs->texts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(CategoryWindow, ChangesThatCannotBeSavedAreKeptInACopy)
{
    // No temporary file can be made (emergency exit), or writing it fails (the user gives up
    // the retry and exits): either way the text must survive the end of the program.
    for (const SaveStep step : {SaveStep::CreateTemp, SaveStep::Write}) {
        // Copies from the earlier round are removed, so that exactly one unsaved copy is expected
        // for each step.
        for (const QString &old : QDir(dir.path()).entryList({QStringLiteral("Notes (unsaved *).qlw")}))
            QFile::remove(dir.filePath(old));
        writeAll(path, original);
        dialogs->shown.clear();
        auto form = open();
        FaultyFileSystem faulty;
        faulty.failAt(step);
        form->part<CategorySession>().setSaveFileSystem(&faulty);
        ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral(" precious")));
        // The answer false declines a further save attempt.
        dialogs->yesNoAnswers = {false}; // no second try
        form->exitApplication();
        // The step as a number, for the failure messages.
        const int stepNumber = int(step);
        EXPECT_EQ(readAll(path), original) << stepNumber << ": the category file is untouched";
        // Even when the save fails, the exit releases the mark for other instances.
        EXPECT_FALSE(isWriteProtected(path)) << stepNumber << ": released for other instances";
        const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("Notes (unsaved *).qlw")});
        ASSERT_EQ(copies.size(), 1) << stepNumber;
        const CategoryLoadResult kept = readCategoryBytes(readAll(dir.filePath(copies[0])));
        EXPECT_EQ(rtf::plainText(kept.category.pages[0].fields[0].content), QStringLiteral("note 1.1 precious"));
        bool named = false;
        for (const QString &t : dialogs->texts())
            named = named || t.contains(copies[0]);
        EXPECT_TRUE(named) << stepNumber << ": the user is told where the text is";
    }
}

TEST_F(CategoryWindow, EmergencyExitWritesNothing)
{
    auto form = open();
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral(" never written")));
    // Settings are pointed into the temporary directory and marked changed, so a normal exit would
    // write UserEditor.xml there. The emergency exit must write neither it, nor the category, nor
    // any copy of it.
    form->part<CategorySession>().locations().settingsFolder = dir.path() + u'/';
    form->part<UserSettings>().markChanged();
    WindowTestPeer(*form).emergencyExitWithoutSaving(true);
    EXPECT_TRUE(form->hasQuit());
    EXPECT_EQ(readAll(path), original);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("UserEditor.xml"))));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("Notes (*).qlw")}).isEmpty());
}

TEST_F(CategoryWindow, CancelledWelcomeEndsWithoutWritingAnything)
{
    // A first run: no settings anywhere. The user closes the welcome dialog.
    const QByteArray keep = qgetenv("XDG_CONFIG_HOME"), keepDirs = qgetenv("XDG_CONFIG_DIRS"),
                     keepHome = qgetenv("HOME");
    // HOME and both XDG config variables point into the temporary directory, so no settings are
    // found and the start counts as a first run. They are restored right after startUp, before any
    // check can end the test.
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("etc")).toUtf8());
    MainWindow form;
    // Queued with delay 0, the closing runs once startUp's event loop is running and a modal
    // dialog, the welcome dialog, is active.
    QTimer::singleShot(0, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    form.startUp();
    qputenv("XDG_CONFIG_HOME", keep);
    qputenv("XDG_CONFIG_DIRS", keepDirs);
    qputenv("HOME", keepHome);
    EXPECT_TRUE(form.part<SettingsStore>().isFirstRun());
    EXPECT_TRUE(WindowTestPeer(form).isExiting());
    EXPECT_TRUE(form.hasQuit());
    // Neither the settings file nor a default category is created in the temporary home.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("config/Quillory Editor/UserEditor.xml"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Documents/Quillory Editor/New Quillory Category.qlw"))));
}

TEST_F(CategoryWindow, DamagedFileIsRepairedOnRequest)
{
    // The file has a header and an opening root line, junk lines and no closing line. The answer
    // true agrees to the repair.
    writeAll(path, QByteArray("<?xml version=\"1.0\"?>\r\n<QuilloryCategory>\r\njunk\r\njunk\r\n"));
    dialogs->yesNoAnswers = {true};
    auto form = open();
    const QStringList texts = dialogs->texts();
    // The messages come in order: the damage, the missing tag, and later the name the old file was
    // renamed to.
    ASSERT_GE(texts.size(), 4);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Load Error! File damaged:")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("XML tag not found")));
    EXPECT_TRUE(texts[3].startsWith(QStringLiteral("The old file has been renamed to:")));
    EXPECT_FALSE(WindowTestPeer(*form).isExiting());
    // The repaired category has one page and loads without error.
    EXPECT_EQ(form->part<PageStack>().pageCount(), 1);
    EXPECT_EQ(readCategoryBytes(readAll(path)).state, RESULT_LOADSAVEOKAY);
}

// The category's folder goes away (a USB stick pulled, a share dropping out) while the window
// holds unsaved changes: edits and saves are refused with a clear message, nothing is reloaded
// or dropped, and once the folder is back every typed word reaches the file.
TEST_F(CategoryWindow, UnreachableFolderLosesNoTypedWord)
{
    // The category lies in its own subfolder, stick, which is renamed away and back to make it
    // unreachable and then reachable again.
    const QString stick = dir.filePath(QStringLiteral("stick"));
    QDir().mkpath(stick);
    path = stick + QStringLiteral("/Notes.qlw");
    writeAll(path, original);
    auto form = open();
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral(" first")));
    ASSERT_TRUE(QDir().rename(stick, stick + QStringLiteral(".away")));

    EXPECT_FALSE(typeInto(*form, 1, 1, QStringLiteral(" refused")));
    // The refused edit shows one message and keeps the modified state and the text typed before.
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->shown[0].text.startsWith(QStringLiteral("The category cannot be reached at the moment:")));
    EXPECT_TRUE(form->part<CategorySession>().isModified());
    EXPECT_EQ(form->part<PageStack>().getTextField(1, 1)->plainText(), QStringLiteral("note 1.1 first"));

    // A save now (minimizing, switching) changes nothing anywhere and keeps the changes.
    dialogs->yesNoAnswers = {false};
    // The answer false set before it declines what the save asks. The save must leave the window
    // running and modified, and must not make the folder again.
    form->part<CategorySession>().saveCategory();
    EXPECT_TRUE(form->part<CategorySession>().isModified());
    EXPECT_FALSE(WindowTestPeer(*form).isExiting());
    EXPECT_FALSE(QFileInfo::exists(stick));
    EXPECT_EQ(form->part<PageStack>().getTextField(1, 1)->plainText(), QStringLiteral("note 1.1 first"));

    // The folder is back: the next edit goes through, the save writes everything.
    ASSERT_TRUE(QDir().rename(stick + QStringLiteral(".away"), stick));
    // With the folder back, the edit goes through and the save writes both typed words.
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral(" second")));
    form->part<CategorySession>().saveCategory();
    EXPECT_FALSE(form->part<CategorySession>().isModified());
    const CategoryLoadResult r = readCategoryBytes(readAll(path));
    ASSERT_EQ(r.state, RESULT_LOADSAVEOKAY);
    EXPECT_EQ(rtf::plainText(r.category.pages[0].fields[0].content), QStringLiteral("note 1.1 first second"));
}

// Another program replaces the file while this window holds changes (it did not respect the
// mark): the save keeps their file and puts ours in a conflict copy, and says so.
TEST_F(CategoryWindow, SaveNeverOverwritesAnotherSave)
{
    auto form = open();
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral(" mine")));
    Category theirs = threePages();
    theirs.pages[0].fields[0].content = rtfOf(QStringLiteral("theirs"));
    const QByteArray theirBytes = serializeCategory(theirs);
    // Their file is written under a temporary name and renamed over the category, so the path
    // names a new file with their bytes.
    writeAll(path + QStringLiteral(".new"), theirBytes);
    ::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData());

    form->part<CategorySession>().saveCategory();
    // The category must hold their bytes unchanged, and the window's changes must be in exactly
    // one conflict copy.
    EXPECT_EQ(readAll(path), theirBytes);
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("Notes (conflict *).qlw")});
    ASSERT_EQ(copies.size(), 1);
    const CategoryLoadResult kept = readCategoryBytes(readAll(dir.filePath(copies[0])));
    EXPECT_EQ(rtf::plainText(kept.category.pages[0].fields[0].content), QStringLiteral("note 1.1 mine"));
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->shown[0].text.contains(copies[0]));
    EXPECT_FALSE(form->part<CategorySession>().isModified()) << "the changes are in the copy";
    // Afterwards the window shows their text and is no longer modified.
    EXPECT_EQ(form->part<PageStack>().getTextField(1, 1)->plainText(), QStringLiteral("theirs"));
}

// A file whose mark cannot be set (here: an immutable file, which even root cannot chmod): the
// user is told once, edits go on, and the save's stamp check protects other saves.
TEST_F(CategoryWindow, MarkThatCannotBeSetIsReportedOnce)
{
    auto form = open();
    // Setting FS_IMMUTABLE_FL needs FS_IOC_GETFLAGS first. If the open or either ioctl fails, the
    // test is skipped.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    int flags = 0;
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
        if (fd >= 0)
            ::close(fd);
        GTEST_SKIP() << "files cannot be made immutable here";
    }
    EXPECT_TRUE(typeInto(*form, 1, 1, QStringLiteral(" a")));
    EXPECT_TRUE(typeInto(*form, 1, 1, QStringLiteral(" b")));
    // The immutable flag is taken off again before the save, which must then write both edits.
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    // Two edits, but the message is shown once.
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("cannot be marked as being changed")));
    form->part<CategorySession>().saveCategory();
    EXPECT_FALSE(form->part<CategorySession>().isModified());
    EXPECT_EQ(rtf::plainText(readCategoryBytes(readAll(path)).category.pages[0].fields[0].content),
              QStringLiteral("note 1.1 a b"));
}

// Leftovers of saves that were cut short are turned into copies when the category is opened,
// and the user is told where.
TEST_F(CategoryWindow, LeftoversOfACutShortSaveAreRecovered)
{
    // A leftover with the temporary-file name and content that is not a category; its time is set
    // an hour back before the window opens.
    const QString leftover = dir.filePath(QStringLiteral("QuilloryTempFile_{0A1B2C3D-1111-2222-3333-444455556666}.tmp"));
    writeAll(leftover, "<?xml half a category");
    QFile f(leftover);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    f.close();
    auto form = open();
    // Opening the window turns the leftover into a Recovered copy with the same bytes and removes
    // it. One message names the copy, and the window does not exit.
    EXPECT_FALSE(QFileInfo::exists(leftover));
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("Recovered *.qlw")});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readAll(dir.filePath(copies[0])), QByteArray("<?xml half a category"));
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->shown[0].text.contains(copies[0]));
    EXPECT_FALSE(WindowTestPeer(*form).isExiting());
}

// A leftover of the category's size must be compared with it byte by byte: that is done on
// another thread (leftovers may be large, and many), the window does not wait for it, and the
// user is told once the copy is made.
TEST_F(CategoryWindow, LeftoversToCompareAreReadOffTheWindowsThread)
{
    QByteArray bytes = original;
    // One byte in the middle is changed, so the leftover has the category's size but different
    // bytes: the case that needs a comparison byte by byte.
    bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'x' ? 'y' : 'x';
    const QString leftover = dir.filePath(QStringLiteral("QuilloryTempFile_{0A1B2C3D-1111-2222-3333-444455557777}.tmp"));
    writeAll(leftover, bytes);
    QFile f(leftover);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    f.close();
    // Every thread of the pool is busy until released: only a read on the window's own thread
    // could be done before.
    QThreadPool *pool = QThreadPool::globalInstance();
    // Each pool thread blocks on the semaphore until release(threads), so work handed to the pool
    // cannot run while the window opens.
    const int threads = pool->maxThreadCount();
    QSemaphore busy;
    for (int i = 0; i < threads; ++i)
        pool->start([&busy] { busy.acquire(); });
    auto form = open();
    // Had the leftover been read on the window's thread, it would already be gone, and the message
    // shown, before the threads are released.
    const bool readWhileOpening = !QFileInfo::exists(leftover);
    const bool toldWhileOpening = !dialogs->shown.isEmpty();
    busy.release(threads);
    EXPECT_FALSE(readWhileOpening) << "the window waited for the leftover to be read";
    EXPECT_FALSE(toldWhileOpening);
    // Waits up to 500 times 10 ms, five seconds, for the message from the background work.
    for (int i = 0; i < 500 && dialogs->shown.isEmpty(); ++i)
        QTest::qWait(10);
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("Recovered *.qlw")});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readAll(dir.filePath(copies[0])), bytes);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->shown[0].text.contains(copies[0]));
}

TEST_F(CategoryWindow, PathThatIsNoFileEndsTheLoadWithTheReason)
{
    // A named pipe as the category (from the settings, the history or a dropped file): opening
    // it must not wait for a writer.
    const QString pipe = dir.filePath(QStringLiteral("Pipe.qlw"));
    // The pipe gets the category's kind of name, and path is switched to it before open().
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    path = pipe;
    std::unique_ptr<MainWindow> form;
    {
        storagetest::HangWatchdog watchdog("loading a named pipe in the window");
        form = open();
    }
    // Exactly one message, giving the pipe's path and why it is refused, and the window ends.
    EXPECT_EQ(dialogs->texts(),
              QStringList{QStringLiteral("Load Error! File %1 is in use and locked. Close the program that uses the "
                                         "file and try again. Quillory will exit now.\r\n\r\nIt is not a regular "
                                         "file but a named pipe; Quillory reads notes only from regular files.")
                              .arg(pipe)});
    EXPECT_TRUE(WindowTestPeer(*form).isExiting());
    EXPECT_TRUE(form->hasQuit());
}

TEST_F(CategoryWindow, WhatEscapesTheFirstLoadEndsTheProgramWithoutWriting)
{
    // Memory runs out in the middle of the first load (here while the repair of a damaged
    // file shows its first message).
    struct OutOfMemoryOnce : ScriptedDialogs {
        bool thrown = false;
        void message(Kind kind, const QString &text, QWidget *parent) override
        {
            if (!thrown) {
                thrown = true;
                throw std::bad_alloc();
            }
            ScriptedDialogs::message(kind, text, parent);
        }
    };
    auto owned = std::make_unique<OutOfMemoryOnce>();
    OutOfMemoryOnce *failing = owned.get();
    // Dialogs::install takes ownership; failing keeps a pointer to it for the checks.
    Dialogs::install(std::move(owned));
    const QByteArray damaged("<?xml version=\"1.0\"?>\r\n<QuilloryCategory>\r\njunk\r\njunk\r\n");
    writeAll(path, damaged);

    MainWindow form;
    // The start is driven by hand: a temporary path of AUTOMATIC, settings in the temporary
    // directory marked changed, the starting flag, and then the startup timer's timeout, which
    // runs the first load.
    form.part<CategorySession>().locations().setTempPath(QStringLiteral("AUTOMATIC"));
    form.part<CategorySession>().locations().settingsFolder = dir.path() + u'/';
    form.part<CategorySession>().setCategoryFileAndPath(path);
    form.part<UserSettings>().markChanged();
    WindowTestPeer(form).setStarting(true);
    WindowTestPeer(form).startupTimerTimeout();

    EXPECT_TRUE(failing->thrown);
    // The only text recorded is the out-of-memory message, since the repair's first message threw
    // before it was recorded.
    ASSERT_EQ(failing->texts().size(), 1) << failing->texts().join(u'|').toStdString();
    EXPECT_EQ(failing->texts()[0],
              QStringLiteral("Load Error! There is not enough memory to load the file %1. Quillory will exit now; "
                             "no file has been changed.")
                  .arg(path));
    EXPECT_TRUE(WindowTestPeer(form).isExiting());
    EXPECT_TRUE(form.hasQuit());
    EXPECT_EQ(readAll(path), damaged);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("UserEditor.xml"))));
    // Only regular files are listed, and Notes.qlw must be the only one: no repair, renamed file,
    // copy or settings file was written.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Notes.qlw")});
}
