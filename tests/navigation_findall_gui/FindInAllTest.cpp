// "Find in all categories" on the main window: a hit in another category opens it through the
// history with the hit selected; and the bar that names conflict copies of the category.
#include "navigation/ConflictBar.h"
#include "navigation/FindInAllDialog.h"
#include "platform/PageContainer.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "tests/navigation_gui/NavigationTestSupport.h"
#include "tests/support/GeneratedCategory.h"
#include "tests/support/TableTests.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <cctype>

#include <sys/stat.h>

using namespace navtest;

namespace {

// Fixture for the find-in-all tests, built on WindowTest: it writes categories into the test
// folder and opens them in a main window.
class FindInAll : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The cache and data folders are pointed into the test folder, so anything kept there
        // during a test stays out of the user's folders. The trash test below relies on the data
        // folder: it looks for the moved copy under data/Trash/files.
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    }

    // Sets the search text and the regular-expression box, starts the search and polls until it
    // ends, for up to 20 seconds. A failing ASSERT in this helper returns only from the helper,
    // not from the calling test.
    static void search(FindInAllDialog &d, const QString &text, bool regex = false)
    {
        d.searchEdit()->setText(text);
        d.expressionBox()->setChecked(regex);
        d.startSearch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isSearching(); }, 20000));
    }

    // The result list has one top-level row per category, named by the category, with its hits as
    // children. Returns the first hit under the row whose text equals the name, or nullptr when no
    // such row exists.
    static QTreeWidgetItem *firstHit(FindInAllDialog &d, const QString &category)
    {
        for (int i = 0; i < d.results()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *c = d.results()->topLevelItem(i);
            if (c->text(0) == category)
                return c->child(0);
        }
        return nullptr;
    }
};

// The hit rows of the list in their order.
QList<QTreeWidgetItem *> hitRows(FindInAllDialog &d)
{
    // Walks each category row's children in order and leaves out the category rows themselves, so
    // the indices match the rows that Up and Down step through.
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < d.results()->topLevelItemCount(); ++i) {
        QTreeWidgetItem *c = d.results()->topLevelItem(i);
        for (int k = 0; k < c->childCount(); ++k)
            rows.append(c->child(k));
    }
    return rows;
}

TEST_F(FindInAll, AHitInAnotherCategoryOpensItSelectedAndBackReturns)
{
    const QString alpha = write(QStringLiteral("Alpha.qlw"), categoryOf({{QStringLiteral("apple"), QStringLiteral("x")}}));
    write(QStringLiteral("Beta.qlw"), categoryOf({{QStringLiteral("pear"), QStringLiteral("y")}}));
    const QString gamma = write(QStringLiteral("Gamma.qlw"),
                                categoryOf({{QStringLiteral("one"), QStringLiteral("two")},
                                            {QStringLiteral("three"), QStringLiteral("four")},
                                            {QStringLiteral("first line\nthe Walnut and walnut"), QStringLiteral("z")}}));
    auto form = open(alpha);
    FindInAllDialog &d = form->part<FindInAllDialog>();
    // The second "walnut" of the line is the element's second match; the row selects the first.
    search(d, QStringLiteral("WALNUT"));
    // Only Gamma holds "walnut", and the upper-case search text still matches "Walnut" and
    // "walnut", so exactly one category row is listed.
    ASSERT_EQ(d.results()->topLevelItemCount(), 1);
    QTreeWidgetItem *hit = firstHit(d, QStringLiteral("Gamma"));
    ASSERT_NE(hit, nullptr);
    // The third pair of categoryOf becomes page 3, and its first text is field 1. Column 1 shows
    // only the line that holds the match, not the "first line" before it.
    EXPECT_EQ(hit->text(0), QStringLiteral("Page 3 > field 1")) << "the category is the row above";
    EXPECT_EQ(hit->text(1), QStringLiteral("the Walnut and walnut"));

    ASSERT_TRUE(d.openHit(hit));
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), gamma);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 2);
    RichEdit *field = form->part<PageStack>().findPageTextField(form->part<PageStack>().tabToPage(2) + 1, 1);
    ASSERT_NE(field, nullptr);
    // The field text is "first line\nthe Walnut and walnut". "first line" takes 10 characters and
    // the newline 1, so "the " starts at 11 and "Walnut" at 15, with length 6: the first of the
    // two matches is selected.
    EXPECT_EQ(field->selStart(), 15);
    EXPECT_EQ(field->selLength(), 6);

    // Back returns to Alpha, so opening the hit went through the history like any other switch. No
    // message box was shown on the way.
    form->part<NavigationCommands>().goBack();
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), alpha);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'\n').toStdString();
}

