// The design chooser on the screen and applying a chosen design to a page: the dialog's keys,
// clicks and double clicks, and the protection of fields with content.
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "layout/FullPageView.h"
#include "freeform/FreeformSession.h"
#include "layout/DesignChooser.h"
#include "layout/PageDesignCommands.h"
#include "layout/PageDesigns.h"
#include "platform/RichEdit.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace PageDesigns;

// This is the exact question asked when a design with fewer fields would drop filled fields; the
// tests compare the recorded dialog texts against it.
const QString kFewerFields = QStringLiteral(
    "The chosen page design has fewer fields than the actual design.\r\nDo you want to apply it? Extra fields will be deleted!");

// Each test gets a freshly shown main window with one reset page. ScriptedDialogs records shown
// messages in `shown`, and the tests preset yes/no answers through yesNoAnswers.
class DesignChoice : public ::testing::Test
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
        // Showing the window can leave the page stack in its sizing state; ending that state here
        // means later layouts are not treated as a border drag.
        if (form->part<PageStack>().isSizing())
            WindowTestPeer(*form).exitSizeMove();
        form->part<PageStack>().resetPages();
        // The record is cleared last, so messages raised while the window opens do not count in
        // any test.
        dialogs->shown.clear();
    }

    // Runs `user` on the modal dialog once it is open, while `open` waits for it.
    void whileModal(const std::function<void(DesignChooser *)> &user, const std::function<void()> &open)
    {
        bool seen = false;
        // open() runs the dialog's modal event loop, and that loop fires this zero-delay timer.
        // The lambda captures `seen`, `user` and this frame by reference, so it must run before
        // whileModal returns.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<DesignChooser *>(QApplication::activeModalWidget());
            // A failed ASSERT only leaves the lambda, so a missing dialog shows up as `seen`
            // staying false.
            ASSERT_NE(d, nullptr);
            seen = true;
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            user(d);
            // Rejecting a dialog that was left open lets open() return instead of blocking the
            // test.
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                d->reject();
            }
        });
        open();
        EXPECT_TRUE(seen);
    }

    // Both helpers read page 1 through getTextField.
    QString textOf(int field) { return form->part<PageStack>().getTextField(1, field)->toPlainText(); }
    bool shown(int field) { return !form->part<PageStack>().getTextField(1, field)->isHidden(); }

    ScriptedDialogs *dialogs = nullptr;
    std::unique_ptr<MainWindow> form;
};

TEST_F(DesignChoice, ShowsTheTwentyFourDesignsInFourRowsOfSix)
{
    // The dialog is built directly with FOUR_FIELDS_SQUARES as the current design, so its size,
    // title and button places can be checked without a modal loop.
    DesignChooser d(FOUR_FIELDS_SQUARES, QStringLiteral("Arial"), false, form.get());
    EXPECT_EQ(d.size(), QSize(577, 470));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Please choose a new design for the page"));
    QList<int> designs;
    for (const auto &row : DesignChooser::kDesignRows)
        for (int design : row)
            designs << design;
    // Once sorted, the designs across all rows must be exactly 2 to 25, each appearing once.
    std::sort(designs.begin(), designs.end());
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(designs[i], i + 2);
    auto *c3 = d.findChild<DesignButton *>(QStringLiteral("ButtonC3"));
    ASSERT_NE(c3, nullptr);
    EXPECT_EQ(c3->design(), FIVE_FIELDS_TWO_RIGHT_BOTTOM_BIG);
    EXPECT_EQ(c3->geometry(), QRect(201, 223, 84, 77));
    EXPECT_EQ(d.okayButton()->geometry(), QRect(158, 422, 200, 38));
    // OK starts disabled because nothing has been chosen yet.
    EXPECT_FALSE(d.okayButton()->isEnabled());
    // Each picture differs from the others and from its highlighted form.
    QSet<size_t> pictures;
    for (int design = ONE_FIELD; design <= LastPageDesign; ++design) {
        const QImage normal = DesignChooser::designPicture(design, QSize(84, 77), false).toImage();
        const QImage lit = DesignChooser::designPicture(design, QSize(84, 77), true).toImage();
        // Each picture is hashed over its raw pixel bytes. Expecting 48 distinct hashes means that
        // every normal and every highlighted picture in the loop's range differs from all the
        // others.
        for (const QImage &image : {normal, lit})
            pictures.insert(qHash(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes())));
    }
    EXPECT_EQ(pictures.size(), 48);
}

