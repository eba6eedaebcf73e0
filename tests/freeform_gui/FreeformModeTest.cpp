// Freeform editing on a real main window (offscreen): entering frames every field, drags move
// fields within their neighbours' limits, OK stores a FREEFORM record that survives the
// category file, Cancel restores the page, and insert, split, delete and the description
// toggle follow their rules.
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageModes.h"
#include "layout/PageStack.h"
#include "layout/FullPageView.h"
#include "storage/CategorySession.h"
#include "freeform/FreeformHandle.h"
#include "freeform/FreeformSession.h"
#include "layout/Coordinates.h"
#include "layout/PageDesigns.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "recovery/CrashJournal.h"
#include "recovery/JournalFormat.h"
#include "storage/CategoryFiles.h"
#include "storage/CategoryFormat.h"
#include "tests/support/CategoryWindowHelpers.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QKeyEvent>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace Freeform;

namespace {

class FreeformMode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs = ScriptedDialogs::install();
        form = std::make_unique<MainWindow>();
        form->resize(1000, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        if (form->part<PageStack>().isSizing())
            WindowTestPeer(*form).exitSizeMove();
        form->part<PageStack>().resetPages(); // one page of four fields in two rows
        dialogs->shown.clear();
    }

    RichEdit *field(int n) const { return form->part<PageStack>().findPageTextField(1, n); }
    SingleLineEdit *description(int n) const
    {
        return qobject_cast<SingleLineEdit *>(form->part<PageStack>().findElement(ElementNames::descriptionLine(1, n)));
    }
    FreeformSession &session() const { return form->part<FreeformSession>(); }
    const TPageGrid &grid() const { return form->part<PageStack>().scaling().grid; }

    // A press at `at` inside handle n, the moves (steps of the mouse) and the release.
    void drag(int n, QPoint at, std::initializer_list<QPoint> steps)
    {
        FreeformHandle *h = session().handle(n);
        QPoint global = h->mapToGlobal(at);
        session().mouseDown(h, Qt::LeftButton, at, global);
        for (const QPoint &d : steps) {
            global += d;
            session().mouseMove(h, h->mapFromGlobal(global), global);
        }
        session().mouseUp(h, Qt::LeftButton, h->mapFromGlobal(global), global);
    }

    std::vector<QRect> geometries() const
    {
        std::vector<QRect> r;
        for (int n = 1; n <= 4; ++n)
            r.push_back(field(n)->geometry());
        return r;
    }

    ScriptedDialogs *dialogs = nullptr;
    std::unique_ptr<MainWindow> form;
};