TEST_F(FindInAll, RegularExpressionsDescriptionsAndTitles)
{
    // The second argument names the page as it appears in the hit path, here "Invoices". The page
    // title text is set apart from it, to "Open tasks".
    Category c = categoryOf({{QStringLiteral("order 1234 sent"), QStringLiteral("x")}}, {QStringLiteral("Invoices")});
    c.pages[0].fields[1].descriptionText = QStringLiteral("Remarks");
    c.pages[0].titleText = QStringLiteral("Open tasks");
    const QString path = write(QStringLiteral("Mail.qlw"), c);
    auto form = open(path);
    FindInAllDialog &d = form->part<FindInAllDialog>();

    // In "order 1234 sent" the pattern \d{4} first matches "1234". "order " is 6 characters, so
    // the selection is 6 with length 4.
    search(d, QStringLiteral("\\d{4}"), true);
    QTreeWidgetItem *hit = firstHit(d, QStringLiteral("Mail"));
    ASSERT_NE(hit, nullptr);
    ASSERT_TRUE(d.openHit(hit));
    RichEdit *field = form->part<PageStack>().findPageTextField(form->part<PageStack>().tabToPage(0) + 1, 1);
    EXPECT_EQ(field->selStart(), 6);
    EXPECT_EQ(field->selLength(), 4);

    // A plain search ignores case, so "remark" hits the description "Remarks" of the second field,
    // numbered 2 in the path. The selection keeps the text's own case: "Remark".
    search(d, QStringLiteral("remark"));
    hit = firstHit(d, QStringLiteral("Mail"));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->text(0), QStringLiteral("Invoices > description 2"));
    ASSERT_TRUE(d.openHit(hit));
    auto *line = qobject_cast<SingleLineEdit *>(form->part<PageStack>().findElement(ElementNames::descriptionLine(form->part<PageStack>().tabToPage(0) + 1, 2)));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->selectedText(), QStringLiteral("Remark"));

    // "TASK" hits the title "Open tasks", and the selection there is the lower-case "task".
    search(d, QStringLiteral("TASK"));
    hit = firstHit(d, QStringLiteral("Mail"));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->text(0), QStringLiteral("Invoices > title"));
    ASSERT_TRUE(d.openHit(hit));
    auto *title = qobject_cast<SingleLineEdit *>(form->part<PageStack>().findElement(ElementNames::titleLine(form->part<PageStack>().tabToPage(0) + 1)));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->selectedText(), QStringLiteral("task"));

    // An unclosed group is not a valid expression: the list stays empty and the status label
    // reports it, instead of a message box appearing.
    search(d, QStringLiteral("(unclosed"), true);
    EXPECT_EQ(d.results()->topLevelItemCount(), 0);
    EXPECT_TRUE(d.statusLabel()->text().contains(QStringLiteral("not valid")));
}

