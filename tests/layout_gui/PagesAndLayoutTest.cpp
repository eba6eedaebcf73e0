// Pages as tabs and the window layout on a real main window: inserting, deleting, moving,
// dragging and renaming pages, the tab strip's mouse rules and height drag, page designs on
// the container and the fonts of empty fields.
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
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

// This is the caption that the reset page and newly inserted pages show.
const QString kDash = QStringLiteral("-");

// This fixture is shared by the plain page tests and by the parameterized suites derived from it.
// Each starts with a shown 1000 x 700 window and a single empty page.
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
        form->part<PageStack>().resetPages(); // a fresh category: one empty page
        dialogs->shown.clear();
    }

    // Lets the window's own events run and ends the border drag that showing it started.
    void settle()
    {
        QCoreApplication::processEvents();
        if (form->part<PageStack>().isSizing())
            WindowTestPeer(*form).exitSizeMove();
    }

    // n pages whose captions name their container pages: "P1" for container page 1, ...
    void makePages(int n)
    {
        // Selecting the last tab before each insert appends the new page at the end, since an
        // insert lands to the right of the current tab.
        while (form->part<PageStack>().pageCount() < n) {
            form->part<PageStack>().tabs()->setTabIndex(form->part<PageStack>().pageCount() - 1);
            form->part<PageStack>().insertPage();
        }
        // Every caption names the container page behind its tab, including captions set earlier.
        // After a move or a delete, the captions therefore show where each page went.
        for (int t = 0; t < n; ++t)
            form->part<PageStack>().tabs()->setCaption(t, QStringLiteral("P%1").arg(form->part<PageStack>().tabToPage(t) + 1));
        dialogs->shown.clear();
    }

    QStringList captions() const
    {
        QStringList c;
        for (int t = 0; t < form->part<PageStack>().tabs()->itemCount(); ++t)
            c << form->part<PageStack>().tabs()->caption(t);
        return c;
    }

    // Tabs, captions and the shown page agree with the page map.
    void expectConsistent() const
    {
        EXPECT_EQ(form->part<PageStack>().tabs()->itemCount(), form->part<PageStack>().pageCount());
        const int tab = form->part<PageStack>().tabs()->tabIndex();
        ASSERT_GE(tab, 0);
        EXPECT_EQ(form->part<PageStack>().container()->pageIndex(), form->part<PageStack>().tabToPage(tab));
        QList<int> seen;
        // The map covers all kMaxPages slots, including the unused pages behind the last tab, and
        // must list each container page exactly once.
        for (int t = 0; t < kMaxPages; ++t)
            seen << form->part<PageStack>().tabToPage(t);
        std::sort(seen.begin(), seen.end());
        for (int t = 0; t < kMaxPages; ++t)
            EXPECT_EQ(seen[t], t) << "the page map is a permutation";
    }

    // A right click as the platform delivers it: press, context menu request, release.
    void rightClick(const QPoint &pos)
    {
        QTest::mousePress(form->part<PageStack>().tabs(), Qt::RightButton, {}, pos);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, form->part<PageStack>().tabs()->mapToGlobal(pos));
        QCoreApplication::sendEvent(form->part<PageStack>().tabs(), &menu);
        QTest::mouseRelease(form->part<PageStack>().tabs(), Qt::RightButton, {}, pos);
        // Processing events afterwards lets a menu opened by the request become visible before the
        // test checks it.
        QCoreApplication::processEvents();
    }

    // This returns the centre of tab t in the strip's own coordinates, which is what the mouse
    // functions expect.
    QPoint tabCentre(int t) const { return form->part<PageStack>().tabs()->itemRect(t).center(); }

    // The loops over fields below stop at the first field number for which this returns null.
    RichEdit *field(int page, int m) const { return form->part<PageStack>().findPageTextField(page, m); }

    ScriptedDialogs *dialogs = nullptr;
    std::unique_ptr<MainWindow> form;
};

// ------------------------------------------------------------------ buttons and menu