TEST_F(DesignChoice, CancelEscAndEnterWithoutAChoiceKeepTheDesign)
{
    form->part<PageStack>().makePageDesign(1, FOUR_FIELDS_SQUARES);
    // These are the ways of leaving without applying a choice: Cancel, Escape, Return with nothing
    // chosen while OK is disabled, and a choice followed by Cancel.
    const std::function<void(DesignChooser *)> users[] = {
        [](DesignChooser *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); },
        [](DesignChooser *d) { QTest::keyClick(d->focusWidget(), Qt::Key_Escape); },
        [](DesignChooser *d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); },
        // A choice, then Cancel.
        [](DesignChooser *d) {
            QTest::mouseClick(d->buttonOf(ONE_FIELD), Qt::LeftButton);
            EXPECT_TRUE(d->okayButton()->isEnabled());
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        },
    };
    for (const auto &user : users) {
        whileModal(
            [&](DesignChooser *d) {
                // The current design's button has the focus.
                EXPECT_EQ(d->focusWidget(), d->buttonOf(FOUR_FIELDS_SQUARES));
                user(d);
            },
            [&] { form->part<Commands>().action(u"mnuPageDesign")->trigger(); });
        // After each attempt page 1 must still have the four squares, and at the end no message
        // may have been shown.
        EXPECT_EQ(form->part<PageStack>().getPageDesign(1), FOUR_FIELDS_SQUARES);
    }
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(DesignChoice, ClickAndOkOrDoubleClickApplyTheDesign)
{
    form->part<PageStack>().makePageDesign(1, ONE_FIELD);
    whileModal(
        [](DesignChooser *d) {
            // A single click only selects a design, and OK applies it; the double click that
            // follows applies its design at once.
            QTest::mouseClick(d->buttonOf(THREE_FIELDS_BIG_LEFT), Qt::LeftButton);
            QTest::mouseClick(d->okayButton(), Qt::LeftButton);
        },
        [&] { form->part<PageDesignCommands>().choosePageDesign(); });
    EXPECT_EQ(form->part<PageStack>().getPageDesign(1), THREE_FIELDS_BIG_LEFT);
    whileModal([](DesignChooser *d) { QTest::mouseDClick(d->buttonOf(SEVEN_FIELDS_WEEK), Qt::LeftButton); },
               [&] { form->part<PageDesignCommands>().choosePageDesign(); });
    EXPECT_EQ(form->part<PageStack>().getPageDesign(1), SEVEN_FIELDS_WEEK);
    // Field 7 must be visible once the seven-field week design is applied.
    EXPECT_TRUE(shown(7));
    // On a FREEFORM page no button has the focus but Cancel.
    form->part<PageStack>().makePageDesign(1, FREEFORM);
    whileModal(
        [](DesignChooser *d) {
            EXPECT_EQ(d->focusWidget(), d->cancelButton());
            // Return then acts on Cancel, so the FREEFORM design stays.
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        },
        [&] { form->part<PageDesignCommands>().choosePageDesign(); });
    EXPECT_EQ(form->part<PageStack>().getPageDesign(1), FREEFORM);
}

