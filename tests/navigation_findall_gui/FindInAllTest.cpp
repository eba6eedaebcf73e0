// "Find in all categories" on the main window: a hit in another category opens it through the
// history with the hit selected; and the bar that names conflict copies of the category.
#include "navigation/ConflictBar.h"
#include "navigation/FindInAllDialog.h"
#include "platform/PageContainer.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "tests/navigation_gui/NavigationTestSupport.h"
#include "tests/support/GeneratedCategory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace navtest;

namespace {

class FindInAll : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    }

    static void search(FindInAllDialog &d, const QString &text, bool regex = false)
    {
        d.searchEdit()->setText(text);
        d.expressionBox()->setChecked(regex);
        d.startSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!d.isSearching(), 20000);
    }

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

TEST_F(FindInAll, AHitInAnotherCategoryOpensItSelectedAndBackReturns)
{
    const QString alpha = write(QStringLiteral("Alpha.qlw"), categoryOf({{QStringLiteral("apple"), QStringLiteral("x")}}));
    write(QStringLiteral("Beta.qlw"), categoryOf({{QStringLiteral("pear"), QStringLiteral("y")}}));
    const QString gamma = write(QStringLiteral("Gamma.qlw"),
                                categoryOf({{QStringLiteral("one"), QStringLiteral("two")},
                                            {QStringLiteral("three"), QStringLiteral("four")},
                                            {QStringLiteral("first line\nthe Walnut and walnut"), QStringLiteral("z")}}));
    auto form = open(alpha);
    FindInAllDialog &d = form->findInAllDialog();
    // The second "walnut" of the line is the element's second match; the row selects the first.
    search(d, QStringLiteral("WALNUT"));
    ASSERT_EQ(d.results()->topLevelItemCount(), 1);
    QTreeWidgetItem *hit = firstHit(d, QStringLiteral("Gamma"));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->text(0), QStringLiteral("Gamma > Page 3 > field 1"));
    EXPECT_EQ(hit->text(1), QStringLiteral("the Walnut and walnut"));

    ASSERT_TRUE(d.openHit(hit));
    EXPECT_EQ(form->currentCategoryPath(), gamma);
    EXPECT_EQ(form->AdvTabSet->tabIndex(), 2);
    RichEdit *field = form->findPageTextField(form->tabToPage[2] + 1, 1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->selStart(), 15);
    EXPECT_EQ(field->selLength(), 6);

    form->goBack();
    EXPECT_EQ(form->currentCategoryPath(), alpha);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'\n').toStdString();
}

TEST_F(FindInAll, RegularExpressionsDescriptionsAndTitles)
{
    Category c = categoryOf({{QStringLiteral("order 1234 sent"), QStringLiteral("x")}}, {QStringLiteral("Invoices")});
    c.pages[0].fields[1].descriptionText = QStringLiteral("Remarks");
    c.pages[0].titleText = QStringLiteral("Open tasks");
    const QString path = write(QStringLiteral("Mail.qlw"), c);
    auto form = open(path);
    FindInAllDialog &d = form->findInAllDialog();

    search(d, QStringLiteral("\\d{4}"), true);
    QTreeWidgetItem *hit = firstHit(d, QStringLiteral("Mail"));
    ASSERT_NE(hit, nullptr);
    ASSERT_TRUE(d.openHit(hit));
    RichEdit *field = form->findPageTextField(form->tabToPage[0] + 1, 1);
    EXPECT_EQ(field->selStart(), 6);
    EXPECT_EQ(field->selLength(), 4);

    search(d, QStringLiteral("remark"));
    hit = firstHit(d, QStringLiteral("Mail"));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->text(0), QStringLiteral("Mail > Invoices > description 2"));
    ASSERT_TRUE(d.openHit(hit));
    auto *line = qobject_cast<SingleLineEdit *>(form->findElement(ElementNames::descriptionLine(form->tabToPage[0] + 1, 2)));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->selectedText(), QStringLiteral("Remark"));

    search(d, QStringLiteral("TASK"));
    hit = firstHit(d, QStringLiteral("Mail"));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->text(0), QStringLiteral("Mail > Invoices > title"));
    ASSERT_TRUE(d.openHit(hit));
    auto *title = qobject_cast<SingleLineEdit *>(form->findElement(ElementNames::titleLine(form->tabToPage[0] + 1)));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->selectedText(), QStringLiteral("task"));

    search(d, QStringLiteral("(unclosed"), true);
    EXPECT_EQ(d.results()->topLevelItemCount(), 0);
    EXPECT_TRUE(d.statusLabel()->text().contains(QStringLiteral("not valid")));
}

