// Pages as tabs and the window layout on a real main window: inserting, deleting, moving,
// dragging and renaming pages, the tab strip's mouse rules and height drag, page designs on
// the container and the fonts of empty fields.
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "layout/PageStack.h"
#include "layout/FullPageView.h"
#include "freeform/FreeformSession.h"
#include "storage/CategorySession.h"
#include "layout/PageDesigns.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "tests/support/ScriptedDialogs.h"

#include <functional>
#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QToolTip>
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString kDash = QStringLiteral("-");

class PagesAndLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs = ScriptedDialogs::install();
        form = std::make_unique<MainWindow>();
        form->resize(1000, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        settle();
        form->pages().resetPages(); // a fresh category: one empty page
        dialogs->shown.clear();
    }

    // Lets the window's own events run and ends the border drag that showing it started.
    void settle()
    {
        QCoreApplication::processEvents();
        if (form->pages().isSizing())
            form->exitSizeMove();
    }

    // n pages whose captions name their container pages: "P1" for container page 1, ...
    void makePages(int n)
    {
        while (form->pages().pageCount() < n) {
            form->pages().tabs()->setTabIndex(form->pages().pageCount() - 1);
            form->pages().insertPage();
        }
        for (int t = 0; t < n; ++t)
            form->pages().tabs()->setCaption(t, QStringLiteral("P%1").arg(form->pages().tabToPage(t) + 1));
        dialogs->shown.clear();
    }

    QStringList captions() const
    {
        QStringList c;
        for (int t = 0; t < form->pages().tabs()->itemCount(); ++t)
            c << form->pages().tabs()->caption(t);
        return c;
    }

    // Tabs, captions and the shown page agree with the page map.
    void expectConsistent() const
    {
        EXPECT_EQ(form->pages().tabs()->itemCount(), form->pages().pageCount());
        const int tab = form->pages().tabs()->tabIndex();
        ASSERT_GE(tab, 0);
        EXPECT_EQ(form->pages().container()->pageIndex(), form->pages().tabToPage(tab));
        QList<int> seen;
        for (int t = 0; t < kMaxPages; ++t)
            seen << form->pages().tabToPage(t);
        std::sort(seen.begin(), seen.end());
        for (int t = 0; t < kMaxPages; ++t)
            EXPECT_EQ(seen[t], t) << "the page map is a permutation";
    }

    // A right click as the platform delivers it: press, context menu request, release.
    void rightClick(const QPoint &pos)
    {
        QTest::mousePress(form->pages().tabs(), Qt::RightButton, {}, pos);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, form->pages().tabs()->mapToGlobal(pos));
        QCoreApplication::sendEvent(form->pages().tabs(), &menu);
        QTest::mouseRelease(form->pages().tabs(), Qt::RightButton, {}, pos);
        QCoreApplication::processEvents();
    }

    QPoint tabCentre(int t) const { return form->pages().tabs()->itemRect(t).center(); }

    RichEdit *field(int page, int m) const { return form->pages().findPageTextField(page, m); }

    ScriptedDialogs *dialogs = nullptr;
    std::unique_ptr<MainWindow> form;
};

// ------------------------------------------------------------------ buttons and menu