TEST_F(PagesAndLayout, OnePageAndFiftyPagesLimitTheButtonsAndTheMenu)
{
    // A reset category has one page captioned "-", and with only that page, deleting must be off.
    ASSERT_EQ(form->part<PageStack>().pageCount(), 1);
    EXPECT_EQ(captions(), QStringList{kDash});
    WindowTestPeer(*form).updatePagesMenu();
    EXPECT_TRUE(testsupport::control<QToolButton>(*form, "newTabButton")->isEnabled());
    EXPECT_FALSE(testsupport::control<QToolButton>(*form, "deleteTabButton")->isEnabled());
    EXPECT_FALSE(form->part<Commands>().action(u"mnuDeletePage")->isEnabled());
    EXPECT_TRUE(form->part<Commands>().action(u"mnuInsertPage")->isEnabled());
    form->part<PageStack>().deletePageFromButton(); // does nothing with one page
    EXPECT_EQ(form->part<PageStack>().pageCount(), 1);
    // The buttons' hints name the keys that do the same (Ctrl+T inserts, Ctrl+W deletes).
    const QString insertHint = QStringLiteral("Insert a new page [CTRL + T]");
    const QString limit = QStringLiteral("A category holds at most 50 pages");
    EXPECT_EQ(testsupport::control<QToolButton>(*form, "newTabButton")->toolTip(), insertHint);
    EXPECT_EQ(testsupport::control<QToolButton>(*form, "deleteTabButton")->toolTip(), QStringLiteral("Delete the actual page [CTRL + W]"));
    EXPECT_FALSE(form->part<Commands>().action(u"mnuInsertPage")->toolTip().contains(limit));

    // With 49 pages the insert hint is still the plain one. At 50, insertion is off on the button
    // and in the menu, paste included.
    makePages(kMaxPages - 1);
    EXPECT_EQ(testsupport::control<QToolButton>(*form, "newTabButton")->toolTip(), insertHint);
    makePages(kMaxPages);
    WindowTestPeer(*form).updatePagesMenu();
    EXPECT_FALSE(testsupport::control<QToolButton>(*form, "newTabButton")->isEnabled());
    EXPECT_TRUE(testsupport::control<QToolButton>(*form, "deleteTabButton")->isEnabled());
    EXPECT_FALSE(form->part<Commands>().action(u"mnuInsertPage")->isEnabled());
    EXPECT_FALSE(form->part<Commands>().action(u"mnuPastePage")->isEnabled());
    EXPECT_TRUE(form->part<Commands>().action(u"mnuDeletePage")->isEnabled());
    // Each insert path, the button, the new-page command and the plain insert, leaves the count at
    // 50 and shows no message.
    form->part<PageStack>().addPageFromButton();
    form->part<PageStack>().insertNewPage();
    form->part<PageStack>().insertPage();
    EXPECT_EQ(form->part<PageStack>().pageCount(), kMaxPages);
    EXPECT_EQ(form->part<PageStack>().tabs()->itemCount(), kMaxPages);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    expectConsistent();

    // At the limit the greyed button and menu items say why, and the button still shows its hint.
    EXPECT_EQ(testsupport::control<QToolButton>(*form, "newTabButton")->toolTip(), insertHint + u'\n' + limit);
    EXPECT_EQ(form->part<Commands>().action(u"mnuInsertPage")->toolTip(), limit);
    EXPECT_EQ(form->part<Commands>().action(u"mnuPastePage")->toolTip(), limit);
    // A tooltip event sent straight to the disabled button must show the hint together with the
    // limit.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), testsupport::control<QToolButton>(*form, "newTabButton")->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(testsupport::control<QToolButton>(*form, "newTabButton"), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), insertHint + u'\n' + limit);
    QToolTip::hideText();
    // Ctrl+T tells it instead of doing nothing.
    RichEdit *t = field(form->part<PageStack>().currentPage(), 1);
    ASSERT_NE(t, nullptr);
    t->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    // Character 20 is what Ctrl+T types. It is sent as a press and a release to the focused field,
    // so the shortcut is handled as if it came from the keyboard.
    QTest::sendKeyEvent(QTest::Press, t, Qt::Key_T, QString(QChar(20)), Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Release, t, Qt::Key_T, QString(QChar(20)), Qt::ControlModifier);
    EXPECT_EQ(form->part<PageStack>().pageCount(), kMaxPages);
    ASSERT_EQ(dialogs->texts().size(), 1);
    // Unlike the button, the shortcut explains the refusal in a message.
    EXPECT_EQ(dialogs->texts().first(),
              QStringLiteral("It is not possible to insert a new page because\r\nthe maximum of 50 pages has been reached."));

    // One page fewer: the hints are the plain ones again.
    dialogs->yesNoAnswers = {true};
    // Yes is scripted in case the deletion asks, since the current page is named; with 49 pages
    // left, the hints lose the limit text.
    form->part<PageStack>().deletePage();
    ASSERT_EQ(form->part<PageStack>().pageCount(), kMaxPages - 1);
    WindowTestPeer(*form).updatePagesMenu();
    EXPECT_EQ(testsupport::control<QToolButton>(*form, "newTabButton")->toolTip(), insertHint);
    EXPECT_FALSE(form->part<Commands>().action(u"mnuInsertPage")->toolTip().contains(limit));
}

