/*
 * Tests the layout arithmetic of the window: size classes from the window height, the container
 * and tab strip geometry, font sizes per control, the text zoom, fixed control rectangles and
 * dragging the tab strip's top edge. Most cases go through scaled(), which fills the input of
 * computeScaling from a window height and a screen height. It also supplies a default client area
 * of 1270 x 960 and a 50-pixel tab strip.
 */
#include "layout/WindowScaling.h"

#include <gtest/gtest.h>

using namespace WindowScaling;

namespace {
// The argument order differs from the brace order of computeScaling's input, which is window
// height, client width, client height, screen height, tab strip height.
TWindowScaling scaled(int windowHeight, int screenHeight, int clientWidth = 1270, int clientHeight = 960,
                      int tabStripHeight = 50)
{
    return computeScaling({windowHeight, clientWidth, clientHeight, screenHeight, tabStripHeight});
}
} // namespace

TEST(SizeClass, Boundaries)
{
    // Heights above 750 give class 0, heights from 451 to 750 give class 1, and 450 or below gives
    // class 2.
    EXPECT_EQ(sizeClassFor(751), 0);
    EXPECT_EQ(sizeClassFor(750), 1);
    EXPECT_EQ(sizeClassFor(451), 1);
    EXPECT_EQ(sizeClassFor(450), 2);
    EXPECT_EQ(TWindowScaling().sizeClass, 1); // before the first layout pass
    // A default-built scaling also carries a zoom of 100, that is, no text scaling.
    EXPECT_EQ(TWindowScaling().textZoom, 100);
}

TEST(WindowScaling, ContainerAndTabStrip)
{
    const TWindowScaling s = scaled(1000, 1080);
    EXPECT_EQ(s.sizeClass, 0);
    EXPECT_EQ(s.containerWidth, 1270);
    EXPECT_EQ(s.containerHeight, 960 - 64 - 50 - 13);
    // The strip's top lies 8 pixels below the container's end, which is at 64 + 833 = 897.
    EXPECT_EQ(s.tabTop, 905);
    // The page grid takes the container's width and height.
    EXPECT_EQ(s.grid, TPageGrid(1270, 833));
}

struct FontCase
{
    int windowHeight;
    int screenHeight;
    const char16_t *name;
    int userSize;
    int expected;
};

class FontSizes : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontSizes, FollowWindowAndScreen)
{
    const FontCase &c = GetParam();
    EXPECT_EQ(fontSizeFor(QStringView(c.name), c.userSize, scaled(c.windowHeight, c.screenHeight)), c.expected);
}

// With a user size of 0, the size follows the window and the screen. A nonzero user size gives
// that size plus 5 at any window height: 7 gives 12, 3 gives 8, 4 gives 9 and 9 gives 14. A name
// without a rule gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontSizes,
    ::testing::Values(FontCase{1000, 1080, u"TextField", 0, 10}, // 10.5 -> 10
                      FontCase{1000, 1080, u"Title", 0, 19}, FontCase{1000, 1080, u"Description", 0, 18},
                      FontCase{600, 1080, u"Title", 0, 10},       // 0.59 x 17 = 10.03
                      FontCase{600, 1080, u"Description", 0, 9},  // 0.59 x 16 = 9.44
                      FontCase{100, 1080, u"Title", 0, 5},        // at least 5
                      FontCase{1000, 2160, u"TextField", 0, 11},  // 21 kept within 8..11
                      FontCase{1000, 600, u"TextField", 0, 8},    // 6 kept within 8..11
                      FontCase{1000, 1080, u"TextField", 7, 12}, FontCase{400, 1080, u"TextField", 7, 12},
                      FontCase{1000, 1080, u"Title", 3, 8}, FontCase{400, 1080, u"Description", 3, 8},
                      FontCase{1000, 1080, u"AdvTabSet", 0, 11}, FontCase{600, 1080, u"AdvTabSet", 0, 9},
                      FontCase{400, 1080, u"AdvTabSet", 4, 9}, FontCase{1000, 1080, u"edtSearchBox", 9, 14},
                      FontCase{400, 1080, u"edtSearchBox", 0, 6}, FontCase{600, 1080, u"sttFreeformLabel", 0, 9},
                      FontCase{1000, 1080, u"Other", 9, 0}));

struct ZoomCase
{
    int windowHeight;
    int screenHeight;
    int expected;
};

class TextZoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(TextZoom, HalfwayToTheScreenShare)
{
    const ZoomCase &c = GetParam();
    EXPECT_EQ(scaled(c.windowHeight, c.screenHeight).textZoom, c.expected);
}

// The zoom lies halfway from 100 to the window's share of the screen height. For 600 of 1080 the
// share is 55.56, and (100 + 55.56) / 2 = 77.78 rounds to 78. For 751 of 1080 the result is 84.77,
// which rounds to 85. A window taller than the screen, or a screen height of 0, gives 100.
INSTANTIATE_TEST_SUITE_P(Cases, TextZoom,
                         ::testing::Values(ZoomCase{1000, 1080, 100}, // 96 raised in class 0
                                           ZoomCase{600, 1080, 78}, ZoomCase{751, 1080, 85}, // 69.54 -> 70
                                           ZoomCase{1200, 1080, 100}, ZoomCase{600, 0, 100})); // no screen