TEST_F(PagesAndLayout, OnePageAndFiftyPagesLimitTheButtonsAndTheMenu)
{
    ASSERT_EQ(form->pages().pageCount(), 1);
    EXPECT_EQ(captions(), QStringList{kDash});
    form->updatePagesMenu();
    EXPECT_TRUE(form->newTabButton->isEnabled());
    EXPECT_FALSE(form->deleteTabButton->isEnabled());
    EXPECT_FALSE(form->commands().action(u"mnuDeletePage")->isEnabled());
    EXPECT_TRUE(form->commands().action(u"mnuInsertPage")->isEnabled());
    form->pages().deletePageFromButton(); // does nothing with one page
    EXPECT_EQ(form->pages().pageCount(), 1);
    // The buttons' hints name the keys that do the same (Ctrl+T inserts, Ctrl+W deletes).
    const QString insertHint = QStringLiteral("Insert a new page [CTRL + T]");
    const QString limit = QStringLiteral("A category holds at most 50 pages");
    EXPECT_EQ(form->newTabButton->toolTip(), insertHint);
    EXPECT_EQ(form->deleteTabButton->toolTip(), QStringLiteral("Delete the actual page [CTRL + W]"));
    EXPECT_FALSE(form->commands().action(u"mnuInsertPage")->toolTip().contains(limit));

    makePages(kMaxPages - 1);
    EXPECT_EQ(form->newTabButton->toolTip(), insertHint);
    makePages(kMaxPages);
    form->updatePagesMenu();
    EXPECT_FALSE(form->newTabButton->isEnabled());
    EXPECT_TRUE(form->deleteTabButton->isEnabled());
    EXPECT_FALSE(form->commands().action(u"mnuInsertPage")->isEnabled());
    EXPECT_FALSE(form->commands().action(u"mnuPastePage")->isEnabled());
    EXPECT_TRUE(form->commands().action(u"mnuDeletePage")->isEnabled());
    form->pages().addPageFromButton();
    form->pages().insertNewPage();
    form->pages().insertPage();
    EXPECT_EQ(form->pages().pageCount(), kMaxPages);
    EXPECT_EQ(form->pages().tabs()->itemCount(), kMaxPages);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    expectConsistent();

    // At the limit the greyed button and menu items say why, and the button still shows its hint.
    EXPECT_EQ(form->newTabButton->toolTip(), insertHint + u'\n' + limit);
    EXPECT_EQ(form->commands().action(u"mnuInsertPage")->toolTip(), limit);
    EXPECT_EQ(form->commands().action(u"mnuPastePage")->toolTip(), limit);
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), form->newTabButton->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(form->newTabButton, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), insertHint + u'\n' + limit);
    QToolTip::hideText();
    // Ctrl+T tells it instead of doing nothing.
    RichEdit *t = field(form->pages().currentPage(), 1);
    ASSERT_NE(t, nullptr);
    t->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    QTest::sendKeyEvent(QTest::Press, t, Qt::Key_T, QString(QChar(20)), Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Release, t, Qt::Key_T, QString(QChar(20)), Qt::ControlModifier);
    EXPECT_EQ(form->pages().pageCount(), kMaxPages);
    ASSERT_EQ(dialogs->texts().size(), 1);
    EXPECT_EQ(dialogs->texts().first(),
              QStringLiteral("It is not possible to insert a new page because\r\nthe maximum of 50 pages has been reached."));

    // One page fewer: the hints are the plain ones again.
    dialogs->yesNoAnswers = {true};
    form->pages().deletePage();
    ASSERT_EQ(form->pages().pageCount(), kMaxPages - 1);
    form->updatePagesMenu();
    EXPECT_EQ(form->newTabButton->toolTip(), insertHint);
    EXPECT_FALSE(form->commands().action(u"mnuInsertPage")->toolTip().contains(limit));
}

TEST_F(PagesAndLayout, MenuItemsFollowTheModes)
{
    makePages(3);
    form->fullPageView().setActive(true);
    form->updatePagesMenu();
    EXPECT_TRUE(form->commands().action(u"mnuRenamePage")->isEnabled());
    EXPECT_FALSE(form->commands().action(u"mnuDeletePage")->isEnabled());
    EXPECT_FALSE(form->commands().action(u"mnuInsertPage")->isEnabled());
    form->fullPageView().setActive(false);
    form->part<FreeformSession>().enter();
    form->updatePagesMenu();
    EXPECT_FALSE(form->commands().action(u"mnuRenamePage")->isEnabled());
    EXPECT_FALSE(form->commands().action(u"mnuDeletePage")->isEnabled());
    form->part<FreeformSession>().leave();
}

// ------------------------------------------------------------------ insert

struct InsertCase {
    int pages;
    int current;
    QStringList expected; // captions after the insert; "-" is the new page
    int newTab;
};

class InsertPage : public PagesAndLayout, public ::testing::WithParamInterface<InsertCase>
{
};