TEST_F(PagesAndLayout, MenuItemsFollowTheModes)
{
    // Full-page mode allows renaming but neither deleting nor inserting, while freeform editing
    // blocks renaming and deleting. Each mode is left at the end so that no later state inherits
    // it.
    makePages(3);
    form->part<FullPageView>().setActive(true);
    WindowTestPeer(*form).updatePagesMenu();
    EXPECT_TRUE(form->part<Commands>().action(u"mnuRenamePage")->isEnabled());
    EXPECT_FALSE(form->part<Commands>().action(u"mnuDeletePage")->isEnabled());
    EXPECT_FALSE(form->part<Commands>().action(u"mnuInsertPage")->isEnabled());
    form->part<FullPageView>().setActive(false);
    form->part<FreeformSession>().enter();
    WindowTestPeer(*form).updatePagesMenu();
    EXPECT_FALSE(form->part<Commands>().action(u"mnuRenamePage")->isEnabled());
    EXPECT_FALSE(form->part<Commands>().action(u"mnuDeletePage")->isEnabled());
    form->part<FreeformSession>().leave();
}

// ------------------------------------------------------------------ insert

struct InsertCase {
    int pages;
    int current;
    QStringList expected; // captions after the insert; "-" is the new page
    // The new page is selected on the tab with this index.
    int newTab;
};

class InsertPage : public PagesAndLayout, public ::testing::WithParamInterface<InsertCase>
{
};

TEST_P(InsertPage, LandsRightOfTheCurrentPageEmptyWithOneField)
{
    const InsertCase &c = GetParam();
    makePages(c.pages);
    form->part<PageStack>().tabs()->setTabIndex(c.current);
    // addPageFromButton inserts to the right of the selected tab and selects the new page.
    form->part<PageStack>().addPageFromButton();
    EXPECT_EQ(captions(), c.expected);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), c.newTab);
    expectConsistent();
    // PageStack numbers container pages from 1 in its calls, while tabToPage counts from 0, hence
    // the + 1.
    const int page = form->part<PageStack>().tabToPage(c.newTab) + 1;
    EXPECT_EQ(form->part<PageStack>().getPageDesign(page), PageDesigns::ONE_FIELD);
    // A new page shows only field 1 of the ONE_FIELD design, and every further field widget is
    // hidden.
    EXPECT_FALSE(field(page, 1)->isHidden());
    for (int m = 2; field(page, m); ++m)
        EXPECT_TRUE(field(page, m)->isHidden()) << m;
}

// Inserting after the last tab appends the page; inserting after tab 0 of 3 shifts P2 and P3 one
// place to the right.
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
    form->part<PageStack>().tabs()->setTabIndex(c.current);
    // This is the container page behind the tab to delete. It gets a title and text, so the
    // deletion has content to ask about.
    const int parked = form->part<PageStack>().tabToPage(c.current);
    form->part<PageStack>().getTitleLine(parked + 1)->setText(QStringLiteral("Title"));
    field(parked + 1, 1)->setPlainText(QStringLiteral("notes"));
    const QString name = form->part<PageStack>().tabs()->caption(c.current);
    dialogs->yesNoAnswers = {true};

    form->part<PageStack>().deletePageFromButton();

    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Do you really want to delete the page '%1'?").arg(name)});
    EXPECT_EQ(captions(), c.expected);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), c.selected);
    expectConsistent();
    // With 2 tabs left, map slot 2 lies just past the last tab and must hold the deleted page.
    EXPECT_EQ(form->part<PageStack>().tabToPage(form->part<PageStack>().pageCount()), parked) << "parked behind the last tab";

    // The next insert shows the parked page again: empty, one field, unnamed.
    form->part<PageStack>().tabs()->setTabIndex(form->part<PageStack>().pageCount() - 1);
    // Inserting after the last tab reuses the parked page, which must come back cleared: caption
    // "-", ONE_FIELD, an empty title and an empty field.
    form->part<PageStack>().insertPage();
    const int tab = form->part<PageStack>().tabs()->tabIndex();
    EXPECT_EQ(form->part<PageStack>().tabToPage(tab), parked);
    EXPECT_EQ(form->part<PageStack>().tabs()->caption(tab), kDash);
    EXPECT_EQ(form->part<PageStack>().getPageDesign(parked + 1), PageDesigns::ONE_FIELD);
    EXPECT_TRUE(form->part<PageStack>().getTitleLine(parked + 1)->text().isEmpty());
    EXPECT_TRUE(field(parked + 1, 1)->plainText().isEmpty());
    EXPECT_TRUE(form->part<PageStack>().isPageEmpty(parked + 1));
}

