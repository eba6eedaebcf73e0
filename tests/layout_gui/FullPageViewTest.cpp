// The full-page view of a field on a real window: its place on a 1000 x 600 page, the frozen
// window, the shrink panel, the delete button, and leaving it by layout and by saving.
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageModes.h"
#include "layout/PageStack.h"
#include "freeform/FreeformSession.h"
#include "storage/CategorySession.h"
#include "layout/FullPageView.h"
#include "layout/PageDesigns.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

#include <QFrame>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace PageDesigns;

// Each test starts from a main window whose page container is exactly 1000 x 600, with pages reset
// and all designs applied. This lets the full-page geometry be compared with fixed numbers.
class FullPage : public ::testing::Test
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
        // The window sized so that its page container is 1000 x 600.
        for (int i = 0; i < 4 && form->part<PageStack>().container()->size() != QSize(1000, 600); ++i) {
            // The container's size depends on the window frame and the surrounding controls. So
            // the window is grown or shrunk by the difference and laid out again, up to four
            // times; the ASSERT below stops the test if the size is never reached.
            form->resize(form->size() + QSize(1000, 600) - form->part<PageStack>().container()->size());
            settle();
            WindowTestPeer(*form).layoutWindow();
        }
        ASSERT_EQ(form->part<PageStack>().container()->size(), QSize(1000, 600));
        form->part<PageStack>().resetPages();
        // Designs are applied again for the final container size after the reset.
        form->part<PageStack>().applyAllPageDesigns();
        dialogs->shown.clear();
    }

    void settle()
    {
        QCoreApplication::processEvents();
        if (form->part<PageStack>().isSizing())
            WindowTestPeer(*form).exitSizeMove();
    }

    // The shrink panel is found by object name, and a missing panel counts as hidden.
    bool panelShown()
    {
        auto *p = form->findChild<QFrame *>(QStringLiteral("pnlMinimizeField"));
        return p && p->isVisible();
    }

    ScriptedDialogs *dialogs = nullptr;
    std::unique_ptr<MainWindow> form;
};