TEST_F(DesignChoice, FreeformToTwoFieldsKeepsTheFilledFieldsWithoutAsking)
{
    // pageLayouts()[0] is page 1. Each of the five fields gets a freeform place, side by side and
    // 1900 apart, and getTextField creates its widget.
    TPageLayout &layout = form->part<PageStack>().pageLayouts()[0];
    for (int n = 1; n <= 5; ++n) {
        layout.field(n) = {false, true, 100 + (n - 1) * 1900, 1000, 1800, 4000};
        form->part<PageStack>().getTextField(1, n);
    }
    form->part<PageStack>().makePageDesign(1, FREEFORM);
    form->part<PageStack>().getTextField(1, 1)->setPlainText(QStringLiteral("one"));
    form->part<PageStack>().getTextField(1, 4)->setPlainText(QStringLiteral("four"));
    ASSERT_TRUE(shown(5));

    // Only fields 1 and 4 hold text, and the two fields of the new design can take both. So no
    // question is asked, and the texts move up in order into fields 1 and 2.
    EXPECT_TRUE(form->part<PageDesignCommands>().applyChosenPageDesign(1, TWO_FIELDS_VERTICAL));
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_EQ(form->part<PageStack>().getPageDesign(1), TWO_FIELDS_VERTICAL);
    EXPECT_EQ(textOf(1), QStringLiteral("one"));
    EXPECT_EQ(textOf(2), QStringLiteral("four"));
    EXPECT_TRUE(shown(1) && shown(2));
    EXPECT_FALSE(shown(3) || shown(4) || shown(5));
}

TEST_F(DesignChoice, FourSquaresToOneFieldAsksAndKeepsTheTextUntilSaved)
{
    form->part<PageStack>().makePageDesign(1, FOUR_FIELDS_SQUARES);
    form->part<PageStack>().getTextField(1, 2)->setPlainText(QStringLiteral("two"));
    form->part<PageStack>().getTextField(1, 3)->setPlainText(QStringLiteral("three"));

    // Answering No makes the call return false and leaves the design and all four fields as they
    // were.
    dialogs->yesNoAnswers = {false};
    EXPECT_FALSE(form->part<PageDesignCommands>().applyChosenPageDesign(1, ONE_FIELD));
    EXPECT_EQ(dialogs->texts(), QStringList{kFewerFields});
    EXPECT_EQ(form->part<PageStack>().getPageDesign(1), FOUR_FIELDS_SQUARES);
    EXPECT_TRUE(shown(1) && shown(2) && shown(3) && shown(4));

    dialogs->shown.clear();
    dialogs->yesNoAnswers = {true};
    // Answering Yes applies ONE_FIELD and hides fields 2 to 4.
    EXPECT_TRUE(form->part<PageDesignCommands>().applyChosenPageDesign(1, ONE_FIELD));
    EXPECT_EQ(dialogs->texts(), QStringList{kFewerFields});
    EXPECT_EQ(form->part<PageStack>().getPageDesign(1), ONE_FIELD);
    EXPECT_TRUE(shown(1));
    EXPECT_FALSE(shown(2) || shown(3) || shown(4));

    // Back before a save: the hidden fields come back with their text, without a question.
    dialogs->shown.clear();
    // Going back to more fields drops no filled field, so the call returns true without a
    // question.
    EXPECT_TRUE(form->part<PageDesignCommands>().applyChosenPageDesign(1, FOUR_FIELDS_SQUARES));
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_TRUE(shown(2) && shown(3) && shown(4));
    EXPECT_EQ(textOf(2), QStringLiteral("two"));
    EXPECT_EQ(textOf(3), QStringLiteral("three"));
}

TEST_F(DesignChoice, PagesMenuOffersTheChooserOutsideThePageModes)
{
    // updatePagesMenu recomputes the item's enabled state for the mode current at that moment, so
    // it is called again after each mode change.
    WindowTestPeer(*form).updatePagesMenu();
    EXPECT_TRUE(form->part<Commands>().action(u"mnuPageDesign")->isEnabled());
    form->part<FullPageView>().setActive(true);
    WindowTestPeer(*form).updatePagesMenu();
    EXPECT_FALSE(form->part<Commands>().action(u"mnuPageDesign")->isEnabled());
    // The view is switched off again so the mode does not carry into teardown.
    form->part<FullPageView>().setActive(false);
}

} // namespace