// The selection afterwards goes to the left neighbour, or to the new first tab when tab 0 is
// deleted: 0 stays 0, 1 becomes 0 and 2 becomes 1.
INSTANTIATE_TEST_SUITE_P(
    Positions, DeletePage,
    ::testing::Values(DeleteCase{0, {QStringLiteral("P2"), QStringLiteral("P3")}, 0},
                      DeleteCase{1, {QStringLiteral("P1"), QStringLiteral("P3")}, 0},
                      DeleteCase{2, {QStringLiteral("P1"), QStringLiteral("P2")}, 1}));

TEST_F(PagesAndLayout, DeleteAsksOnlyForPagesWithContentAndNoKeepsEverything)
{
    makePages(3);
    for (int t = 0; t < 3; ++t)
        form->part<PageStack>().tabs()->setCaption(t, kDash);

    // An empty, unnamed page goes without a question.
    form->part<PageStack>().tabs()->setTabIndex(1);
    // Tab 1 holds no text and is captioned "-", so it is deleted at once.
    form->part<PageStack>().deletePage();
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_EQ(form->part<PageStack>().pageCount(), 2);

    // Content in a field: the question names the tab; No changes nothing.
    form->part<PageStack>().tabs()->setCaption(1, QStringLiteral("Notes"));
    // This is the page behind tab 1 after the first deletion; it gets text so that it counts as
    // having content.
    const int page = form->part<PageStack>().tabToPage(1) + 1;
    field(page, 1)->setPlainText(QStringLiteral("keep me"));
    form->part<PageStack>().tabs()->setTabIndex(1);
    // Answering No leaves the count, the captions, the text and the selection unchanged.
    dialogs->yesNoAnswers = {false};
    form->part<PageStack>().deletePage();
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Do you really want to delete the page 'Notes'?")});
    EXPECT_EQ(form->part<PageStack>().pageCount(), 2);
    EXPECT_EQ(captions(), (QStringList{kDash, QStringLiteral("Notes")}));
    EXPECT_EQ(field(page, 1)->plainText(), QStringLiteral("keep me"));
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 1);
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
    // Each way of moving starts with `from` selected.
    form->part<PageStack>().tabs()->setTabIndex(c.from);
    const QString how = QLatin1String(c.how);
    // `how` picks the path: a left or right move through movePageLeft or movePageRight, a drop as
    // the strip reports it, or a real mouse drag.
    if (how == QLatin1String("left"))
        form->part<PageStack>().movePageLeft();
    else if (how == QLatin1String("right"))
        form->part<PageStack>().movePageRight();
    else if (how == QLatin1String("drop")) {
        // What the strip does on a drop: select the target, then report the move.
        form->part<PageStack>().tabs()->setTabIndex(c.to);
        form->part<PageStack>().tabs()->tabMoved(c.from, c.to);
    } else { // a drag with the mouse on the strip
        // Tab 0 is selected first so that the press, rather than an earlier selection, decides
        // which tab is dragged. The 20-pixel move starts the drag before the mouse moves to the
        // target.
        form->part<PageStack>().tabs()->setTabIndex(0);
        QTest::mousePress(form->part<PageStack>().tabs(), Qt::LeftButton, {}, tabCentre(c.from));
        QTest::mouseMove(form->part<PageStack>().tabs(), tabCentre(c.from) + QPoint(20, 0));
        QTest::mouseMove(form->part<PageStack>().tabs(), tabCentre(c.to));
        QTest::mouseRelease(form->part<PageStack>().tabs(), Qt::LeftButton, {}, tabCentre(c.to));
    }
    EXPECT_EQ(captions(), c.expected);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), c.selected);
    expectConsistent();
}

const QString P1 = QStringLiteral("P1"), P2 = QStringLiteral("P2"), P3 = QStringLiteral("P3"),
              P4 = QStringLiteral("P4"), P5 = QStringLiteral("P5");

