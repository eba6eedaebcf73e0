// Copying and pasting pages and categories through the clipboard between two windows, and a
// category paste whose file replacement fails at any step.
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "editing/clipboard/PageClipboard.h"
#include "editing/rtf/RtfCodec.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "recovery/CrashJournal.h"
#include "storage/CategoryFiles.h"
#include "storage/CategoryFormat.h"
#include "storage/SafeSave.h"
#include "tests/support/CategoryWindowHelpers.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace storage;

namespace {

// Writes the text as one bold run to RTF, so each field made with it carries formatting that a
// paste must keep.
QByteArray rtfOf(const QString &text)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(text, bold);
    return rtf::write(&doc);
}

// Builds a page whose texts all derive from the caption: title "caption title", descriptions
// "caption dK" and bold contents "caption note K", with K from 1. Only design 1 gets rectangles,
// placed side by side: field 1 at Left 0, field 2 at Left 5000, each with Top 1000, Width 5000 and
// Height 4000.
CategoryPage notesPage(const QString &caption, int design, int fields)
{
    CategoryPage page;
    page.caption = caption;
    page.titleText = caption + QStringLiteral(" title");
    page.design = quint8(design);
    for (int k = 1; k <= fields; ++k) {
        CategoryField f;
        f.descriptionText = QStringLiteral("%1 d%2").arg(caption).arg(k);
        f.backgroundColor = 0x80FFFF;
        f.isEmpty = false;
        f.content = rtfOf(QStringLiteral("%1 note %2").arg(caption).arg(k));
        if (design == 1) {
            f.rect = {k == 1 ? 0 : 5000, 1000, 5000, 4000};
            f.hasPosition = true;
        }
        page.fields.push_back(f);
    }
    return page;
}

class ClipboardWindow : public ::testing::Test
{
protected:
    // Each test starts with a source of two pages, Plain in design 4 and Board in design 1, an
    // empty target category, and an empty clipboard so nothing copied by an earlier test leaks in.
    void SetUp() override
    {
        dialogs = ScriptedDialogs::install();
        ASSERT_TRUE(dir.isValid());
        // Points the state folder into the temporary directory before any window opens, so
        // whatever the windows keep there is discarded with it.
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
        source = dir.filePath(QStringLiteral("Source.qlw"));
        target = dir.filePath(QStringLiteral("Target.qlw"));
        Category c;
        c.pages = {notesPage(QStringLiteral("Plain"), 4, 2), notesPage(QStringLiteral("Board"), 1, 2)};
        write(source, serializeCategory(c));
        write(target, emptyCategoryFileBytes());
        QGuiApplication::clipboard()->clear();
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        // Write protection is lifted first so writeAll can replace a file that is marked
        // write-protected.
        clearWriteProtection(path);
        ASSERT_TRUE(testfiles::writeAll(path, bytes));
    }

    // Copies the page at tab of the source category.
    void copyFromSource(int tab)
    {
        // The window is closed after copying, and the page stays on the system clipboard for the
        // window a test opens next; tab indices start at 0, so tab 0 is Plain.
        auto from = windowtest::openCategoryWindow(source);
        from->part<PageStack>().tabs()->setTabIndex(tab);
        from->part<PageClipboard>().copyPageToClipboard();
        from->exitApplication();
    }

    QString categoryText(const QByteArray &file) const
    {
        // The six header lines that readCategoryText skips, with the marker on the second,
        // followed by the file decoded as Windows-1252.
        return QStringLiteral("1\r\n<QuilloryCategoryCopyToClipboard>\r\n3\r\n4\r\n5\r\n6\r\n") + decodeWindows1252(file);
    }

    ScriptedDialogs *dialogs = nullptr;
    QTemporaryDir dir;
    QString source;
    QString target;
};

} // namespace