TEST_F(FreeformMode, EnteringFramesEveryFieldAndLocksThePage)
{
    form->part<Commands>().action(u"mnuFreeformDesign")->trigger();
    ASSERT_TRUE(session().isActive());
    EXPECT_EQ(session().countVisibleHandles(), 4);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(session().handle(n)->geometry(), handleRect({field(n)->geometry(), !description(n)->isHidden()}, grid()));
        EXPECT_FALSE(field(n)->isEnabled());
    }
    EXPECT_TRUE(session().handle(5)->isHidden());
    EXPECT_TRUE(session().panel()->isVisible());
    EXPECT_EQ(session().okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(session().cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(session().insertButton()->isEnabled());
    EXPECT_FALSE(session().splitButton()->isEnabled());
    EXPECT_FALSE(session().deleteButton()->isEnabled());
    EXPECT_FALSE(form->part<PageStack>().tabs()->isEnabled());
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(session().minimumSize(), minimumHandleSize(grid()));
}

TEST_F(FreeformMode, PressSelectsAndEnablesTheFieldCommands)
{
    session().enter();
    FreeformHandle *h = session().handle(2);
    session().mouseDown(h, Qt::RightButton, QPoint(3, 3), h->mapToGlobal(QPoint(3, 3)));
    EXPECT_EQ(session().selectedHandle(), nullptr); // the right button does nothing
    session().mouseDown(h, Qt::LeftButton, QPoint(3, 3), h->mapToGlobal(QPoint(3, 3)));
    EXPECT_EQ(session().dragZone(), ZoneTopLeft);
    EXPECT_EQ(h->penColor(), QColor(255, 0, 0));
    EXPECT_TRUE(session().deleteButton()->isEnabled());
    EXPECT_TRUE(session().splitButton()->isEnabled());
    session().mouseUp(h, Qt::LeftButton, QPoint(3, 3), h->mapToGlobal(QPoint(3, 3)));
    EXPECT_EQ(h->penColor(), QColor(0, 0, 255));
    EXPECT_EQ(session().selectedHandle(), h);
}

TEST_F(FreeformMode, HandleThatIsNotMovedLeavesItsFieldInPlace)
{
    // The fixed design's fields are not all on the grid; pressing and releasing, or moves that
    // end where they began, change nothing.
    const std::vector<QRect> original = geometries();
    session().enter();
    for (int n = 1; n <= 4; ++n) {
        drag(n, QPoint(3, 3), {});
        drag(n, QPoint(3, 3), {{1, 1}, {-1, -1}});
        const QSize hs = session().handle(n)->size();
        drag(n, QPoint(hs.width() / 2, hs.height() / 2), {{0, 0}});
    }
    EXPECT_EQ(geometries(), original);
    session().commit();
    EXPECT_EQ(geometries(), original);
}

TEST_F(FreeformMode, DragThenOkStoresFreeformRectsThatReloadIdentically)
{
    session().enter();
    const QRect before = field(1)->geometry();
    // Field 1 (top left): shrink its right edge by 100 pixels, then move its body right by 30.
    const QSize hs = session().handle(1)->size();
    drag(1, QPoint(hs.width() - 2, hs.height() / 2), {{-60, 0}, {-40, 0}});
    drag(1, QPoint(hs.width() / 4, hs.height() / 2), {{10, 0}, {20, 0}});
    const QRect after = field(1)->geometry();
    EXPECT_LT(after.width(), before.width() - 80);
    EXPECT_GT(after.left(), before.left() + 20);
    // Snapped to the grid.
    EXPECT_EQ(after.left(), grid().snapX(after.left()));
    EXPECT_EQ(after.width(), grid().snapX(after.width()));
    const std::vector<QRect> arranged = geometries();

    session().commit();
    EXPECT_FALSE(session().isActive());
    const TPageLayout &layout = form->part<PageStack>().pageLayouts()[0];
    EXPECT_EQ(layout.Design, PageDesigns::FREEFORM);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(layout.field(n).FieldVisible);
        EXPECT_EQ(layout.field(n).rect(), Coordinates::pixelToRelativeRect(arranged[size_t(n - 1)], grid().containerWidth(),
                                                                             grid().containerHeight(), false));
        EXPECT_TRUE(field(n)->isEnabled());
    }
    EXPECT_EQ(geometries(), arranged);

    // Through the category file and back (an empty category is written without pages).
    field(1)->setPlainText(QStringLiteral("note"));
    const storage::CategoryLoadResult loaded =
        storage::readCategoryBytes(storage::serializeCategory(form->part<CategorySession>().categoryModel()));
    ASSERT_EQ(loaded.state, storage::RESULT_LOADSAVEOKAY);
    const storage::Category &reread = loaded.category;
    ASSERT_EQ(reread.pages.size(), 1u);
    EXPECT_EQ(reread.pages[0].design, PageDesigns::FREEFORM);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(reread.pages[0].fields[size_t(n - 1)].rect, layout.field(n).rect()) << n;
}

// While the top edge shrinks the field, the description line stays 5 pixels inside the
// handle's top, one pixel step after another, whatever the snapped text field below it does.
TEST_F(FreeformMode, ShrinkingFromTheTopKeepsTheLineAtTheHandle)
{
    session().enter();
    FreeformHandle *h = session().handle(3);
    const QPoint at(h->width() / 2, 2);
    QPoint global = h->mapToGlobal(at);
    session().mouseDown(h, Qt::LeftButton, at, global);
    ASSERT_EQ(session().dragZone(), ZoneTop);
    for (int step = 1; step <= 6; ++step) {
        global += QPoint(0, 1);
        session().mouseMove(h, h->mapFromGlobal(global), global);
        EXPECT_EQ(description(3)->y(), h->y() + 5) << step;
        EXPECT_EQ(description(3)->x(), field(3)->x()) << step;
        EXPECT_EQ(description(3)->width(), field(3)->width()) << step;
    }
    session().mouseUp(h, Qt::LeftButton, h->mapFromGlobal(global), global);
    EXPECT_EQ(description(3)->geometry(), descriptionRect({field(3)->geometry(), true}, grid()));
}