// Moving the first tab left or the last tab right changes nothing and keeps that tab selected. A
// drop from 0 to 3 pulls the tabs in between one place left, and a drop from 4 to 1 pushes them
// one place right. The `to` value is ignored for key moves.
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
    // The window is made active so that the tab clicks and the typing reach the strip and the
    // editor.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->part<PageStack>().tabs()->setCaption(1, c.caption);
    SingleLineEdit *title = form->part<PageStack>().getTitleLine(form->part<PageStack>().tabToPage(1) + 1);
    title->setText(c.title);
    form->part<PageStack>().tabs()->setTabIndex(0);

    // A double click: the first click selects the tab, the second opens the editor on it.
    QTest::mouseClick(form->part<PageStack>().tabs(), Qt::LeftButton, {}, tabCentre(1));
    QTest::mouseDClick(form->part<PageStack>().tabs(), Qt::LeftButton, {}, tabCentre(1));
    ASSERT_EQ(form->part<PageStack>().renameMode(), RenameMode::PageName);
    // The editor covers the second tab.
    const QRect tab = form->part<PageStack>().tabs()->itemRect(1).translated(form->part<PageStack>().tabs()->pos());
    EXPECT_TRUE(tab.contains(form->part<PageStack>().renameEditor()->geometry().center()));
    EXPECT_TRUE(form->part<PageStack>().renameEditor()->isVisible());
    EXPECT_EQ(form->part<PageStack>().renameEditor()->text(), c.caption);
    // The modified flag is cleared once the editor is open, so the check below sees only what the
    // rename itself changed.
    form->part<CategorySession>().setModified(false);
    form->part<PageStack>().renameEditor()->selectAll();
    // An empty typed text is produced by deleting the selected caption with Backspace.
    if (c.typed.isEmpty())
        QTest::keyClick(form->part<PageStack>().renameEditor(), Qt::Key_Backspace);
    else
        QTest::keyClicks(form->part<PageStack>().renameEditor(), c.typed);
    QTest::keyClick(form->part<PageStack>().renameEditor(), Qt::Key_Return);

    EXPECT_EQ(form->part<PageStack>().renameMode(), RenameMode::None);
    EXPECT_FALSE(form->part<PageStack>().renameEditor()->isVisible());
    EXPECT_EQ(form->part<PageStack>().tabs()->caption(1), c.expectedCaption);
    EXPECT_EQ(title->text(), c.expectedTitle);
    EXPECT_EQ(form->part<CategorySession>().isModified(), c.changed);
    // The container still shows the page behind the renamed tab.
    EXPECT_EQ(form->part<PageStack>().container()->pageIndex(), form->part<PageStack>().tabToPage(1));
}

// The title line follows the new name only when it was empty and the page was unnamed; otherwise
// the title is kept.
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
    form->part<PageStack>().tabs()->setTabIndex(1);
    // renameCurrentPage opens the editor on the selected tab without using the mouse.
    form->part<PageStack>().renameCurrentPage();
    ASSERT_EQ(form->part<PageStack>().renameMode(), RenameMode::PageName);
    form->part<CategorySession>().setModified(false);
    form->part<PageStack>().renameEditor()->setText(QStringLiteral("Other"));
    // Escape closes the editor, keeps the old caption and leaves the category unmodified.
    QTest::keyClick(form->part<PageStack>().renameEditor(), Qt::Key_Escape);
    EXPECT_EQ(form->part<PageStack>().renameMode(), RenameMode::None);
    EXPECT_EQ(form->part<PageStack>().tabs()->caption(1), QStringLiteral("P2"));
    EXPECT_FALSE(form->part<CategorySession>().isModified());
}

TEST_F(PagesAndLayout, SwitchingTabsEndsTheRenameOnTheTabBeingEdited)
{
    makePages(3);
    form->part<PageStack>().tabs()->setTabIndex(1);
    // startPageRename opens the editor on tab 1. Selecting tab 2 then commits the typed text to
    // tab 1, not to the newly selected tab.
    form->part<PageStack>().startPageRename();
    form->part<PageStack>().renameEditor()->setText(QStringLiteral("Renamed"));
    form->part<PageStack>().tabs()->setTabIndex(2);
    EXPECT_EQ(form->part<PageStack>().renameMode(), RenameMode::None);
    EXPECT_EQ(captions(), (QStringList{P1, QStringLiteral("Renamed"), P3}));
    expectConsistent();
}

// ------------------------------------------------------------------ tab strip mouse rules

TEST_F(PagesAndLayout, RightClickOpensTheMenuOnlyOverATab)
{
    makePages(3);
    form->part<PageStack>().tabs()->setTabIndex(0);
    const QRect last = form->part<PageStack>().tabs()->itemRect(2);
    // This point lies 40 pixels to the right of the last tab: on the strip but over no tab, as the
    // ASSERT confirms.
    const QPoint beside(last.right() + 40, last.center().y());
    ASSERT_EQ(form->part<PageStack>().tabs()->itemAtPos(beside), -1);

    // Over no tab, the right click neither selects a tab nor opens the pages menu.
    rightClick(beside);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 0);
    EXPECT_FALSE(form->part<Commands>().menu(u"pmnPagesMenu")->isVisible());

    // Over tab 2, the right click selects that tab and opens pmnPagesMenu; the menu is closed
    // afterwards so it does not stay open.
    rightClick(tabCentre(2));
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 2);
    EXPECT_TRUE(form->part<Commands>().menu(u"pmnPagesMenu")->isVisible());
    form->part<Commands>().menu(u"pmnPagesMenu")->close();
    expectConsistent();
}