TEST_F(ClipboardWindow, PageGoesIntoAnEmptyPageInPlaceAndAfterAFullOne)
{
    copyFromSource(0);
    auto to = windowtest::openCategoryWindow(target);
    ASSERT_TRUE(to->part<PageClipboard>().holdsPage());
    EXPECT_FALSE(to->part<PageClipboard>().holdsCategory());

    to->part<PageClipboard>().pastePage(); // the fresh page is empty: filled in place
    EXPECT_EQ(to->part<PageStack>().pageCount(), 1);
    EXPECT_EQ(to->part<PageStack>().tabs()->caption(0), QStringLiteral("Plain"));
    // Page numbers given to getPageDesign, getTextField and the line getters start at 1, while tab
    // indices start at 0.
    EXPECT_EQ(to->part<PageStack>().getPageDesign(1), 4);
    EXPECT_EQ(to->part<PageStack>().getTextField(1, 2)->plainText(), QStringLiteral("Plain note 2"));
    EXPECT_EQ(to->part<PageStack>().getDescriptionLine(1, 1)->text(), QStringLiteral("Plain d1"));
    EXPECT_EQ(to->part<PageStack>().getTitleLine(1)->text(), QStringLiteral("Plain title"));
    EXPECT_TRUE(to->part<CategorySession>().isModified());

    to->part<PageClipboard>().pastePage(); // now the page has content: a new page after it
    EXPECT_EQ(to->part<PageStack>().pageCount(), 2);
    // The new page follows the full one, and its tab becomes the current one.
    EXPECT_EQ(to->part<PageStack>().tabs()->tabIndex(), 1);
    EXPECT_EQ(to->part<PageStack>().tabs()->caption(1), QStringLiteral("Plain"));

    to->part<CategorySession>().saveCategory();
    const CategoryLoadResult saved = readCategoryBytes(testfiles::readAll(target));
    ASSERT_EQ(saved.state, RESULT_LOADSAVEOKAY);
    ASSERT_EQ(saved.category.pages.size(), 2u);
    const CategoryPage expected = notesPage(QStringLiteral("Plain"), 4, 2);
    // Both saved pages are copies of Plain: same caption, colours and text of field 2, and the
    // bold run made by rtfOf.
    for (const CategoryPage &page : saved.category.pages) {
        EXPECT_EQ(page.caption, expected.caption);
        ASSERT_EQ(page.fields.size(), 2u);
        EXPECT_EQ(page.fields[0].backgroundColor, expected.fields[0].backgroundColor);
        EXPECT_EQ(rtf::plainText(page.fields[1].content), QStringLiteral("Plain note 2"));
        EXPECT_TRUE(page.fields[1].content.contains("\\b")) << "formatting comes along";
    }
    // No dialog of any kind was shown along the way.
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
}

TEST_F(ClipboardWindow, FreeformPageKeepsItsRectanglesAndIsNeverPastedOver)
{
    copyFromSource(1);
    Category c;
    // The target holds an ordinary page and then a FREEFORM page made empty by clearing its title,
    // content and description.
    c.pages = {notesPage(QStringLiteral("Own"), 4, 1), notesPage(QStringLiteral("-"), 1, 1)};
    c.pages[1].titleText.clear(); // an empty FREEFORM page
    c.pages[1].fields[0].isEmpty = true;
    c.pages[1].fields[0].content.clear();
    c.pages[1].fields[0].descriptionVisible = false;
    write(target, serializeCategory(c));
    auto to = windowtest::openCategoryWindow(target);
    to->part<PageStack>().tabs()->setTabIndex(1);
    // tabToPage's result is shifted by one to the page numbering that isPageEmpty takes.
    ASSERT_TRUE(to->part<PageStack>().isPageEmpty(to->part<PageStack>().tabToPage(1) + 1));
    to->part<PageClipboard>().pastePage();
    ASSERT_EQ(to->part<PageStack>().pageCount(), 3) << "a FREEFORM page is not filled in place";
    // Though the current FREEFORM page is empty, the paste appends a third page and selects its
    // tab.
    EXPECT_EQ(to->part<PageStack>().tabs()->tabIndex(), 2);
    to->part<CategorySession>().saveCategory();
    const CategoryLoadResult saved = readCategoryBytes(testfiles::readAll(target));
    ASSERT_EQ(saved.category.pages.size(), 3u);
    const CategoryPage &board = saved.category.pages[2];
    EXPECT_EQ(board.caption, QStringLiteral("Board"));
    EXPECT_EQ(board.design, 1);
    ASSERT_EQ(board.fields.size(), 2u);
    // Rectangles are compared within 60 units, allowing for small differences after the page is
    // laid out and saved again.
    EXPECT_NEAR(board.fields[1].rect.Left, 5000, 60);
    EXPECT_NEAR(board.fields[1].rect.Width, 5000, 60);
    EXPECT_NEAR(board.fields[0].rect.Height, 4000, 60);
}