// A field narrower than the minimum (as a file may hold it) takes the minimum width as soon
// as it is dragged, also when the drag is vertical.
TEST_F(FreeformMode, NarrowFieldTakesTheMinimumWidthOnAVerticalDrag)
{
    TPageLayout &l = form->part<PageStack>().pageLayouts()[0];
    l.field(1) = {true, true, 500, 2000, 300, 3000};
    for (int n = 2; n <= 4; ++n)
        l.field(n).FieldVisible = false;
    form->part<PageStack>().makePageDesign(1, PageDesigns::FREEFORM);
    session().enter();
    const QSize minimum = session().minimumSize();
    const QSize hs = session().handle(1)->size();
    ASSERT_LT(hs.width(), minimum.width());
    drag(1, QPoint(hs.width() / 2, hs.height() - 2), {{0, 10}});
    EXPECT_EQ(field(1)->width(), grid().snapX(minimum.width() - 10));
    EXPECT_EQ(session().handle(1)->width(), field(1)->width() + 10);
    EXPECT_GT(field(1)->height(), hs.height() - grid().descLineOffset() - 10);
}

TEST_F(FreeformMode, FastDragNeverOverlapsANeighbour)
{
    session().enter();
    const QSize hs = session().handle(1)->size();
    // Field 2 lies right of field 1: a single long jump of the mouse stops at the gap.
    drag(1, QPoint(hs.width() / 4, hs.height() / 2), {{900, 0}, {900, 300}, {-5, 400}});
    for (int a = 1; a <= 4; ++a)
        for (int b = a + 1; b <= 4; ++b)
            EXPECT_FALSE(session().handle(a)->geometry().adjusted(5, 5, -5, -5).intersects(
                session().handle(b)->geometry().adjusted(5, 5, -5, -5)))
                << a << " " << b;
}

TEST_F(FreeformMode, CancelRestoresRecordAndWidgets)
{
    const TPageLayout record = form->part<PageStack>().pageLayouts()[0];
    const std::vector<QRect> original = geometries();
    session().enter();
    const QSize hs = session().handle(4)->size();
    drag(4, QPoint(hs.width() - 2, hs.height() / 2), {{-150, 0}});
    drag(3, QPoint(3, 3), {});
    session().deleteField();
    session().insertField();
    EXPECT_NE(geometries(), original);
    session().cancel();
    EXPECT_FALSE(session().isActive());
    EXPECT_EQ(form->part<PageStack>().pageLayouts()[0], record);
    EXPECT_EQ(geometries(), original);
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(field(n)->isHidden());
    EXPECT_TRUE(field(5) == nullptr || field(5)->isHidden());
    EXPECT_TRUE(form->part<PageStack>().tabs()->isEnabled());
    EXPECT_NE(form->minimumSize(), form->maximumSize());
}