TEST_P(InsertPage, LandsRightOfTheCurrentPageEmptyWithOneField)
{
    const InsertCase &c = GetParam();
    makePages(c.pages);
    form->pages().tabs()->setTabIndex(c.current);
    form->pages().addPageFromButton();
    EXPECT_EQ(captions(), c.expected);
    EXPECT_EQ(form->pages().tabs()->tabIndex(), c.newTab);
    expectConsistent();
    const int page = form->pages().tabToPage(c.newTab) + 1;
    EXPECT_EQ(form->pages().getPageDesign(page), PageDesigns::ONE_FIELD);
    EXPECT_FALSE(field(page, 1)->isHidden());
    for (int m = 2; field(page, m); ++m)
        EXPECT_TRUE(field(page, m)->isHidden()) << m;
}

INSTANTIATE_TEST_SUITE_P(
    Positions, InsertPage,
    ::testing::Values(
        InsertCase{1, 0, {QStringLiteral("P1"), kDash}, 1},
        // tab 2 of 5 current: the new page becomes tab 3, former tabs 3 to 5 move to 4 to 6
        InsertCase{5, 1,
                   {QStringLiteral("P1"), QStringLiteral("P2"), kDash, QStringLiteral("P3"), QStringLiteral("P4"),
                    QStringLiteral("P5")},
                   2},
        InsertCase{3, 2, {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"), kDash}, 3},
        InsertCase{3, 0, {QStringLiteral("P1"), kDash, QStringLiteral("P2"), QStringLiteral("P3")}, 1}));

// ------------------------------------------------------------------ delete

struct DeleteCase {
    int current;
    QStringList expected;
    int selected;
};

class DeletePage : public PagesAndLayout, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeletePage, SelectsTheNeighbourAndParksThePageForTheNextInsert)
{
    const DeleteCase &c = GetParam();
    makePages(3);
    form->pages().tabs()->setTabIndex(c.current);
    const int parked = form->pages().tabToPage(c.current);
    form->pages().getTitleLine(parked + 1)->setText(QStringLiteral("Title"));
    field(parked + 1, 1)->setPlainText(QStringLiteral("notes"));
    const QString name = form->pages().tabs()->caption(c.current);
    dialogs->yesNoAnswers = {true};

    form->pages().deletePageFromButton();

    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Do you really want to delete the page '%1'?").arg(name)});
    EXPECT_EQ(captions(), c.expected);
    EXPECT_EQ(form->pages().tabs()->tabIndex(), c.selected);
    expectConsistent();
    EXPECT_EQ(form->pages().tabToPage(form->pages().pageCount()), parked) << "parked behind the last tab";

    // The next insert shows the parked page again: empty, one field, unnamed.
    form->pages().tabs()->setTabIndex(form->pages().pageCount() - 1);
    form->pages().insertPage();
    const int tab = form->pages().tabs()->tabIndex();
    EXPECT_EQ(form->pages().tabToPage(tab), parked);
    EXPECT_EQ(form->pages().tabs()->caption(tab), kDash);
    EXPECT_EQ(form->pages().getPageDesign(parked + 1), PageDesigns::ONE_FIELD);
    EXPECT_TRUE(form->pages().getTitleLine(parked + 1)->text().isEmpty());
    EXPECT_TRUE(field(parked + 1, 1)->plainText().isEmpty());
    EXPECT_TRUE(form->pages().isPageEmpty(parked + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, DeletePage,
    ::testing::Values(DeleteCase{0, {QStringLiteral("P2"), QStringLiteral("P3")}, 0},
                      DeleteCase{1, {QStringLiteral("P1"), QStringLiteral("P3")}, 0},
                      DeleteCase{2, {QStringLiteral("P1"), QStringLiteral("P2")}, 1}));

TEST_F(PagesAndLayout, DeleteAsksOnlyForPagesWithContentAndNoKeepsEverything)
{
    makePages(3);
    for (int t = 0; t < 3; ++t)
        form->pages().tabs()->setCaption(t, kDash);

    // An empty, unnamed page goes without a question.
    form->pages().tabs()->setTabIndex(1);
    form->pages().deletePage();
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_EQ(form->pages().pageCount(), 2);

    // Content in a field: the question names the tab; No changes nothing.
    form->pages().tabs()->setCaption(1, QStringLiteral("Notes"));
    const int page = form->pages().tabToPage(1) + 1;
    field(page, 1)->setPlainText(QStringLiteral("keep me"));
    form->pages().tabs()->setTabIndex(1);
    dialogs->yesNoAnswers = {false};
    form->pages().deletePage();
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Do you really want to delete the page 'Notes'?")});
    EXPECT_EQ(form->pages().pageCount(), 2);
    EXPECT_EQ(captions(), (QStringList{kDash, QStringLiteral("Notes")}));
    EXPECT_EQ(field(page, 1)->plainText(), QStringLiteral("keep me"));
    EXPECT_EQ(form->pages().tabs()->tabIndex(), 1);
    expectConsistent();
}

// ------------------------------------------------------------------ moves

struct MoveCase {
    const char *how;
    int from;
    int to; // for drags
    QStringList expected;
    int selected;
};

class MovePage : public PagesAndLayout, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(MovePage, PermutesTheMapAndShowsTheMovedPage)
{
    const MoveCase &c = GetParam();
    makePages(5);
    form->pages().tabs()->setTabIndex(c.from);
    const QString how = QLatin1String(c.how);
    if (how == QLatin1String("left"))
        form->pages().movePageLeft();
    else if (how == QLatin1String("right"))
        form->pages().movePageRight();
    else if (how == QLatin1String("drop")) {
        // What the strip does on a drop: select the target, then report the move.
        form->pages().tabs()->setTabIndex(c.to);
        form->pages().tabs()->tabMoved(c.from, c.to);
    } else { // a drag with the mouse on the strip
        form->pages().tabs()->setTabIndex(0);
        QTest::mousePress(form->pages().tabs(), Qt::LeftButton, {}, tabCentre(c.from));
        QTest::mouseMove(form->pages().tabs(), tabCentre(c.from) + QPoint(20, 0));
        QTest::mouseMove(form->pages().tabs(), tabCentre(c.to));
        QTest::mouseRelease(form->pages().tabs(), Qt::LeftButton, {}, tabCentre(c.to));
    }
    EXPECT_EQ(captions(), c.expected);
    EXPECT_EQ(form->pages().tabs()->tabIndex(), c.selected);
    expectConsistent();
}

const QString P1 = QStringLiteral("P1"), P2 = QStringLiteral("P2"), P3 = QStringLiteral("P3"),
              P4 = QStringLiteral("P4"), P5 = QStringLiteral("P5");

INSTANTIATE_TEST_SUITE_P(
    KeysAndDrags, MovePage,
    ::testing::Values(MoveCase{"left", 2, 0, {P1, P3, P2, P4, P5}, 1},
                      MoveCase{"left", 0, 0, {P1, P2, P3, P4, P5}, 0},
                      MoveCase{"right", 2, 0, {P1, P2, P4, P3, P5}, 3},
                      MoveCase{"right", 4, 0, {P1, P2, P3, P4, P5}, 4},
                      // tab 0 onto position 3: former tabs 1, 2, 3, 0, 4
                      MoveCase{"drop", 0, 3, {P2, P3, P4, P1, P5}, 3},
                      MoveCase{"drop", 4, 1, {P1, P5, P2, P3, P4}, 1},
                      MoveCase{"drop", 2, 3, {P1, P2, P4, P3, P5}, 3},
                      MoveCase{"mouse", 0, 3, {P2, P3, P4, P1, P5}, 3},
                      MoveCase{"mouse", 3, 1, {P1, P4, P2, P3, P5}, 1}));

// ------------------------------------------------------------------ rename

struct RenameCase {
    QString caption;
    QString title;
    QString typed;
    QString expectedCaption;
    QString expectedTitle;
    bool changed;
};

class RenamePage : public PagesAndLayout, public ::testing::WithParamInterface<RenameCase>
{
};

TEST_P(RenamePage, DoubleClickTypeAndEnter)
{
    const RenameCase &c = GetParam();
    makePages(2);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->pages().tabs()->setCaption(1, c.caption);
    SingleLineEdit *title = form->pages().getTitleLine(form->pages().tabToPage(1) + 1);
    title->setText(c.title);
    form->pages().tabs()->setTabIndex(0);

    // A double click: the first click selects the tab, the second opens the editor on it.
    QTest::mouseClick(form->pages().tabs(), Qt::LeftButton, {}, tabCentre(1));
    QTest::mouseDClick(form->pages().tabs(), Qt::LeftButton, {}, tabCentre(1));
    ASSERT_EQ(form->pages().renameMode(), RenameMode::PageName);
    // The editor covers the second tab.
    const QRect tab = form->pages().tabs()->itemRect(1).translated(form->pages().tabs()->pos());
    EXPECT_TRUE(tab.contains(form->pages().renameEditor()->geometry().center()));
    EXPECT_TRUE(form->pages().renameEditor()->isVisible());
    EXPECT_EQ(form->pages().renameEditor()->text(), c.caption);
    form->session().setModified(false);
    form->pages().renameEditor()->selectAll();
    if (c.typed.isEmpty())
        QTest::keyClick(form->pages().renameEditor(), Qt::Key_Backspace);
    else
        QTest::keyClicks(form->pages().renameEditor(), c.typed);
    QTest::keyClick(form->pages().renameEditor(), Qt::Key_Return);

    EXPECT_EQ(form->pages().renameMode(), RenameMode::None);
    EXPECT_FALSE(form->pages().renameEditor()->isVisible());
    EXPECT_EQ(form->pages().tabs()->caption(1), c.expectedCaption);
    EXPECT_EQ(title->text(), c.expectedTitle);
    EXPECT_EQ(form->session().isModified(), c.changed);
    EXPECT_EQ(form->pages().container()->pageIndex(), form->pages().tabToPage(1));
}

INSTANTIATE_TEST_SUITE_P(
    Names, RenamePage,
    ::testing::Values(
        // an unnamed page with an empty title line takes the name in both places
        RenameCase{kDash, QString(), QStringLiteral("Ideas"), QStringLiteral("Ideas"), QStringLiteral("Ideas"), true},
        // an empty name gives "-" and leaves the title line alone
        RenameCase{QStringLiteral("Old"), QStringLiteral("Kept"), QString(), kDash, QStringLiteral("Kept"), true},
        RenameCase{QStringLiteral("Old"), QStringLiteral("Kept"), QStringLiteral("New"), QStringLiteral("New"),
                   QStringLiteral("Kept"), true},
        // the same text is no change, and neither is emptying an unnamed page's name
        RenameCase{QStringLiteral("Same"), QString(), QStringLiteral("Same"), QStringLiteral("Same"), QString(), false},
        RenameCase{kDash, QString(), QString(), kDash, QString(), false}));

TEST_F(PagesAndLayout, EscapeDropsTheNewName)
{
    makePages(2);
    form->pages().tabs()->setTabIndex(1);
    form->pages().renameCurrentPage();
    ASSERT_EQ(form->pages().renameMode(), RenameMode::PageName);
    form->session().setModified(false);
    form->pages().renameEditor()->setText(QStringLiteral("Other"));
    QTest::keyClick(form->pages().renameEditor(), Qt::Key_Escape);
    EXPECT_EQ(form->pages().renameMode(), RenameMode::None);
    EXPECT_EQ(form->pages().tabs()->caption(1), QStringLiteral("P2"));
    EXPECT_FALSE(form->session().isModified());
}

TEST_F(PagesAndLayout, SwitchingTabsEndsTheRenameOnTheTabBeingEdited)
{
    makePages(3);
    form->pages().tabs()->setTabIndex(1);
    form->pages().startPageRename();
    form->pages().renameEditor()->setText(QStringLiteral("Renamed"));
    form->pages().tabs()->setTabIndex(2);
    EXPECT_EQ(form->pages().renameMode(), RenameMode::None);
    EXPECT_EQ(captions(), (QStringList{P1, QStringLiteral("Renamed"), P3}));
    expectConsistent();
}

// ------------------------------------------------------------------ tab strip mouse rules

TEST_F(PagesAndLayout, RightClickOpensTheMenuOnlyOverATab)
{
    makePages(3);
    form->pages().tabs()->setTabIndex(0);
    const QRect last = form->pages().tabs()->itemRect(2);
    const QPoint beside(last.right() + 40, last.center().y());
    ASSERT_EQ(form->pages().tabs()->itemAtPos(beside), -1);

    rightClick(beside);
    EXPECT_EQ(form->pages().tabs()->tabIndex(), 0);
    EXPECT_FALSE(form->commands().menu(u"pmnPagesMenu")->isVisible());

    rightClick(tabCentre(2));
    EXPECT_EQ(form->pages().tabs()->tabIndex(), 2);
    EXPECT_TRUE(form->commands().menu(u"pmnPagesMenu")->isVisible());
    form->commands().menu(u"pmnPagesMenu")->close();
    expectConsistent();
}

TEST_F(PagesAndLayout, APressNearTheTopEdgeStartsTheHeightDragNotATabDrag)
{
    makePages(5);
    struct Row {
        int y;
        int zone;
    };
    for (const Row &r : {Row{0, 2}, Row{6, 2}, Row{7, 0}, Row{20, 0}}) {
        form->pages().tabStripPressed(Qt::LeftButton, false, QPoint(tabCentre(0).x(), r.y));
        EXPECT_EQ(form->pages().isDraggingTabStripEdge(), r.zone == 2) << r.y;
        EXPECT_EQ(form->pages().tabs()->tabRearrange(), r.zone == 0) << r.y;
        form->pages().pageAreaReleased(); // ends a drag without a new layout
        EXPECT_FALSE(form->pages().isDraggingTabStripEdge());
    }
    // A press on the edge over tab 1, let go over tab 3: the order stays.
    form->pages().tabs()->setTabIndex(0);
    const int height = form->settings().values().userZoomPagesHeight;
    QTest::mousePress(form->pages().tabs(), Qt::LeftButton, {}, QPoint(tabCentre(1).x(), 2));
    QTest::mouseMove(form->pages().tabs(), QPoint(tabCentre(3).x(), 2));
    QTest::mouseRelease(form->pages().tabs(), Qt::LeftButton, {}, QPoint(tabCentre(3).x(), 2));
    EXPECT_EQ(captions(), (QStringList{P1, P2, P3, P4, P5}));
    EXPECT_FALSE(form->pages().isDraggingTabStripEdge());
    EXPECT_EQ(form->settings().values().userZoomPagesHeight, height);
}

TEST_F(PagesAndLayout, TabStripHeightDragStopsAtItsLimits)
{
    const int windowHeight = form->frameGeometry().height();
    const QRect before = form->pages().tabs()->geometry();
    struct Row {
        int dy;
        int expectedTop;
    };
    const Row rows[] = {
        {-15, before.top() - 15},       // follows the mouse
        // no higher than 180 pixels above the window's bottom, and at most 150 pixels high
        {-2000, std::max(windowHeight - 180, before.bottom() + 1 - WindowScaling::MaxTabStripHeight)},
        {+2000, before.bottom() + 1 - 30}, // no lower than 30 pixels high
    };
    for (const Row &r : rows) {
        form->layoutWindow();
        const QRect strip = form->pages().tabs()->geometry();
        const QPoint press(strip.width() / 2, 3);
        QTest::mousePress(form->pages().tabs(), Qt::LeftButton, {}, press);
        ASSERT_TRUE(form->pages().isDraggingTabStripEdge());
        QTest::mouseMove(form->pages().tabs(), press + QPoint(0, r.dy));
        EXPECT_EQ(form->pages().tabs()->geometry().top(), r.expectedTop) << r.dy;
        EXPECT_EQ(form->pages().tabs()->geometry().bottom(), strip.bottom()) << "the bottom stays";
        EXPECT_EQ(form->pages().container()->height(), r.expectedTop - form->iconBarBackground->height());
        // The strip holds the mouse: the release ends the drag wherever it happens and keeps the height.
        const QPoint release = form->pages().tabs()->mapFromGlobal(form->mapToGlobal(QPoint(20, 200)));
        QTest::mouseRelease(form->pages().tabs(), Qt::LeftButton, {}, release);
        EXPECT_FALSE(form->pages().isDraggingTabStripEdge());
        EXPECT_EQ(form->settings().values().userZoomPagesHeight, strip.bottom() + 1 - r.expectedTop);
        EXPECT_EQ(form->pages().tabs()->geometry(), WindowScaling::getControlRect(u"AdvTabSet", form->pages().scaling()));
        EXPECT_EQ(form->pages().tabs()->geometry().top(), r.expectedTop);
        form->settings().update([&](TUser &u) { u.userZoomPagesHeight = quint8(before.height()); });
    }
}

// ------------------------------------------------------------------ page designs on the window

TEST_F(PagesAndLayout, DefaultPageElementsSitWhereTheDesignPutsThemForTheActualContainer)
{
    for (const QSize size : {QSize(1000, 700), QSize(1237, 811), QSize(640, 420)}) {
        form->resize(size);
        settle();
        form->windowResized();
        const int page = form->pages().currentPage();
        ASSERT_EQ(form->pages().getPageDesign(page), PageDesigns::FOUR_FIELDS_SQUARES);
        const QSize container = form->pages().container()->size();
        EXPECT_EQ(container, QSize(form->pages().scaling().containerWidth, form->pages().scaling().containerHeight));
        const PageDesigns::TPagePlacement plan = PageDesigns::planPageDesign(
            TPageGrid(container.width(), container.height()), PageDesigns::FOUR_FIELDS_SQUARES,
            form->pages().pageLayouts()[size_t(page - 1)]);
        EXPECT_EQ(form->pages().getTitleLine(page)->geometry(), plan.titleRect) << size.width();
        EXPECT_TRUE(form->pages().getTitleLine(page)->isVisible());
        ASSERT_EQ(plan.rowCount, 4);
        for (const PageDesigns::TFieldPlacement &row : plan.placements()) {
            RichEdit *t = field(page, row.field);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->geometry(), row.fieldRect) << size.width() << " field " << row.field;
            EXPECT_TRUE(t->isVisible());
            SingleLineEdit *d = form->pages().getDescriptionLine(page, row.field);
            EXPECT_EQ(d->geometry(), row.descriptionRect) << size.width() << " description " << row.field;
            EXPECT_TRUE(d->isVisible());
        }
        for (int m = 5; field(page, m); ++m)
            EXPECT_TRUE(field(page, m)->isHidden());
    }
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(PagesAndLayout, WhileTheBorderIsDraggedOnlyTheShownPageFollows)
{
    makePages(3);
    form->pages().tabs()->setTabIndex(1);
    const int shown = form->pages().tabToPage(1) + 1;
    const int other = form->pages().tabToPage(0) + 1;
    const QRect otherBefore = field(other, 1)->geometry();
    const int descBefore = form->pages().getDescriptionLine(other, 1)->font().pointSize();

    form->pages().setSizing(true);
    form->resize(1180, 760);
    QCoreApplication::processEvents();
    form->windowResized();
    ASSERT_TRUE(form->pages().isSizing());
    const TPageGrid grid(form->pages().container()->width(), form->pages().container()->height());
    auto firstField = [&](int page) {
        return PageDesigns::planPageDesign(grid, form->pages().getPageDesign(page), form->pages().pageLayouts()[size_t(page - 1)])
            .rows[0]
            .fieldRect;
    };
    EXPECT_EQ(field(shown, 1)->geometry(), firstField(shown));
    EXPECT_EQ(field(other, 1)->geometry(), otherBefore) << "hidden pages wait for the end of the drag";
    ASSERT_NE(otherBefore, firstField(other));
    // Into the next size class: the shown page takes the new font sizes, the others wait too.
    ASSERT_NE(form->pages().descriptionFontSize(), descBefore);
    EXPECT_EQ(form->pages().getTitleLine(shown)->font().pointSize(), form->pages().titleFontSize());
    EXPECT_EQ(form->pages().getDescriptionLine(other, 1)->font().pointSize(), descBefore);

    form->exitSizeMove();
    EXPECT_FALSE(form->pages().isSizing());
    EXPECT_EQ(field(other, 1)->geometry(), firstField(other));
    EXPECT_EQ(form->pages().getDescriptionLine(other, 1)->font().pointSize(), form->pages().descriptionFontSize());
    EXPECT_EQ(form->pages().getTitleLine(other)->font().pointSize(), form->pages().titleFontSize());
}

TEST_F(PagesAndLayout, NoLayoutInFreeformOrMaximizeMode)
{
    const QRect before = field(1, 1)->geometry();
    const std::function<void(bool)> modes[] = {
        [this](bool on) { on ? void(form->part<FreeformSession>().enter()) : form->part<FreeformSession>().leave(); },
        [this](bool on) { form->fullPageView().setActive(on); },
    };
    for (const auto &mode : modes) {
        mode(true);
        form->pages().setSizing(false);
        form->resize(900, 650);
        QCoreApplication::processEvents();
        form->windowResized();
        EXPECT_EQ(field(1, 1)->geometry(), before);
        mode(false);
        form->resize(1000, 700);
        QCoreApplication::processEvents();
    }
}

// ------------------------------------------------------------------ fonts

// Size and family text is drawn with: its own, else the field's default.
int effectiveSize(const RichEdit *t, const QTextCharFormat &f)
{
    return f.hasProperty(QTextFormat::FontPointSize) ? int(f.fontPointSize()) : t->document()->defaultFont().pointSize();
}

QString effectiveFamily(const RichEdit *t, const QTextCharFormat &f)
{
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? t->document()->defaultFont().family() : families.first();
}

TEST_F(PagesAndLayout, OnlyEmptyFieldsTakeTheNewFontSizeAndName)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    RichEdit *written = field(1, 1);
    RichEdit *blank = field(1, 2);
    RichEdit *spaces = field(1, 3);
    written->setFocus();
    QTest::keyClicks(written, QStringLiteral("hello"));
    spaces->setPlainText(QStringLiteral("   "));
    const int before = form->pages().textFontSize();
    const QFont writtenFont = written->font();

    form->settings().update([](TUser &u) { u.userFontSizeTextFields = 7; }); // a fixed size: 7 + 5 points
    form->layoutWindow();
    ASSERT_EQ(form->pages().textFontSize(), 12);
    form->settings().update([&](TUser &u) { u.userFontMain = QStringLiteral("Courier New"); });
    form->applyOnlyFontName();

    // The field with text keeps its font and the sizes in its text.
    EXPECT_EQ(written->font(), writtenFont);
    QTextCursor c(written->document());
    c.setPosition(2);
    EXPECT_EQ(effectiveSize(written, c.charFormat()), before);
    EXPECT_EQ(effectiveFamily(written, c.charFormat()), writtenFont.family());
    // Blank fields take size and name, also for what is typed next.
    for (RichEdit *t : {blank, spaces}) {
        EXPECT_EQ(t->font().pointSize(), 12);
        EXPECT_EQ(t->font().family(), QStringLiteral("Courier New"));
        t->setFocus();
        QTest::keyClick(t, Qt::Key_End);
        QTest::keyClicks(t, QStringLiteral("new"));
        QTextCursor typed(t->document());
        typed.movePosition(QTextCursor::End);
        EXPECT_EQ(effectiveSize(t, typed.charFormat()), 12);
        EXPECT_EQ(effectiveFamily(t, typed.charFormat()), QStringLiteral("Courier New"));
    }
    EXPECT_FALSE(form->pages().isApplyingFonts());
}

} // namespace