TEST_F(ClipboardWindow, HostilePageTextChangesNothing)
{
    const QString header = QStringLiteral("<!-- x -->\r\n<QuilloryPageCopyToClipboard>\r\n    <pageName>  = \"Evil\" </pageName>\r\nx\r\n \r\n");
    // Two texts are tried: a header alone, and a header followed by an unfinished Page block; both
    // must leave the source's two pages as they were and show exactly one error starting with
    // Paste Error.
    for (const QString &text : {header, QString(header + QStringLiteral("        <Page id = \"1\" >\r\n            <PageConfiguration>\r\n"))}) {
        auto to = windowtest::openCategoryWindow(source);
        // The dialog record is cleared each round, so the count of one applies to this paste
        // alone.
        dialogs->shown.clear();
        QGuiApplication::clipboard()->setText(text);
        to->part<PageClipboard>().pastePage();
        EXPECT_EQ(to->part<PageStack>().pageCount(), 2);
        EXPECT_EQ(to->part<PageStack>().tabs()->caption(0), QStringLiteral("Plain"));
        ASSERT_EQ(dialogs->shown.size(), 1);
        EXPECT_TRUE(dialogs->shown[0].text.startsWith(QStringLiteral("Paste Error: "))) << dialogs->shown[0].text.toStdString();
        to->exitApplication();
    }
}

TEST_F(ClipboardWindow, CategoryPasteAsksOnlyOverANonEmptyCategory)
{
    const QByteArray pasted = testfiles::readAll(source);
    QGuiApplication::clipboard()->setText(categoryText(pasted));
    {
        auto to = windowtest::openCategoryWindow(target); // empty
        ASSERT_TRUE(to->part<PageClipboard>().holdsCategory());
        to->part<PageClipboard>().pasteCategory();
        // Over an empty category nothing is asked: the file becomes the pasted bytes exactly, the
        // window shows both pages unmodified, and the file is not write-protected.
        EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
        EXPECT_EQ(testfiles::readAll(target), pasted);
        EXPECT_EQ(to->part<PageStack>().pageCount(), 2);
        EXPECT_FALSE(to->part<CategorySession>().isModified());
        EXPECT_FALSE(isWriteProtected(target));
        to->exitApplication();
    }
    Category other;
    other.pages = {notesPage(QStringLiteral("Mine"), 4, 2)};
    const QByteArray mine = serializeCategory(other);
    write(target, mine);
    auto to = windowtest::openCategoryWindow(target);
    // The scripted answer No to the overwrite question must leave both the file and the shown
    // pages unchanged.
    dialogs->yesNoAnswers = {false};
    to->part<PageClipboard>().pasteCategory();
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].text,
              QStringLiteral("Do you want to insert the Category from the clipboard?\r\nAttention! The Category \"%1\"\r\n"
                             "with all pages will be overwritten!")
                  .arg(target));
    EXPECT_EQ(testfiles::readAll(target), mine);
    EXPECT_EQ(to->part<PageStack>().tabs()->caption(0), QStringLiteral("Mine"));
    // Answering Yes replaces the file byte for byte and reloads the pasted pages.
    dialogs->yesNoAnswers = {true};
    to->part<PageClipboard>().pasteCategory();
    EXPECT_EQ(testfiles::readAll(target), pasted);
    EXPECT_EQ(to->part<PageStack>().tabs()->caption(1), QStringLiteral("Board"));
}