struct ControlCase
{
    const char16_t *name;
    QRect expected;
};

class ControlRectsClass0 : public ::testing::TestWithParam<ControlCase> {};

// Window 1000 high, client 1270 x 960, tab strip 50: container 1270 x 833 with
// areaLeft 6, areaTop 62, areaWidth 1257.
TEST_P(ControlRectsClass0, ByName)
{
    EXPECT_EQ(getControlRect(QStringView(GetParam().name), scaled(1000, 1080)), GetParam().expected);
}

// The notebook starts 64 pixels down. The new-tab and delete buttons flank the strip: the strip
// starts at 4 + 44 + 1 = 49, and the delete button starts at 49 + 1172 + 1 = 1222. An unknown name
// gets the fixed rectangle 100, 100, 100 x 100.
INSTANTIATE_TEST_SUITE_P(
    Window1000, ControlRectsClass0,
    ::testing::Values(ControlCase{u"ntbNotebook", QRect(0, 64, 1270, 833)},
                      ControlCase{u"AdvTabSet", QRect(49, 905, 1172, 50)},
                      ControlCase{u"newTabButton", QRect(4, 908, 44, 48)},
                      ControlCase{u"deleteTabButton", QRect(1222, 908, 44, 48)},
                      ControlCase{u"forwardButton", QRect(192, 0, 60, 64)},
                      ControlCase{u"ComboBoxBrowserHistory", QRect(256, 15, 317, 40)},
                      ControlCase{u"edtSearchBox", QRect(1015, 14, 127, 40)},
                      ControlCase{u"searchButton", QRect(1146, 0, 60, 64)},
                      ControlCase{u"settingsButton", QRect(1210, 0, 60, 64)},
                      ControlCase{u"edtRename", QRect(556, 15, 158, 40)},
                      ControlCase{u"pnlMinimizeField", QRect(1205, 87, 44, 44)},
                      ControlCase{u"pnlFreeform", QRect(1, 69, 1267, 58)},
                      ControlCase{u"ButtonFreeformOkay", QRect(967, 3, 140, 50)},
                      ControlCase{u"sttFreeformLabel", QRect(514, 3, 443, 46)},
                      ControlCase{u"ButtonSomething", QRect(100, 100, 100, 100)}));

TEST(ControlRects, SmallWindowBoxes)
{
    // Class 2: icon bar 27, buttons 26 + 2, container 600 wide.
    const TWindowScaling s = scaled(400, 1080, 600, 370, 40);
    // In class 2 the history box and the search box shrink to 16 pixels high, against 40 in class
    // 0.
    EXPECT_EQ(getControlRect(u"ComboBoxBrowserHistory", s), QRect(112, 4, 150, 16));
    EXPECT_EQ(getControlRect(u"edtSearchBox", s), QRect(484, 6, 60, 16));
}

struct DragCase
{
    QRect strip;
    int dy;
    QRect expected;
};

class TabStripDrag : public ::testing::TestWithParam<DragCase> {};

// Window 800 high: the top edge stays at 620 or below; the strip keeps 30 pixels.
TEST_P(TabStripDrag, KeepsLimits)
{
    const DragCase &c = GetParam();
    // The last two arguments are the window height and the container's top of 64. The resulting
    // containerHeight is the strip's new top minus that 64.
    const TTabStripDrag d = dragTabStripEdge(c.strip, c.dy, 800, 64);
    EXPECT_EQ(d.strip, c.expected);
    EXPECT_EQ(d.containerHeight, c.expected.top() - 64);
}

// The strip's bottom, top plus height, stays at 740 (or 790 in the last row); the top moves and
// the height absorbs the difference. In the last row the 150-pixel cap stops the top at 640,
// before the 620 limit is reached.
INSTANTIATE_TEST_SUITE_P(
    Window800, TabStripDrag,
    ::testing::Values(DragCase{QRect(49, 700, 1172, 40), -10, QRect(49, 690, 1172, 50)},
                      DragCase{QRect(49, 700, 1172, 40), -100, QRect(49, 620, 1172, 120)}, // stops at 800 - 180
                      DragCase{QRect(49, 625, 1172, 115), -10, QRect(49, 620, 1172, 120)},
                      DragCase{QRect(49, 600, 1172, 140), -1, QRect(49, 620, 1172, 120)}, // above the limit already
                      DragCase{QRect(49, 700, 1172, 40), 5, QRect(49, 705, 1172, 35)},
                      DragCase{QRect(49, 700, 1172, 40), 20, QRect(49, 710, 1172, 30)}, // stops at 30 high
                      DragCase{QRect(49, 750, 1172, 40), -600, QRect(49, 640, 1172, 150)} // 150 high at most
                      ));

TEST(TabStripDrag, StoredHeightFitsTheSetting)
{
    // The stored height is clamped to 30..150, and values inside that range pass unchanged.
    EXPECT_EQ(tabStripHeightSetting(47), 47);
    EXPECT_EQ(tabStripHeightSetting(300), 150) << "the settings file keeps 30..150";
    EXPECT_EQ(tabStripHeightSetting(-4), 30);
}