TEST_F(PagesAndLayout, APressNearTheTopEdgeStartsTheHeightDragNotATabDrag)
{
    makePages(5);
    // Zone 2 marks the edge band, where a press starts a height drag, and zone 0 the tab area,
    // where it starts a rearrange. Rows at y 0 and 6 fall in the band, rows at 7 and 20 do not.
    struct Row {
        int y;
        int zone;
    };
    for (const Row &r : {Row{0, 2}, Row{6, 2}, Row{7, 0}, Row{20, 0}}) {
        form->part<PageStack>().tabStripPressed(Qt::LeftButton, false, QPoint(tabCentre(0).x(), r.y));
        EXPECT_EQ(form->part<PageStack>().isDraggingTabStripEdge(), r.zone == 2) << r.y;
        EXPECT_EQ(form->part<PageStack>().tabs()->tabRearrange(), r.zone == 0) << r.y;
        form->part<PageStack>().pageAreaReleased(); // ends a drag without a new layout
        EXPECT_FALSE(form->part<PageStack>().isDraggingTabStripEdge());
    }
    // A press on the edge over tab 1, let go over tab 3: the order stays.
    form->part<PageStack>().tabs()->setTabIndex(0);
    const int height = form->part<UserSettings>().values().userZoomPagesHeight;
    // This real press at y 2 over tab 1 moves to tab 3 at the same height. Horizontal motion in
    // the edge band must neither rearrange the tabs nor change the stored height.
    QTest::mousePress(form->part<PageStack>().tabs(), Qt::LeftButton, {}, QPoint(tabCentre(1).x(), 2));
    QTest::mouseMove(form->part<PageStack>().tabs(), QPoint(tabCentre(3).x(), 2));
    QTest::mouseRelease(form->part<PageStack>().tabs(), Qt::LeftButton, {}, QPoint(tabCentre(3).x(), 2));
    EXPECT_EQ(captions(), (QStringList{P1, P2, P3, P4, P5}));
    EXPECT_FALSE(form->part<PageStack>().isDraggingTabStripEdge());
    EXPECT_EQ(form->part<UserSettings>().values().userZoomPagesHeight, height);
}

TEST_F(PagesAndLayout, TabStripHeightDragStopsAtItsLimits)
{
    // The limits are computed from the frame's height, which includes the border.
    const int windowHeight = form->frameGeometry().height();
    const QRect before = form->part<PageStack>().tabs()->geometry();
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
        // Each row starts from a fresh layout, using the height restored at the end of the
        // previous row.
        WindowTestPeer(*form).layoutWindow();
        const QRect strip = form->part<PageStack>().tabs()->geometry();
        // The press lands at y 3, inside the edge band checked above, in the middle of the strip.
        const QPoint press(strip.width() / 2, 3);
        QTest::mousePress(form->part<PageStack>().tabs(), Qt::LeftButton, {}, press);
        ASSERT_TRUE(form->part<PageStack>().isDraggingTabStripEdge());
        QTest::mouseMove(form->part<PageStack>().tabs(), press + QPoint(0, r.dy));
        EXPECT_EQ(form->part<PageStack>().tabs()->geometry().top(), r.expectedTop) << r.dy;
        EXPECT_EQ(form->part<PageStack>().tabs()->geometry().bottom(), strip.bottom()) << "the bottom stays";
        // The container ends where the strip begins, so its height is the new top minus the icon
        // bar's height.
        EXPECT_EQ(form->part<PageStack>().container()->height(), r.expectedTop - testsupport::control<QWidget>(*form, "iconBarBackground")->height());
        // The strip holds the mouse: the release ends the drag wherever it happens and keeps the height.
        const QPoint release = form->part<PageStack>().tabs()->mapFromGlobal(form->mapToGlobal(QPoint(20, 200)));
        QTest::mouseRelease(form->part<PageStack>().tabs(), Qt::LeftButton, {}, release);
        EXPECT_FALSE(form->part<PageStack>().isDraggingTabStripEdge());
        // The stored height is the strip's new height, bottom + 1 - top, and the rectangle from
        // getControlRect reproduces the dragged strip.
        EXPECT_EQ(form->part<UserSettings>().values().userZoomPagesHeight, strip.bottom() + 1 - r.expectedTop);
        EXPECT_EQ(form->part<PageStack>().tabs()->geometry(), WindowScaling::getControlRect(u"AdvTabSet", form->part<PageStack>().scaling()));
        EXPECT_EQ(form->part<PageStack>().tabs()->geometry().top(), r.expectedTop);
        // The starting height is restored so that the next row's layoutWindow begins from the same
        // strip.
        form->part<UserSettings>().update([&](TUser &u) { u.userZoomPagesHeight = quint8(before.height()); });
    }
}