TEST_F(ClipboardWindow, FailedCategoryPasteLeavesTheOldFileWhole)
{
    Category other;
    other.pages = {notesPage(QStringLiteral("Mine"), 4, 2)};
    const QByteArray mine = serializeCategory(other);
    const QByteArray pasted = testfiles::readAll(source);
    QGuiApplication::clipboard()->setText(categoryText(pasted));
    // Runs once per save step by converting the enum to int, so the steps from CreateTemp to
    // DeleteBackup must be consecutive values.
    for (int s = int(SaveStep::CreateTemp); s <= int(SaveStep::DeleteBackup); ++s) {
        const SaveStep step = SaveStep(s);
        write(target, mine);
        dialogs->shown.clear();
        auto to = windowtest::openCategoryWindow(target);
        // Each round builds the target anew and injects a file system that fails at just this one
        // step of the file replacement.
        FaultyFileSystem faulty;
        faulty.failAt(step);
        faulty.treatAsOtherFileSystem(step == SaveStep::CopyBeside);
        to->part<CategorySession>().setSaveFileSystem(&faulty);
        dialogs->yesNoAnswers = {true};
        to->part<PageClipboard>().pasteCategory();
        const QByteArray now = testfiles::readAll(target);
        // Whatever step fails, the file must hold either the old or the pasted bytes in full,
        // never a mix or a truncation.
        ASSERT_TRUE(now == mine || now == pasted) << "step " << s << ": the file is always whole";
        // When the old file survives, the window must still show it and an error must have been
        // reported; when the new file got in, the pasted pages show.
        if (now == mine) {
            EXPECT_EQ(to->part<PageStack>().tabs()->caption(0), QStringLiteral("Mine")) << "step " << s;
            bool told = false;
            for (const QString &t : dialogs->texts())
                told = told || t.startsWith(QStringLiteral("Error in PasteCategory: Cannot create new category file. "));
            EXPECT_TRUE(told) << "step " << s;
        } else {
            EXPECT_EQ(to->part<PageStack>().tabs()->caption(1), QStringLiteral("Board")) << "step " << s;
        }
        // A failed replacement must not make the window close itself.
        EXPECT_FALSE(WindowTestPeer(*to).isExiting()) << "step " << s;
        // A backup stays (and is named) only when the folder cannot be synced or it cannot be deleted.
        const QStringList leftovers = QDir(dir.path()).entryList({QStringLiteral("QuilloryTempFile_*")});
        // The comparison leans on the enum's order, so only SyncFolder and the steps after it may
        // leave files behind.
        EXPECT_TRUE(leftovers.isEmpty() || step >= SaveStep::SyncFolder) << "step " << s << ": " << leftovers.join(u' ').toStdString();
        // faulty is declared after the window, so it is destroyed first; detaching it here keeps
        // the window from holding a pointer to it while closing.
        to->part<CategorySession>().setSaveFileSystem(nullptr);
        to->exitApplication();
    }
}

TEST_F(ClipboardWindow, LongPastedFieldShowsItsStartAndTakesTypingThere)
{
    // A field of a few thousand lines: pasted, its editor rests at the start, the text is
    // laid out from the top as it is shown, and a keystroke goes in where the cursor stands.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 ";
    // Each RTF line reads as plain "line i with some words", because the space after \b0 only ends
    // the control word.
    for (int i = 0; i < 3000; ++i)
        rtf += "line " + QByteArray::number(i) + " with \\b some\\b0  words\\par\r\n";
    rtf += "}\r\n";
    Category c;
    c.pages = {notesPage(QStringLiteral("Long"), 2, 1)};
    c.pages[0].fields[0].content = rtf;
    write(source, serializeCategory(c));
    copyFromSource(0);

    auto to = windowtest::openCategoryWindow(target);
    // Shown so the field is laid out as it is on screen.
    to->show();
    to->part<PageClipboard>().pastePage();
    RichEdit *t = to->part<PageStack>().getTextField(1, 1);
    ASSERT_NE(t, nullptr);
    const QTextDocument *doc = t->document();
    ASSERT_GE(doc->blockCount(), 3000);
    EXPECT_EQ(t->textCursor().position(), 0);
    EXPECT_FALSE(t->textCursor().hasSelection());
    EXPECT_EQ(doc->lastBlock().layout()->lineCount(), 0) << "the end is laid out when needed";

    t->setFocus();
    // Typing at the cursor left at 0 puts the letters in front of the first line and leaves the
    // cursor at 2.
    QTest::keyClicks(t, QStringLiteral("ab"));
    EXPECT_TRUE(doc->firstBlock().text().startsWith(u"abline 0 with some words")) << doc->firstBlock().text().toStdString();
    EXPECT_EQ(t->textCursor().position(), 2);
    EXPECT_TRUE(to->part<CategorySession>().isModified());
    to->part<CategorySession>().saveCategory();
    const CategoryLoadResult saved = readCategoryBytes(testfiles::readAll(target));
    ASSERT_EQ(saved.category.pages.size(), 1u);
    const QString text = rtf::plainText(saved.category.pages[0].fields[0].content);
    // plainText joins the paragraphs with newlines; the first and the 3000th must still match
    // after the save.
    EXPECT_TRUE(text.startsWith(u"abline 0 with some words\nline 1 with"));
    EXPECT_TRUE(text.endsWith(u"line 2999 with some words"));
}

namespace {

// About 50 KB of RTF per field: bullets, formatted runs, accented and Unicode text, a table.
QByteArray longFieldRtf(int field)
{
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}"
                   "\r\n{\\colortbl ;\\red192\\green0\\blue0;}\r\n\\viewkind4\\uc1\r\n";
    for (int i = 0; i < 500; ++i) {
        if (i % 3 == 0)
            r += "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 ";
        else
            r += "\\pard ";
        r += "\\cf" + QByteArray::number(i % 2) + "\\f0\\fs20 Field " + QByteArray::number(field) + " item " + QByteArray::number(i)
             + " \\b caf\\'e9\\b0  \\i\\u8364?\\i0  end\\par\r\n";
        if (i == 250)
            r += "\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row\\pard\r\n";
    }
    return r + "}\r\n";
}