// Every way out of the mode but OK puts back what a deleted field held, its description line
// included, also after insert took the field again; OK empties it.
TEST_F(FreeformMode, DeletedFieldKeepsItsNotesUnlessOkConfirms)
{
    struct Way {
        const char *name;
        bool insertAfterwards;
        std::function<void(MainWindow &)> leave;
        bool kept;
    };
    const Way ways[] = {
        {"Cancel", false, [](MainWindow &f) { f.part<FreeformSession>().cancel(); }, true},
        {"Esc", false,
         [](MainWindow &f) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(f.part<FreeformSession>().panel(), &esc);
         },
         true},
        {"leaving the special modes", false, [](MainWindow &f) { f.part<PageModes>().leave(); }, true},
        {"Cancel after insert took the field", true, [](MainWindow &f) { f.part<FreeformSession>().cancel(); }, true},
        {"OK", false, [](MainWindow &f) { f.part<FreeformSession>().commit(); }, false},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        form->part<PageStack>().resetPages();
        field(2)->setPlainText(QStringLiteral("kept note"));
        description(2)->setText(QStringLiteral("kept label"));
        description(2)->setFontColor(Qt::red);
        session().enter();
        drag(2, QPoint(3, 3), {});
        dialogs->yesNoAnswers = {true};
        session().deleteField();
        ASSERT_TRUE(field(2)->isHidden());
        if (way.insertAfterwards) {
            session().insertField(); // takes the hidden field 2 again, empty
            ASSERT_FALSE(field(2)->isHidden());
            EXPECT_TRUE(form->part<PageStack>().isTextFieldEmpty(field(2)));
            EXPECT_TRUE(description(2)->text().isEmpty());
        }
        way.leave(*form);
        ASSERT_FALSE(session().isActive());
        if (way.kept) {
            EXPECT_FALSE(field(2)->isHidden());
            EXPECT_EQ(field(2)->toPlainText(), QStringLiteral("kept note"));
            EXPECT_EQ(description(2)->text(), QStringLiteral("kept label"));
            EXPECT_EQ(description(2)->fontColor(), QColor(Qt::red));
        } else {
            EXPECT_EQ(session().countVisibleHandles(), 0);
            for (int n = 1; n <= 4; ++n) {
                if (!field(n)->isHidden()) {
                    EXPECT_NE(field(n)->toPlainText(), QStringLiteral("kept note")) << n;
                }
            }
            // The deleted field, now the last one, is hidden and empty.
            EXPECT_TRUE(field(4)->isHidden());
            EXPECT_TRUE(form->part<PageStack>().isTextFieldEmpty(field(4)));
            EXPECT_TRUE(description(4)->text().isEmpty());
        }
    }
}

// A field emptied while the mode has it greyed out takes text in the colour of an enabled
// field afterwards: insert or split that take a deleted field again, and OK confirming a
// deletion, empty it while the mode is on.
TEST_F(FreeformMode, FieldsEmptiedInTheModeTakeTextInTheirOwnColour)
{
    struct Flow {
        const char *name;
        std::function<void(MainWindow &)> after; // after field 2 was deleted
    };
    const Flow flows[] = {
        {"split takes it, OK",
         [this](MainWindow &f) {
             drag(1, QPoint(3, 3), {});
             f.part<FreeformSession>().splitField();
             f.part<FreeformSession>().commit();
         }},
        {"insert takes it, OK",
         [](MainWindow &f) {
             f.part<FreeformSession>().insertField();
             f.part<FreeformSession>().commit();
         }},
        {"split takes it, Cancel",
         [this](MainWindow &f) {
             drag(1, QPoint(3, 3), {});
             f.part<FreeformSession>().splitField();
             f.part<FreeformSession>().cancel();
         }},
        {"OK, then a design shows it again",
         [](MainWindow &f) {
             f.part<FreeformSession>().commit();
             f.part<PageStack>().makePageDesign(1, PageDesigns::FOUR_FIELDS_SQUARES);
         }},
    };
    for (const Flow &flow : flows) {
        SCOPED_TRACE(flow.name);
        form->part<PageStack>().resetPages();
        RichEdit *emptied = field(2);
        emptied->setPlainText(QStringLiteral("old"));
        session().enter();
        drag(2, QPoint(3, 3), {});
        dialogs->yesNoAnswers = {true};
        session().deleteField();
        flow.after(*form);
        ASSERT_FALSE(session().isActive());
        ASSERT_FALSE(emptied->isHidden());
        EXPECT_TRUE(emptied->isEnabled());
        const QColor typed = emptied->currentCharFormat().foreground().color();
        EXPECT_NE(typed, emptied->palette().color(QPalette::Disabled, QPalette::WindowText)) << typed.name().toStdString();
        EXPECT_EQ(typed, emptied->palette().color(QPalette::Active, QPalette::WindowText)) << typed.name().toStdString();
    }
}