TEST_F(FindInAll, FilesThatCannotBeSearchedAreCountedNotReported)
{
    const QString path = write(QStringLiteral("Good.qlw"), categoryOf({{QStringLiteral("walnut"), QStringLiteral("x")}}));
    ASSERT_TRUE(testfiles::writeAll(dir.filePath(QStringLiteral("Broken.qlw")), "not a category"));
    ASSERT_TRUE(testfiles::writeAll(dir.filePath(QStringLiteral("Short.qlw")), "<QuilloryCategory>\r\n"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("Pipe.qlw"))).constData(), 0600), 0);
    auto form = open(path);
    FindInAllDialog &d = form->findInAllDialog();
    search(d, QStringLiteral("walnut"));
    EXPECT_NE(firstHit(d, QStringLiteral("Good")), nullptr);
    EXPECT_TRUE(d.statusLabel()->text().contains(QStringLiteral("3 files could not be searched")))
        << d.statusLabel()->text().toStdString();
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'\n').toStdString();
}

TEST_F(FindInAll, ConflictCopiesAreNamedAboveThePagesAndGoToTheTrash)
{
    const QString path = write(QStringLiteral("Notes.qlw"), categoryOf({{QStringLiteral("a"), QStringLiteral("b")}}));
    const QString copy = dir.filePath(QStringLiteral("Notes.sync-conflict-20240131-142233-ABCDEF1.qlw"));
    ASSERT_TRUE(QFile::copy(path, copy));
    auto form = open(path);
    ConflictBar &bar = form->conflictBar();
    bar.waitForScan();
    QTRY_VERIFY(!bar.isHidden());
    ASSERT_EQ(bar.copies().size(), 1);
    EXPECT_TRUE(bar.choice()->currentText().startsWith(QStringLiteral("Notes.sync-conflict-20240131-142233-ABCDEF1.qlw")));
    // The pages make room for the bar.
    const int top = form->scaling.constants().iconBarHeight;
    EXPECT_EQ(bar.geometry().top(), top);
    EXPECT_EQ(form->ntbNotebook->geometry().top(), top + bar.height());

    // Opened in this window: the copy names its category first, and Back returns.
    bar.openSelected();
    EXPECT_EQ(form->currentCategoryPath(), copy);
    bar.waitForScan();
    QTRY_VERIFY(bar.copies().size() == 1 && bar.copies().first().isOriginal);
    form->goBack();
    EXPECT_EQ(form->currentCategoryPath(), path);
    bar.waitForScan();
    QTRY_VERIFY(bar.copies().size() == 1 && !bar.copies().first().isOriginal);

    dialogs->yesNoAnswers = {true};
    bar.trashSelected();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("data/Trash/files/Notes.sync-conflict-20240131-142233-ABCDEF1.qlw"))));
    EXPECT_TRUE(QFileInfo::exists(path));
    bar.waitForScan();
    QTRY_VERIFY(bar.isHidden());
    EXPECT_EQ(form->ntbNotebook->geometry().top(), top);
}

// At start the copies are looked for only once the window has been drawn; the bar then appears
// as it does after any other load.
TEST_F(FindInAll, AtStartConflictCopiesAreLookedForOnceTheWindowIsDrawn)
{
    const QString path = write(QStringLiteral("Notes.qlw"), categoryOf({{QStringLiteral("a"), QStringLiteral("b")}}));
    ASSERT_TRUE(QFile::copy(path, dir.filePath(QStringLiteral("Notes.sync-conflict-20240131-142233-ABCDEF1.qlw"))));
    auto form = windowtest::startCategoryWindow(path, dir.path() + u'/');
    EXPECT_EQ(form->findChild<ConflictBar *>(), nullptr) << "looked for before the window was drawn";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(form->conflictBarHeight() > 0);
    ConflictBar &bar = form->conflictBar();
    ASSERT_EQ(bar.copies().size(), 1);
    EXPECT_EQ(form->ntbNotebook->geometry().top(), form->scaling.constants().iconBarHeight + bar.height());
}

TEST_F(FindInAll, EscStopsARunningSearch)
{
    storage::Category big = generated::makeCategory(9);
    QString first;
    for (int i = 0; i < 12; ++i) {
        const QString p = write(QStringLiteral("Big %1.qlw").arg(i), big);
        if (first.isEmpty())
            first = p;
    }
    auto form = open(first);
    FindInAllDialog &d = form->findInAllDialog();
    d.show();
    d.searchEdit()->setText(QStringLiteral("plan"));
    d.startSearch();
    ASSERT_TRUE(d.isSearching());
    QTest::keyClick(d.searchEdit(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!d.isSearching(), 20000);
    EXPECT_TRUE(d.statusLabel()->text().startsWith(QStringLiteral("Search stopped"))) << d.statusLabel()->text().toStdString();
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
    FindInAllDialog &d = form->findInAllDialog();
    search(d, QStringLiteral("hazel"));
    QTreeWidgetItem *hit = firstHit(d, QStringLiteral("Beta"));
    ASSERT_NE(hit, nullptr);
    write(QStringLiteral("Beta.qlw"), categoryOf({{QStringLiteral("one"), QStringLiteral("y")},
                                                  {QStringLiteral("walnut"), QStringLiteral("z")}}));
    ASSERT_TRUE(d.openHit(hit));
    EXPECT_EQ(form->currentCategoryPath(), beta);
    EXPECT_EQ(form->AdvTabSet->tabIndex(), 1);
    EXPECT_TRUE(d.statusLabel()->text().contains(QStringLiteral("no longer there")));
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'\n').toStdString();
}

} // namespace