// A FREEFORM page of `fields` fields with long texts.
CategoryPage longFieldsPage(int fields)
{
    // Fields sit on a grid of 2500-unit squares, four per row: field index k goes to column k % 4
    // and row k / 4, so with 8 fields index 4 starts the second row at Left 0, Top 2500.
    CategoryPage page = notesPage(QStringLiteral("Long"), 1, fields);
    for (int k = 0; k < fields; ++k) {
        page.fields[size_t(k)].content = longFieldRtf(k + 1);
        page.fields[size_t(k)].rect = {(k % 4) * 2500, (k / 4) * 2500, 2500, 2500};
    }
    return page;
}

// The fields of page 1 of the saved category hold exactly the texts of the page.
void expectSavedWhole(const QString &path, const CategoryPage &page, int pageIndex = 0, const QString &typed = {},
                      int typedField = -1)
{
    // Compares plain text only, field by field; pageIndex and typedField are 0-based, and the
    // default typedField of -1 expects no typed prefix anywhere.
    const CategoryLoadResult saved = readCategoryBytes(testfiles::readAll(path));
    ASSERT_EQ(saved.state, RESULT_LOADSAVEOKAY);
    ASSERT_GT(saved.category.pages.size(), size_t(pageIndex));
    const CategoryPage &got = saved.category.pages[size_t(pageIndex)];
    ASSERT_EQ(got.fields.size(), page.fields.size());
    for (size_t k = 0; k < page.fields.size(); ++k) {
        SCOPED_TRACE(k);
        const QString prefix = int(k) == typedField ? typed : QString();
        EXPECT_EQ(rtf::plainText(got.fields[k].content), prefix + rtf::plainText(page.fields[k].content));
    }
}

} // namespace

class LongFieldsPaste : public ClipboardWindow
{
protected:
    void SetUp() override
    {
        // On top of the base setup, the source becomes one FREEFORM page of 8 long fields, which
        // is copied to the clipboard; page keeps it for comparing.
        ClipboardWindow::SetUp();
        Category c;
        c.pages = {longFieldsPage(8)};
        page = c.pages[0];
        write(source, serializeCategory(c));
        copyFromSource(0);
    }

    // Fields of page 1 still reading their text.
    static int reading(MainWindow &form)
    {
        int n = 0;
        for (int m = 1; m <= 8; ++m)
            n += form.part<PageStack>().getTextField(1, m)->isReading() ? 1 : 0;
        return n;
    }

    CategoryPage page;
};

TEST_F(LongFieldsPaste, SaveRightAfterThePasteWritesEveryFieldWhole)
{
    auto to = windowtest::openCategoryWindow(target);
    to->part<PageClipboard>().pastePage();
    ASSERT_GE(reading(*to), 7) << "the texts arrive in steps";
    // Asking whether field 3 is blank must not finish its reading, so the count of reading fields
    // stays at 7 or more.
    EXPECT_FALSE(to->part<PageStack>().getTextField(1, 3)->isBlank());
    EXPECT_GE(reading(*to), 7) << "emptiness is told by what is read";
    // A save made before the fills end must still write every field whole and leave the category
    // unmodified.
    to->part<CategorySession>().saveCategory();
    expectSavedWhole(target, page);
    EXPECT_FALSE(to->part<CategorySession>().isModified());

    // What a save writes equals the texts read at once.
    const CategoryLoadResult saved = readCategoryBytes(testfiles::readAll(target));
    for (int m = 1; m <= 8; ++m) {
        QTextDocument once;
        // The one-shot document gets the field's default font, so its RTF is written under the
        // same font as the field's.
        once.setDefaultFont(to->part<PageStack>().getTextField(1, m)->document()->defaultFont());
        rtf::readInto(page.fields[size_t(m - 1)].content, &once);
        EXPECT_EQ(saved.category.pages[0].fields[size_t(m - 1)].content, rtf::write(&once)) << m;
    }
}