// Nothing of the mode's tentative state reaches the crash journal: the notes as they were
// when the mode began are written first, and the journal waits until the mode ends.
TEST_F(FreeformMode, JournalWaitsUntilTheModeEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    const auto restoreStateHome = qScopeGuard([&] { qputenv("XDG_STATE_HOME", stateHome); });
    const QString path = dir.filePath(QStringLiteral("Board.qlw"));
    storage::Category category;
    category.pages.push_back(storage::freshPage());
    category.pages[0].titleText = QStringLiteral("Board");
    ASSERT_TRUE(testfiles::writeAll(path, storage::serializeCategory(category)));
    form.reset();
    form = windowtest::openCategoryWindow(path);
    form->show();
    ASSERT_TRUE(windowtest::typeInto(*form, 1, 2, QStringLiteral("journalled note")));

    auto journalHolds = [&](const QByteArray &text) {
        form->part<CrashJournal>().waitForWriter();
        const QString journal = form->part<CrashJournal>().journalPath();
        const recovery::JournalReadResult r = recovery::readJournal(testfiles::readAll(journal));
        return r.problem == recovery::JournalProblem::None && r.journal.pages.contains(text);
    };
    session().enter();
    ASSERT_TRUE(session().isActive());
    EXPECT_TRUE(journalHolds("journalled note")); // written as the mode began
    drag(2, QPoint(3, 3), {});
    dialogs->yesNoAnswers = {true};
    session().deleteField();
    ASSERT_TRUE(field(2)->isHidden());
    form->part<CrashJournal>().writeNow(); // the pause after the last edit has passed
    EXPECT_TRUE(journalHolds("journalled note"));
    session().cancel();
    form->part<CrashJournal>().writeNow();
    EXPECT_TRUE(journalHolds("journalled note"));
    form.reset();
    storage::clearWriteProtection(path);
}

TEST_F(FreeformMode, FieldDeletedAndInsertedAgainStoresItsNewPlace)
{
    session().enter();
    session().commit(); // the page is FREEFORM now
    session().enter();
    drag(1, QPoint(3, 3), {});
    session().deleteField();
    session().insertField(); // takes the hidden field 1 again, at the first free place
    ASSERT_FALSE(field(1)->isHidden());
    const QRect placed = field(1)->geometry();
    session().commit();
    // Renumbering may have moved it; whichever number it has, its slot holds its new place.
    bool found = false;
    for (int n = 1; n <= 4; ++n) {
        if (field(n)->geometry() == placed) {
            found = true;
            EXPECT_EQ(form->part<PageStack>().pageLayouts()[0].field(n).rect(),
                      Coordinates::pixelToRelativeRect(placed, grid().containerWidth(), grid().containerHeight(), false));
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(FreeformMode, NeighboursOfElementsOnThePage)
{
    // Four fields in two rows with their description lines, under the title line.
    EXPECT_EQ(form->part<PageStack>().getUpperQuilloryElement(field(3)), description(3));
    EXPECT_EQ(form->part<PageStack>().getUpperQuilloryElement(description(3)), field(1));
    EXPECT_EQ(form->part<PageStack>().getUpperQuilloryElement(description(1)), form->part<PageStack>().getTitleLine(1));
    EXPECT_EQ(form->part<PageStack>().getRightQuilloryElement(field(1)), field(2));
    EXPECT_EQ(form->part<PageStack>().getLeftQuilloryElement(field(4)), field(3));
    EXPECT_EQ(form->part<PageStack>().getLowerQuilloryElement(field(2)), description(4));
    EXPECT_EQ(form->part<PageStack>().getLowerQuilloryElement(field(4)), nullptr);
}

TEST_F(FreeformMode, LeavingPageModesCancels)
{
    const std::vector<QRect> original = geometries();
    session().enter();
    drag(1, QPoint(3, 3), {{40, 20}});
    form->part<PageModes>().leave();
    EXPECT_FALSE(session().isActive());
    EXPECT_EQ(geometries(), original);
}

TEST_F(FreeformMode, DeleteRules)
{
    session().enter();
    session().deleteField(); // nothing selected
    EXPECT_EQ(session().countVisibleHandles(), 4);
    field(2)->setPlainText(QStringLiteral("note"));
    drag(2, QPoint(3, 3), {});
    dialogs->yesNoAnswers = {false};
    session().deleteField();
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("The field is not empty. Do you really want to delete it?")});
    EXPECT_FALSE(field(2)->isHidden());
    drag(3, QPoint(3, 3), {}); // empty: no question
    session().deleteField();
    EXPECT_TRUE(field(3)->isHidden());
    EXPECT_EQ(dialogs->shown.size(), 1);
    for (int n : {1, 2})
        drag(n, QPoint(3, 3), {}), dialogs->yesNoAnswers = {true}, session().deleteField();
    EXPECT_EQ(session().countVisibleHandles(), 1);
    drag(4, QPoint(3, 3), {});
    EXPECT_FALSE(session().deleteButton()->isEnabled());
    session().deleteField(); // the last field stays
    EXPECT_FALSE(field(4)->isHidden());
}

// The text of a description line switched off is kept, so it is content: deleting its field
// asks first, as for a field with text.
TEST_F(FreeformMode, HiddenDescriptionTextMakesTheFieldNotEmpty)
{
    description(2)->setText(QStringLiteral("kept label"));
    description(2)->hide();
    ASSERT_TRUE(field(2)->toPlainText().isEmpty());
    session().enter();
    drag(2, QPoint(3, 3), {});
    dialogs->yesNoAnswers = {false};
    session().deleteField();
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("The field is not empty. Do you really want to delete it?")});
    EXPECT_FALSE(field(2)->isHidden());
    session().cancel();
    EXPECT_EQ(description(2)->text(), QStringLiteral("kept label"));
}