// ------------------------------------------------------------------ page designs on the window

TEST_F(PagesAndLayout, DefaultPageElementsSitWhereTheDesignPutsThemForTheActualContainer)
{
    // For each of three window sizes, windowResized lays the window out. The container must then
    // match the scaling, and every element must match planPageDesign's plan for that container.
    for (const QSize size : {QSize(1000, 700), QSize(1237, 811), QSize(640, 420)}) {
        form->resize(size);
        settle();
        WindowTestPeer(*form).windowResized();
        const int page = form->part<PageStack>().currentPage();
        // A reset page carries FOUR_FIELDS_SQUARES in this setup.
        ASSERT_EQ(form->part<PageStack>().getPageDesign(page), PageDesigns::FOUR_FIELDS_SQUARES);
        const QSize container = form->part<PageStack>().container()->size();
        EXPECT_EQ(container, QSize(form->part<PageStack>().scaling().containerWidth, form->part<PageStack>().scaling().containerHeight));
        const PageDesigns::TPagePlacement plan = PageDesigns::planPageDesign(
            TPageGrid(container.width(), container.height()), PageDesigns::FOUR_FIELDS_SQUARES,
            form->part<PageStack>().pageLayouts()[size_t(page - 1)]);
        EXPECT_EQ(form->part<PageStack>().getTitleLine(page)->geometry(), plan.titleRect) << size.width();
        EXPECT_TRUE(form->part<PageStack>().getTitleLine(page)->isVisible());
        // There is one row for each of the four square fields.
        ASSERT_EQ(plan.rowCount, 4);
        for (const PageDesigns::TFieldPlacement &row : plan.placements()) {
            RichEdit *t = field(page, row.field);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->geometry(), row.fieldRect) << size.width() << " field " << row.field;
            EXPECT_TRUE(t->isVisible());
            SingleLineEdit *d = form->part<PageStack>().getDescriptionLine(page, row.field);
            EXPECT_EQ(d->geometry(), row.descriptionRect) << size.width() << " description " << row.field;
            EXPECT_TRUE(d->isVisible());
        }
        // Fields beyond the fourth must stay hidden.
        for (int m = 5; field(page, m); ++m)
            EXPECT_TRUE(field(page, m)->isHidden());
    }
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(PagesAndLayout, WhileTheBorderIsDraggedOnlyTheShownPageFollows)
{
    makePages(3);
    form->part<PageStack>().tabs()->setTabIndex(1);
    const int shown = form->part<PageStack>().tabToPage(1) + 1;
    const int other = form->part<PageStack>().tabToPage(0) + 1;
    const QRect otherBefore = field(other, 1)->geometry();
    const int descBefore = form->part<PageStack>().getDescriptionLine(other, 1)->font().pointSize();

    // setSizing(true) puts the stack in its border-drag state without a real drag taking place.
    form->part<PageStack>().setSizing(true);
    form->resize(1180, 760);
    QCoreApplication::processEvents();
    WindowTestPeer(*form).windowResized();
    ASSERT_TRUE(form->part<PageStack>().isSizing());
    const TPageGrid grid(form->part<PageStack>().container()->width(), form->part<PageStack>().container()->height());
    auto firstField = [&](int page) {
        return PageDesigns::planPageDesign(grid, form->part<PageStack>().getPageDesign(page), form->part<PageStack>().pageLayouts()[size_t(page - 1)])
            .rows[0]
            .fieldRect;
    };
    EXPECT_EQ(field(shown, 1)->geometry(), firstField(shown));
    EXPECT_EQ(field(other, 1)->geometry(), otherBefore) << "hidden pages wait for the end of the drag";
    // This guards that the new size really moves the other page's field; otherwise the check above
    // would prove nothing.
    ASSERT_NE(otherBefore, firstField(other));
    // Into the next size class: the shown page takes the new font sizes, the others wait too.
    ASSERT_NE(form->part<PageStack>().descriptionFontSize(), descBefore);
    EXPECT_EQ(form->part<PageStack>().getTitleLine(shown)->font().pointSize(), form->part<PageStack>().titleFontSize());
    EXPECT_EQ(form->part<PageStack>().getDescriptionLine(other, 1)->font().pointSize(), descBefore);

    // exitSizeMove ends the sizing and brings the hidden page's places and fonts up to date.
    WindowTestPeer(*form).exitSizeMove();
    EXPECT_FALSE(form->part<PageStack>().isSizing());
    EXPECT_EQ(field(other, 1)->geometry(), firstField(other));
    EXPECT_EQ(form->part<PageStack>().getDescriptionLine(other, 1)->font().pointSize(), form->part<PageStack>().descriptionFontSize());
    EXPECT_EQ(form->part<PageStack>().getTitleLine(other)->font().pointSize(), form->part<PageStack>().titleFontSize());
}