// In the box: Enter searches; with the text unchanged it opens the selected hit, which Up and
// Down choose (passing over the category rows) while the keyboard stays in the box.
TEST_F(FindInAll, EnterOpensTheSelectedHitAndUpDownMoveThroughTheHits)
{
    // Alpha holds "apple" on two pages and Beta on one, while Gamma holds none. The window starts
    // on Gamma, so every hit lies in another category.
    const QString alpha = write(QStringLiteral("Alpha.qlw"), categoryOf({{QStringLiteral("apple one"), QStringLiteral("x")},
                                                                        {QStringLiteral("apple two"), QStringLiteral("y")}}));
    write(QStringLiteral("Beta.qlw"), categoryOf({{QStringLiteral("an apple three"), QStringLiteral("z")}}));
    const QString gamma = write(QStringLiteral("Gamma.qlw"), categoryOf({{QStringLiteral("pear"), QStringLiteral("w")}}));
    auto form = open(gamma);
    FindInAllDialog &d = form->part<FindInAllDialog>();
    d.showForSearch();
    // The dialog must be the active window before key clicks, or they would not reach the search
    // box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QLineEdit *box = d.searchEdit();
    box->setText(QStringLiteral("apple"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isSearching(); }, 20000));
    // Three hits: Alpha's two pages first, then Beta's one page.
    const QList<QTreeWidgetItem *> hits = hitRows(d);
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(d.results()->currentItem(), hits[0]) << "the first hit is selected";

    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(d.results()->currentItem(), hits[1]);
    QTest::keyClick(box, Qt::Key_Down);
    // From hits[1] one Down reaches hits[2], passing over Beta's category row between them.
    EXPECT_EQ(d.results()->currentItem(), hits[2]) << "over the row of the next category";
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(d.results()->currentItem(), hits[2]) << "the last hit stays";
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(d.results()->currentItem(), hits[1]);
    EXPECT_EQ(QApplication::focusWidget(), box);

    // The text is still "apple", so Enter opens hits[1]: Alpha's second page, which is tab 1.
    // "apple two" starts with the match, so the selection is 0 with length 5.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(d.isSearching()) << "the same text is not searched again";
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), alpha);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 1);
    RichEdit *field = form->part<PageStack>().findPageTextField(form->part<PageStack>().tabToPage(1) + 1, 1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(std::make_pair(field->selStart(), field->selLength()), std::make_pair(0, 5));

    // A changed text is searched, not opened.
    box->setText(QStringLiteral("apple t"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isSearching(); }, 20000));
    EXPECT_EQ(hitRows(d).size(), 2);
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), alpha);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 1);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'\n').toStdString();
}

// The line of a hit has the room, not the path to it, and its match is highlighted and in view,
// also far along a long line.
struct LineCase {
    // One row: a name for the test output, the line put in the field, and where "walnut" is
    // expected to start in it.
    const char *name;
    QString line;
    int matchStart;
};

class FindInAllLines : public FindInAll, public ::testing::WithParamInterface<LineCase>
{
};

// "words " is 6 characters, and 20 of them make 120, so in the second line "walnut" starts at 120.
const LineCase lineCases[] = {
    {"a match near the start", QStringLiteral("the walnut tree by the garden gate"), 4},
    {"a match far along a long line",
     QStringLiteral("words ").repeated(20) + QStringLiteral("walnut") + QStringLiteral(" and more words").repeated(3), 120},
};

TEST_P(FindInAllLines, TheLineHasTheRoomAndItsMatchIsHighlighted)
{
    const LineCase &c = GetParam();
    // The long category and page names fill column 0, so the checks below show that the path does
    // not crowd out the line.
    const QString path = write(QStringLiteral("Household and garden notes of the year.qlw"),
                               categoryOf({{c.line, QStringLiteral("x")}}, {QStringLiteral("Shopping for the weekend")}));
    auto form = open(path);
    FindInAllDialog &d = form->part<FindInAllDialog>();
    d.resize(640, 420);
    d.showForSearch();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    search(d, QStringLiteral("WALNUT"));
    QTreeWidgetItem *hit = firstHit(d, QStringLiteral("Household and garden notes of the year"));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->text(0), QStringLiteral("Shopping for the weekend > field 1"));
    EXPECT_EQ(hit->text(1), c.line);
    // MatchRole holds the matches of the line as QPoint(start, length). "walnut" gives a length of
    // 6.
    EXPECT_EQ(hit->data(1, FindInAllDialog::MatchRole).toList(), QVariantList{QPoint(c.matchStart, 6)});

    QTreeWidget *list = d.results();
    const int room = list->viewport()->width();
    // Column 0 may take at most two fifths of the viewport width, and column 1 at least half of
    // it.
    EXPECT_LE(list->columnWidth(0), room * 2 / 5);
    EXPECT_GE(list->columnWidth(1), room / 2);
    // With no selection and no current item, the row is drawn on its plain background, so the
    // match colour is not hidden by the selection colour.
    d.results()->clearSelection(); // the match on the plain background of the row
    d.results()->setCurrentItem(nullptr);
    const QRect row = list->visualItemRect(hit);
    const QRect cell(list->header()->sectionViewportPosition(1), row.top(), list->columnWidth(1), row.height());
    // Counts the pixels of the match background inside the line's cell. More than 6 times the row
    // height means at least a 6-pixel-wide strip of highlight is visible, which for the far match
    // needs the cell to show the part of the line that holds it.
    EXPECT_GT(testsupport::pixelsOf(list->viewport()->grab().toImage(), cell, FindInAllDialog::matchBackground()), 6 * row.height())
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, FindInAllLines, ::testing::ValuesIn(lineCases), testsupport::RowName());