// A description line switched off keeps its text and colours, in the window and in the
// category file, and shows them again when it is switched on, in a later session or after
// the category was written and read again.
TEST_F(FreeformMode, HiddenDescriptionLineKeepsItsText)
{
    field(1)->setPlainText(QStringLiteral("note"));
    description(1)->setText(QStringLiteral("label"));
    description(1)->setFontColor(Qt::blue);
    description(1)->setBackgroundColor(QColor(255, 255, 200));
    auto toggleField1 = [&] {
        session().enter();
        drag(1, QPoint(3, 3), {});
        session().toggleDescription();
        session().commit();
    };
    auto expectShown = [&] {
        EXPECT_TRUE(form->part<PageStack>().pageLayouts()[0].field(1).DescriptionVisible);
        EXPECT_TRUE(description(1)->isVisible());
        EXPECT_EQ(description(1)->geometry(), descriptionRect({field(1)->geometry(), true}, grid()));
        EXPECT_EQ(description(1)->text(), QStringLiteral("label"));
        EXPECT_EQ(description(1)->fontColor(), QColor(Qt::blue));
        EXPECT_EQ(description(1)->backgroundColor(), QColor(255, 255, 200));
    };
    auto throughTheFile = [&] {
        storage::CategoryLoadResult loaded =
            storage::readCategoryBytes(storage::serializeCategory(form->part<CategorySession>().categoryModel()));
        EXPECT_EQ(loaded.state, storage::RESULT_LOADSAVEOKAY);
        return loaded.category;
    };

    toggleField1();
    EXPECT_TRUE(description(1)->isHidden());
    EXPECT_FALSE(form->part<PageStack>().pageLayouts()[0].field(1).DescriptionVisible);
    EXPECT_EQ(description(1)->text(), QStringLiteral("label"));
    toggleField1();
    expectShown();

    toggleField1();
    storage::Category reread = throughTheFile();
    ASSERT_EQ(reread.pages.size(), 1u);
    ASSERT_FALSE(reread.pages[0].fields.empty());
    const storage::CategoryField &f = reread.pages[0].fields[0];
    EXPECT_FALSE(f.descriptionVisible);
    EXPECT_EQ(f.descriptionText, QStringLiteral("label"));
    EXPECT_EQ(f.descriptionTextColor, storage::colorValueFromQColor(Qt::blue));
    EXPECT_EQ(f.descriptionBackgroundColor, storage::colorValueFromQColor(QColor(255, 255, 200)));
    form->part<CategorySession>().showCategory(std::move(reread));
    EXPECT_TRUE(description(1)->isHidden());
    EXPECT_EQ(description(1)->text(), QStringLiteral("label"));
    toggleField1();
    expectShown();
    // Shown, it is written as before.
    const storage::Category again = throughTheFile();
    EXPECT_TRUE(again.pages[0].fields[0].descriptionVisible);
    EXPECT_EQ(again.pages[0].fields[0].descriptionText, QStringLiteral("label"));
}