TEST_F(PagesAndLayout, NoLayoutInFreeformOrMaximizeMode)
{
    const QRect before = field(1, 1)->geometry();
    // `on ? void(...) : leave()` needs both branches to have the same type, so enter's result is
    // cast to void.
    const std::function<void(bool)> modes[] = {
        [this](bool on) { on ? void(form->part<FreeformSession>().enter()) : form->part<FreeformSession>().leave(); },
        [this](bool on) { form->part<FullPageView>().setActive(on); },
    };
    for (const auto &mode : modes) {
        mode(true);
        // Sizing is cleared so that the mode, not the sizing state, is what keeps field 1 in
        // place.
        form->part<PageStack>().setSizing(false);
        form->resize(900, 650);
        QCoreApplication::processEvents();
        WindowTestPeer(*form).windowResized();
        EXPECT_EQ(field(1, 1)->geometry(), before);
        mode(false);
        // The window returns to the fixture's size after leaving the mode, so the next mode starts
        // from the same place.
        form->resize(1000, 700);
        QCoreApplication::processEvents();
    }
}

// ------------------------------------------------------------------ fonts

// Size and family text is drawn with: its own, else the field's default.
int effectiveSize(const RichEdit *t, const QTextCharFormat &f)
{
    // A character format without its own point size uses the document's default font, and int()
    // drops any fraction of a set size.
    return f.hasProperty(QTextFormat::FontPointSize) ? int(f.fontPointSize()) : t->document()->defaultFont().pointSize();
}

QString effectiveFamily(const RichEdit *t, const QTextCharFormat &f)
{
    // An empty family list means the text uses the document's default family.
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
    // Field 1 gets text by typing, field 3 gets only spaces and field 2 stays empty; the field of
    // spaces counts as blank below.
    QTest::keyClicks(written, QStringLiteral("hello"));
    spaces->setPlainText(QStringLiteral("   "));
    const int before = form->part<PageStack>().textFontSize();
    const QFont writtenFont = written->font();

    form->part<UserSettings>().update([](TUser &u) { u.userFontSizeTextFields = 7; }); // a fixed size: 7 + 5 points
    WindowTestPeer(*form).layoutWindow();
    ASSERT_EQ(form->part<PageStack>().textFontSize(), 12);
    form->part<UserSettings>().update([&](TUser &u) { u.userFontMain = QStringLiteral("Courier New"); });
    WindowTestPeer(*form).applyOnlyFontName();

    // The field with text keeps its font and the sizes in its text.
    EXPECT_EQ(written->font(), writtenFont);
    QTextCursor c(written->document());
    // Position 2 lies inside "hello", and the format there must keep the old size and family.
    c.setPosition(2);
    EXPECT_EQ(effectiveSize(written, c.charFormat()), before);
    EXPECT_EQ(effectiveFamily(written, c.charFormat()), writtenFont.family());
    // Blank fields take size and name, also for what is typed next.
    for (RichEdit *t : {blank, spaces}) {
        EXPECT_EQ(t->font().pointSize(), 12);
        EXPECT_EQ(t->font().family(), QStringLiteral("Courier New"));
        t->setFocus();
        // Text typed at the end of a blank field must also take the new size and family, not just
        // the widget font.
        QTest::keyClick(t, Qt::Key_End);
        QTest::keyClicks(t, QStringLiteral("new"));
        QTextCursor typed(t->document());
        typed.movePosition(QTextCursor::End);
        EXPECT_EQ(effectiveSize(t, typed.charFormat()), 12);
        EXPECT_EQ(effectiveFamily(t, typed.charFormat()), QStringLiteral("Courier New"));
    }
    // Once the font change is done, the stack must no longer be in its font-applying state.
    EXPECT_FALSE(form->part<PageStack>().isApplyingFonts());
}

} // namespace