TEST_F(FindInAll, FilesThatCannotBeSearchedAreCountedNotReported)
{
    const QString path = write(QStringLiteral("Good.qlw"), categoryOf({{QStringLiteral("walnut"), QStringLiteral("x")}}));
    // Three files that cannot be searched: one whose content is not a category, one that stops
    // after its first line, and a named pipe. mkfifo returns 0 on success.
    ASSERT_TRUE(testfiles::writeAll(dir.filePath(QStringLiteral("Broken.qlw")), "not a category"));
    ASSERT_TRUE(testfiles::writeAll(dir.filePath(QStringLiteral("Short.qlw")), "<QuilloryCategory>\r\n"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("Pipe.qlw"))).constData(), 0600), 0);
    auto form = open(path);
    FindInAllDialog &d = form->part<FindInAllDialog>();
    search(d, QStringLiteral("walnut"));
    EXPECT_NE(firstHit(d, QStringLiteral("Good")), nullptr);
    // All three are counted in the status label, and none of them opens a message box.
    EXPECT_TRUE(d.statusLabel()->text().contains(QStringLiteral("3 files could not be searched")))
        << d.statusLabel()->text().toStdString();
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'\n').toStdString();
}

TEST_F(FindInAll, ConflictCopiesAreNamedAboveThePagesAndGoToTheTrash)
{
    const QString path = write(QStringLiteral("Notes.qlw"), categoryOf({{QStringLiteral("a"), QStringLiteral("b")}}));
    // A copy beside Notes.qlw, named in the conflict-copy pattern, before the window opens.
    const QString copy = dir.filePath(QStringLiteral("Notes.sync-conflict-20240131-142233-ABCDEF1.qlw"));
    ASSERT_TRUE(QFile::copy(path, copy));
    auto form = open(path);
    ConflictBar &bar = form->part<ConflictBar>();
    bar.waitForScan();
    // The bar is shown once the scan's result has arrived, so the test polls for it after
    // waitForScan.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.isHidden(); }));
    ASSERT_EQ(bar.copies().size(), 1);
    EXPECT_TRUE(bar.choice()->currentText().startsWith(QStringLiteral("Notes.sync-conflict-20240131-142233-ABCDEF1.qlw")));
    // The pages make room for the bar.
    const int top = form->part<PageStack>().scaling().constants().iconBarHeight;
    EXPECT_EQ(bar.geometry().top(), top);
    EXPECT_EQ(form->part<PageStack>().container()->geometry().top(), top + bar.height());

    // Opened in this window: the copy names its category first, and Back returns.
    bar.openSelected();
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), copy);
    bar.waitForScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.copies().size() == 1 && bar.copies().first().isOriginal; }));
    form->part<NavigationCommands>().goBack();
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), path);
    bar.waitForScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.copies().size() == 1 && !bar.copies().first().isOriginal; }));

    // The yes answer goes to the question asked before the copy is moved. The copy ends in the
    // trash under the data folder set in SetUp, Notes.qlw stays, and once the next scan finds no
    // copies the bar hides and the pages move back up.
    dialogs->yesNoAnswers = {true};
    bar.trashSelected();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("data/Trash/files/Notes.sync-conflict-20240131-142233-ABCDEF1.qlw"))));
    EXPECT_TRUE(QFileInfo::exists(path));
    bar.waitForScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.isHidden(); }));
    EXPECT_EQ(form->part<PageStack>().container()->geometry().top(), top);
}