TEST_F(FreeformMode, ToggleDescriptionTwiceRestoresTheField)
{
    QPalette p = field(1)->palette();
    p.setColor(QPalette::Base, QColor(200, 255, 200));
    field(1)->setPalette(p);
    description(1)->hide();
    session().enter();
    drag(1, QPoint(3, 3), {});
    const QRect text = field(1)->geometry();
    const bool shown = !description(1)->isHidden();
    session().toggleDescription();
    EXPECT_NE(!description(1)->isHidden(), shown);
    // Switched on, a white description line takes the field's background.
    EXPECT_EQ(description(1)->backgroundColor(), QColor(200, 255, 200));
    EXPECT_EQ(session().selectedHandle(), session().handle(1));
    session().toggleDescription();
    EXPECT_EQ(field(1)->geometry(), text);
    EXPECT_EQ(!description(1)->isHidden(), shown);
}

TEST_F(FreeformMode, SplitGivesTwoFieldsWithTheBackground)
{
    session().enter();
    QPalette p = field(1)->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 0));
    field(1)->setPalette(p);
    drag(1, QPoint(3, 3), {});
    session().splitField();
    EXPECT_EQ(session().countVisibleHandles(), 5);
    ASSERT_NE(field(5), nullptr);
    EXPECT_EQ(field(5)->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_FALSE(field(1)->geometry().intersects(field(5)->geometry()));
    EXPECT_EQ(session().selectedHandle(), nullptr);
    session().commit();
    EXPECT_TRUE(form->part<PageStack>().pageLayouts()[0].field(5).FieldVisible);
}

TEST_F(FreeformMode, InsertUpToSixtyFourFieldsThenRefuses)
{
    session().enter();
    // Make room: delete three fields and shrink the last to its minimum.
    for (int n : {1, 2, 3})
        drag(n, QPoint(3, 3), {}), session().deleteField();
    int inserted = 0;
    while (session().insertButton()->isEnabled() && inserted < 80) {
        const int before = session().countVisibleHandles();
        session().insertField();
        if (session().countVisibleHandles() == before)
            break;
        ++inserted;
    }
    // Every new field keeps clear of every other one and lies in the page.
    const int count = session().countVisibleHandles();
    EXPECT_GT(count, 5);
    QKeyEvent insertKey(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &insertKey);
    EXPECT_LE(session().countVisibleHandles(), 64);
    for (int a = 1; a <= 64; ++a) {
        RichEdit *fa = field(a);
        if (!fa || fa->isHidden())
            continue;
        EXPECT_TRUE(QRect(0, 0, grid().containerWidth(), grid().containerHeight()).contains(fa->geometry()));
        for (int b = a + 1; b <= 64; ++b) {
            RichEdit *fb = field(b);
            if (fb && !fb->isHidden()) {
                EXPECT_FALSE(fa->geometry().intersects(fb->geometry())) << a << " " << b;
            }
        }
    }
}

TEST_F(FreeformMode, KeysGoToTheMode)
{
    const std::vector<QRect> original = geometries();
    session().enter();
    drag(1, QPoint(3, 3), {{30, 0}});
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(session().panel(), &esc);
    EXPECT_FALSE(session().isActive());
    EXPECT_EQ(geometries(), original);
    session().enter();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(session().panel(), &enter);
    EXPECT_FALSE(session().isActive());
    EXPECT_EQ(form->part<PageStack>().pageLayouts()[0].Design, PageDesigns::FREEFORM);
}

TEST_F(FreeformMode, OkNumbersFieldsInReadingOrder)
{
    session().enter();
    // Field 3 (lower left) is renamed 1 when it is moved above field 1's row.
    RichEdit *lowerLeft = field(3);
    RichEdit *upperLeft = field(1);
    lowerLeft->setPlainText(QStringLiteral("lower"));
    form->part<PageStack>().normalizeFieldOrder(1);
    EXPECT_EQ(field(3), lowerLeft); // already in reading order
    lowerLeft->move(lowerLeft->x(), upperLeft->y() - 1);
    form->part<PageStack>().normalizeFieldOrder(1);
    EXPECT_EQ(field(1), lowerLeft);
    EXPECT_EQ(lowerLeft->objectName(), ElementNames::textField(1, 1));
    session().cancel();
}