TEST_F(FullPage, FieldThreeOfFourSquaresFillsThePage)
{
    // A second page enables the delete button before the view starts, so the test can see the view
    // disable it.
    form->part<PageStack>().insertPage(); // two pages: delete is possible
    settle();
    const int page = form->part<PageStack>().currentPage();
    form->part<PageStack>().makePageDesign(page, FOUR_FIELDS_SQUARES);
    RichEdit *field = form->part<PageStack>().getTextField(page, 3);
    SingleLineEdit *description = form->part<PageStack>().getDescriptionLine(page, 3);
    SingleLineEdit *title = form->part<PageStack>().getTitleLine(page);
    const QRect fieldPlace = field->geometry();
    const QRect descriptionPlace = description->geometry();
    const QRect titlePlace = title->geometry();
    const QSize windowSize = form->size();
    ASSERT_TRUE(testsupport::control<QToolButton>(*form, "deleteTabButton")->isEnabled());

    form->part<FullPageView>().turnOn(description); // a description line stands for its field
    EXPECT_TRUE(form->part<PageModes>().isFullPageActive());
    // The field fills the page minus a margin of 5 pixels at each side and 3 at the bottom. It is
    // 5 + 990 + 5 = 1000 wide and reaches 39 + 558 = 597 of 600, below the 30-pixel description
    // line at the top.
    EXPECT_EQ(field->geometry(), QRect(5, 39, 990, 558));
    EXPECT_EQ(description->geometry(), QRect(5, 3, 990, 30));
    // The title line only moves down by one pixel.
    EXPECT_EQ(title->geometry(), titlePlace.translated(0, 1));
    EXPECT_EQ(form->part<FullPageView>().maximizedField(), field);
    // The window keeps its size, the shrink panel floats at the top right, no page can go.
    EXPECT_EQ(form->minimumSize(), windowSize);
    EXPECT_EQ(form->maximumSize(), windowSize);
    EXPECT_TRUE(panelShown());
    // The panel's rectangle comes from the same getControlRect table as in the scaling tests,
    // using the window's current scaling.
    EXPECT_EQ(form->part<FullPageView>().panel()->geometry(), WindowScaling::getControlRect(u"pnlMinimizeField", form->part<PageStack>().scaling()));
    EXPECT_FALSE(testsupport::control<QToolButton>(*form, "deleteTabButton")->isEnabled());
    // A fresh update of the page buttons must not re-enable delete while the view is on.
    WindowTestPeer(*form).updatePageButtons();
    EXPECT_FALSE(testsupport::control<QToolButton>(*form, "deleteTabButton")->isEnabled());
    WindowTestPeer(*form).windowResized(); // resizing does nothing while the view is on
    EXPECT_EQ(field->geometry(), QRect(5, 39, 990, 558));

    // The shrink button ends it.
    QTest::mouseClick(form->part<FullPageView>().shrinkButton(), Qt::LeftButton);
    EXPECT_FALSE(form->part<PageModes>().isFullPageActive());
    // Ending the view restores each widget's former rectangle exactly.
    EXPECT_EQ(field->geometry(), fieldPlace);
    EXPECT_EQ(description->geometry(), descriptionPlace);
    EXPECT_EQ(title->geometry(), titlePlace);
    EXPECT_FALSE(panelShown());
    EXPECT_TRUE(testsupport::control<QToolButton>(*form, "deleteTabButton")->isEnabled());
    // The window's limits go back to a minimum of 400 x 345 and no maximum.
    EXPECT_EQ(form->minimumSize(), QSize(400, 345));
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(form->part<FullPageView>().maximizedField(), field); // remembered
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(FullPage, NothingToDoForATitleLineOrAFieldThatFillsThePage)
{
    const int page = form->part<PageStack>().currentPage();
    form->part<PageStack>().makePageDesign(page, ONE_FIELD);
    // A title line has no field to maximize, so nothing changes.
    form->part<FullPageView>().turnOn(form->part<PageStack>().getTitleLine(page));
    EXPECT_FALSE(form->part<PageModes>().isFullPageActive());
    // The only field of ONE_FIELD already fills the field area, so turning the view on for it does
    // nothing.
    ASSERT_TRUE(form->part<FullPageView>().fillsFieldArea(form->part<PageStack>().getTextField(page, 1)));
    form->part<FullPageView>().turnOn(form->part<PageStack>().getTextField(page, 1));
    EXPECT_FALSE(form->part<PageModes>().isFullPageActive());
    EXPECT_FALSE(panelShown());
    form->part<FullPageView>().turnOff(); // off stays off
    EXPECT_FALSE(form->part<PageModes>().isFullPageActive());
}

TEST_F(FullPage, LayoutAndPageModesEndTheView)
{
    const int page = form->part<PageStack>().currentPage();
    form->part<PageStack>().makePageDesign(page, TWO_FIELDS_VERTICAL);
    form->part<FullPageView>().turnOn(form->part<PageStack>().getTextField(page, 2));
    ASSERT_TRUE(form->part<PageModes>().isFullPageActive());
    // Applying the designs ends the view and puts the field back in its design place, where it no
    // longer fills the area.
    form->part<PageStack>().applyAllPageDesigns();
    EXPECT_FALSE(form->part<PageModes>().isFullPageActive());
    EXPECT_FALSE(panelShown());
    EXPECT_FALSE(form->part<FullPageView>().fillsFieldArea(form->part<PageStack>().getTextField(page, 2)));

    form->part<FullPageView>().turnOn(form->part<PageStack>().getTextField(page, 2));
    ASSERT_TRUE(form->part<PageModes>().isFullPageActive());
    // PageModes::leave ends the full-page view as well.
    form->part<PageModes>().leave();
    EXPECT_FALSE(form->part<PageModes>().isFullPageActive());

    form->part<FullPageView>().turnOn(form->part<PageStack>().getTextField(page, 2));
    form->part<FullPageView>().maximizeField(form->part<PageStack>().getTextField(page, 1)); // already on: said, and goes on
    ASSERT_EQ(dialogs->shown.size(), 1);
    // The error message is checked by its start only.
    EXPECT_TRUE(dialogs->shown[0].text.startsWith(QStringLiteral("Error! Maximize Mode already on! ")));
    // turnOff is needed here because the view stayed on through the error.
    form->part<FullPageView>().turnOff();
}

TEST_F(FullPage, SavedFreeformFieldKeepsItsPlaceAndTheViewStays)
{
    const int page = form->part<PageStack>().currentPage();
    TPageLayout &layout = form->part<PageStack>().pageLayouts()[size_t(page - 1)];
    // Two freeform fields are set on the current page; getTextField creates their widgets before
    // the FREEFORM design places them.
    layout.field(1) = {false, true, 200, 1000, 4000, 3000};
    layout.field(2) = {true, true, 5000, 5000, 4000, 3000};
    form->part<PageStack>().getTextField(page, 1);
    form->part<PageStack>().getTextField(page, 2);
    form->part<PageStack>().makePageDesign(page, FREEFORM);
    RichEdit *field = form->part<PageStack>().getTextField(page, 2);
    const QRect place = field->geometry();
    // The category model read before the view serves as the reference for the saved rectangles.
    const storage::Category before = form->part<CategorySession>().categoryModel();

    form->part<FullPageView>().turnOn(field);
    ASSERT_TRUE(form->part<PageModes>().isFullPageActive());
    const QRect full = field->geometry();
    ASSERT_NE(full, place);
    // Reading the model while the view is on must keep the page count and report field 2's
    // rectangle from before the view.
    const storage::Category during = form->part<CategorySession>().categoryModel();
    ASSERT_EQ(during.pages.size(), before.pages.size());
    // Pages in the model follow tab order, so the current tab's index selects this page.
    const auto &fields = during.pages[size_t(form->part<PageStack>().tabs()->tabIndex())].fields;
    ASSERT_GE(fields.size(), 2u);
    EXPECT_EQ(fields[1].rect, before.pages[size_t(form->part<PageStack>().tabs()->tabIndex())].fields[1].rect);
    // The view is back after reading the window.
    EXPECT_TRUE(form->part<PageModes>().isFullPageActive());
    // Reading the model leaves the field at its full-page rectangle.
    EXPECT_EQ(field->geometry(), full);
    form->part<FullPageView>().turnOff();
    // Turning the view off puts the freeform field back in its own place.
    EXPECT_EQ(field->geometry(), place);
}

} // namespace