// At start the copies are looked for only once the window has been drawn; the bar then appears
// as it does after any other load.
TEST_F(FindInAll, AtStartConflictCopiesAreLookedForOnceTheWindowIsDrawn)
{
    const QString path = write(QStringLiteral("Notes.qlw"), categoryOf({{QStringLiteral("a"), QStringLiteral("b")}}));
    ASSERT_TRUE(QFile::copy(path, dir.filePath(QStringLiteral("Notes.sync-conflict-20240131-142233-ABCDEF1.qlw"))));
    auto form = windowtest::startCategoryWindow(path, dir.path() + u'/');
    // Right after start no ConflictBar child exists yet. Only after the window is exposed does the
    // bar get a height and push the pages down.
    EXPECT_EQ(form->findChild<ConflictBar *>(), nullptr) << "looked for before the window was drawn";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->part<NavigationCommands>().conflictBarHeight() > 0; }));
    ConflictBar &bar = form->part<ConflictBar>();
    ASSERT_EQ(bar.copies().size(), 1);
    EXPECT_EQ(form->part<PageStack>().container()->geometry().top(), form->part<PageStack>().scaling().constants().iconBarHeight + bar.height());
}

TEST_F(FindInAll, EscStopsARunningSearch)
{
    // Twelve copies of one generated category give the search enough to do that it is still
    // running right after startSearch, when Esc is pressed in the box.
    storage::Category big = generated::makeCategory(9);
    QString first;
    for (int i = 0; i < 12; ++i) {
        const QString p = write(QStringLiteral("Big %1.qlw").arg(i), big);
        if (first.isEmpty())
            first = p;
    }
    auto form = open(first);
    FindInAllDialog &d = form->part<FindInAllDialog>();
    d.show();
    d.searchEdit()->setText(QStringLiteral("plan"));
    d.startSearch();
    ASSERT_TRUE(d.isSearching());
    QTest::keyClick(d.searchEdit(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isSearching(); }, 20000));
    EXPECT_TRUE(d.statusLabel()->text().startsWith(QStringLiteral("Search stopped"))) << d.statusLabel()->text().toStdString();
    // Esc in the box ended the search while the dialog stayed visible.
    EXPECT_TRUE(d.isVisible()); // Esc ended the search, not the dialog
}

} // namespace

namespace {

TEST_F(FindInAll, AHitThatIsGoneShowsItsPageAndSaysSo)
{
    const QString alpha = write(QStringLiteral("Alpha.qlw"), categoryOf({{QStringLiteral("apple"), QStringLiteral("x")}}));
    const QString beta = write(QStringLiteral("Beta.qlw"), categoryOf({{QStringLiteral("one"), QStringLiteral("y")},
                                                                      {QStringLiteral("hazel"), QStringLiteral("z")}}));
    auto form = open(alpha);
    FindInAllDialog &d = form->part<FindInAllDialog>();
    search(d, QStringLiteral("hazel"));
    QTreeWidgetItem *hit = firstHit(d, QStringLiteral("Beta"));
    ASSERT_NE(hit, nullptr);
    // Beta is rewritten after the search, so the found "hazel" is gone when the hit is opened.
    // openHit still succeeds, shows Beta on the hit's page (the second page, tab 1), and reports
    // it in the status label instead of a message box.
    write(QStringLiteral("Beta.qlw"), categoryOf({{QStringLiteral("one"), QStringLiteral("y")},
                                                  {QStringLiteral("walnut"), QStringLiteral("z")}}));
    ASSERT_TRUE(d.openHit(hit));
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), beta);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 1);
    EXPECT_TRUE(d.statusLabel()->text().contains(QStringLiteral("no longer there")));
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'\n').toStdString();
}

} // namespace