// A FREEFORM page from a file may hold rectangles that overlap, reach past the page, have no
// size or negative values: the mode opens with a handle on every field, drags and OK end
// normally, and every field OK stores lies on the page with a size.
TEST_F(FreeformMode, DamagedRectanglesFromAFileStayEditable)
{
    storage::CategoryLoadResult loaded =
        storage::readCategoryBytes(testfiles::readAll(testfiles::dataPath("freeform", "damaged_rectangles.qlw")));
    ASSERT_EQ(loaded.state, storage::RESULT_LOADSAVEOKAY);
    form->part<CategorySession>().showCategory(std::move(loaded.category));
    ASSERT_EQ(form->part<PageStack>().getPageDesign(1), PageDesigns::FREEFORM);
    session().enter();
    ASSERT_TRUE(session().isActive());
    EXPECT_EQ(session().countVisibleHandles(), 5);
    const QRect page(0, 0, grid().containerWidth(), grid().containerHeight());
    for (int n = 1; n <= 5; ++n) {
        EXPECT_TRUE(page.contains(field(n)->geometry())) << n;
        const QSize hs = session().handle(n)->size();
        EXPECT_GE(hs.width(), 10);
        drag(n, QPoint(hs.width() / 2, hs.height() / 2), {{7, 3}, {-200, 0}, {0, -300}, {400, 400}, {-150, -100}});
        drag(n, QPoint(hs.width(), hs.height()), {{-1000, -1000}, {30, 30}});
    }
    session().commit();
    const TPageLayout &l = form->part<PageStack>().pageLayouts()[0];
    EXPECT_EQ(l.Design, PageDesigns::FREEFORM);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_TRUE(l.field(n).FieldVisible);
        EXPECT_GT(l.field(n).Width, 0);
        EXPECT_GT(l.field(n).Height, 0);
        EXPECT_GE(l.field(n).Left, 0);
        EXPECT_LE(l.field(n).Left + l.field(n).Width, 10000) << n;
    }
}

} // namespace

namespace {

TEST_F(FreeformMode, StoredPositionBeyondThePageIsKeptUntilTheFieldChanges)
{
    TPageLayout &l = form->part<PageStack>().pageLayouts()[0];
    l.field(1) = {false, true, 12000, 500, 3000, 3000};
    l.field(2) = {false, true, 500, 5000, 3000, 3000};
    for (int n = 3; n <= 4; ++n)
        l.field(n).FieldVisible = false;
    form->part<PageStack>().makePageDesign(1, PageDesigns::FREEFORM);
    session().enter();
    drag(2, QPoint(3, 3), {{20, 0}}); // another field changes
    session().commit();
    EXPECT_EQ(form->part<PageStack>().pageLayouts()[0].field(1).Left, 12000);

    session().enter();
    const QSize hs = session().handle(1)->size();
    drag(1, QPoint(0, hs.height() / 2), {{-300, 0}});
    session().commit();
    EXPECT_LE(form->part<PageStack>().pageLayouts()[0].field(1).Left, 10000);
}

} // namespace

namespace {

TEST_F(FreeformMode, SixtyFourFieldsDisableInsertAndSplit)
{
    TPageLayout &l = form->part<PageStack>().pageLayouts()[0];
    for (int n = 1; n <= 64; ++n) {
        const int k = n - 1;
        l.field(n) = {false, true, 100 + (k % 8) * 1230, 700 + (k / 8) * 1150, 1100, 700};
        form->part<PageStack>().getTextField(1, n);
    }
    form->part<PageStack>().makePageDesign(1, PageDesigns::FREEFORM);
    session().enter();
    EXPECT_EQ(session().countVisibleHandles(), 64);
    EXPECT_FALSE(session().insertButton()->isEnabled());
    drag(10, QPoint(3, 3), {});
    EXPECT_FALSE(session().splitButton()->isEnabled());
    EXPECT_TRUE(session().deleteButton()->isEnabled());
    QKeyEvent insertKey(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QCoreApplication::sendEvent(session().panel(), &insertKey);
    session().splitField();
    EXPECT_EQ(session().countVisibleHandles(), 64);
    EXPECT_EQ(form->part<PageStack>().findPageTextField(1, 65), nullptr);
    session().cancel();
}

} // namespace