TEST_F(LongFieldsPaste, FillingStepsAreNoEdit)
{
    auto to = windowtest::openCategoryWindow(target);
    to->part<PageClipboard>().pastePage();
    // Modified is cleared after the paste, so only what the fills do could set it again.
    to->part<CategorySession>().setModified(false);
    // Runs events until no RTF read is in progress, capped at 100000 rounds so a stuck read still
    // ends the loop.
    for (int i = 0; i < 100000 && rtf::readsInProgress() > 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(reading(*to), 0);
    EXPECT_FALSE(to->part<CategorySession>().isModified()) << "reading on marks nothing changed";
    for (int m = 1; m <= 8; ++m) {
        // Filling must leave nothing to undo, and each field must end with its full text.
        EXPECT_FALSE(to->part<PageStack>().getTextField(1, m)->canUndo()) << m;
        EXPECT_EQ(to->part<PageStack>().getTextField(1, m)->plainText(), rtf::plainText(page.fields[size_t(m - 1)].content)) << m;
    }
}

TEST_F(LongFieldsPaste, TypingIntoAFieldStillFillingKeepsAllText)
{
    auto to = windowtest::openCategoryWindow(target);
    to->part<PageClipboard>().pastePage();
    // Field 5, at field index 4 of the page, must still be reading when it is typed into.
    RichEdit *t = to->part<PageStack>().getTextField(1, 5);
    ASSERT_TRUE(t->isReading());
    QCoreApplication::processEvents(); // some steps
    QTest::keyClicks(t, QStringLiteral("typed "));
    // Typing ends the read, and the field then holds the typed words in front of the whole text.
    EXPECT_FALSE(t->isReading());
    EXPECT_TRUE(to->part<CategorySession>().isModified());
    EXPECT_EQ(t->plainText(), QStringLiteral("typed ") + rtf::plainText(page.fields[4].content));
    to->part<CategorySession>().saveCategory();
    expectSavedWhole(target, page, 0, QStringLiteral("typed "), 4);
}

TEST_F(LongFieldsPaste, ClosingOrSwitchingMidFillLosesNothing)
{
    {
        auto to = windowtest::openCategoryWindow(target);
        to->part<PageClipboard>().pastePage();
        ASSERT_GE(reading(*to), 7);
        to->exitApplication(); // saves what changed
        expectSavedWhole(target, page);
    }
    // Each block starts again from an empty target.
    write(target, emptyCategoryFileBytes());
    {
        auto to = windowtest::openCategoryWindow(target);
        to->part<PageClipboard>().pastePage();
        ASSERT_GE(reading(*to), 7);
        ASSERT_TRUE(to->openCategoryFile(source)); // saves the category it leaves
        expectSavedWhole(target, page);
        EXPECT_EQ(to->part<CategorySession>().currentCategoryPath(), source);
        to->exitApplication();
    }
    write(target, emptyCategoryFileBytes());
    {
        // A window that goes (as in a crash) while its fields read.
        auto to = windowtest::openCategoryWindow(target);
        to->part<PageClipboard>().pastePage();
        ASSERT_GE(reading(*to), 7);
        // The journal is written and its writer awaited before the window goes.
        to->part<CrashJournal>().writeNow();
        to->part<CrashJournal>().waitForWriter();
        to->part<CategorySession>().setModified(false); // no save at the end: gone as in a crash
        // The window is destroyed mid-read; the event rounds after it let pending work run, and no
        // read may remain in progress.
        to.reset();
        for (int i = 0; i < 100; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(rtf::readsInProgress(), 0);
    }
}

TEST_F(LongFieldsPaste, JournalRightAfterThePasteRestoresWholeFields)
{
    // The lambda's window is destroyed at its end without a save, leaving only the journal behind.
    const QString journal = [&] {
        auto to = windowtest::openCategoryWindow(target);
        to->part<PageClipboard>().pastePage();
        EXPECT_GE(reading(*to), 7);
        to->part<CrashJournal>().writeNow();
        EXPECT_GE(reading(*to), 7) << "the journal takes the pasted texts as they came";
        to->part<CrashJournal>().waitForWriter();
        const QString path = to->part<CrashJournal>().journalPath();
        to->part<CategorySession>().setModified(false); // no save at the end: gone as in a crash, the journal stays
        return path;
    }();
    ASSERT_TRUE(QFileInfo::exists(journal));
    // The scripted Yes answers the restore question; reopened, the target must show one page whose
    // eight fields hold their full texts.
    dialogs->yesNoAnswers = {true}; // restore
    auto again = windowtest::openCategoryWindow(target);
    ASSERT_EQ(again->part<PageStack>().pageCount(), 1);
    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ(again->part<PageStack>().getTextField(1, m)->plainText(), rtf::plainText(page.fields[size_t(m - 1)].content)) << m;
    again->exitApplication();
}
