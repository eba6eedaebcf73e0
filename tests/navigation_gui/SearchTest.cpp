// The search box: order of the search, wrapping round to the start page, captions and title
// lines, hidden description lines, stopping, pages kept as data searched without being built,
// and the keyboard staying in the box while a hit is shown selected in its field.
#include "tests/support/WindowTestPeer.h"
#include "model/ElementNames.h"
#include "navigation/CategorySearch.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "tests/navigation_gui/NavigationTestSupport.h"
#include "tests/support/GeneratedCategory.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TableTests.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <cctype>

using namespace navtest;

namespace {

// Each test writes its category to S.qlw and opens a window over it, optionally on another tab.
class Search : public WindowTest
{
protected:
    std::unique_ptr<MainWindow> openWith(const Category &category, int tab = 0)
    {
        auto form = open(write(QStringLiteral("S.qlw"), category));
        // With tab 0 the window stays on the page it opened with.
        if (tab > 0)
            form->part<PageStack>().tabs()->setTabIndex(tab);
        return form;
    }

    static void find(MainWindow &form, const QString &word)
    {
        // The text is set only when it differs, because editing the box ends a running search and
        // sets it back to Idle; calling find twice with the same word therefore goes on to the
        // next hit instead of starting over.
        if (testsupport::control<QLineEdit>(form, "edtSearchBox")->text() != word)
            testsupport::control<QLineEdit>(form, "edtSearchBox")->setText(word);
        form.part<CategorySearch>().startSearch();
    }

    // The box text is green after a hit, red when a round ends without one and black again once
    // the text is edited.
    static QColor boxColour(const MainWindow &form) { return testsupport::control<QLineEdit>(form, "edtSearchBox")->palette().color(QPalette::Text); }

    // Tab on screen, and the selection of field m on the page it shows (start, length).
    static std::tuple<int, int, int> fieldHit(MainWindow &form, int m)
    {
        const int tab = form.part<PageStack>().tabs()->tabIndex();
        // Page numbers for these lookups count from 1, hence the +1 on the tab's page; (-1, -1)
        // means the page has no field m.
        RichEdit *t = form.part<PageStack>().findPageTextField(form.part<PageStack>().tabToPage(tab) + 1, m);
        return {tab, t ? t->selStart() : -1, t ? t->selLength() : -1};
    }

    // Tab on screen, and the selected text of the title line of the page it shows.
    static std::pair<int, QString> titleHit(MainWindow &form)
    {
        const int tab = form.part<PageStack>().tabs()->tabIndex();
        auto *title = qobject_cast<SingleLineEdit *>(form.part<PageStack>().findElement(ElementNames::titleLine(form.part<PageStack>().tabToPage(tab) + 1)));
        // A page without a title line gives a placeholder text, so the comparison fails with a
        // readable value.
        return {tab, title ? title->selectedText() : QStringLiteral("<no title line>")};
    }

    // The window on screen and active, as the user has it: keys go through the window first.
    static void showActive(MainWindow &form)
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // The page stack is taken out of any sizing still in progress before the test sends keys
        // or grabs pixels.
        if (form.part<PageStack>().isSizing())
            WindowTestPeer(form).exitSizeMove();
    }
};

// The two text colours of the search box, as asserted below.
const QColor kGreen(0, 128, 0), kRed(255, 0, 0);

} // namespace

// The match ignores case: "apple" is found at 0 and at 14 ("apple pie and " is 14 characters),
// then at 3 in "an apple" on tab 1; the fourth step wraps back to tab 0 and ends the round red.
TEST_F(Search, TwoHitsInOneFieldThenOnToTheEnd)
{
    auto form = openWith(categoryOf({{QStringLiteral("apple pie and APPLE"), QStringLiteral("pear")},
                                     {QStringLiteral("plum"), QStringLiteral("an apple")}}));
    find(*form, QStringLiteral("apple"));
    EXPECT_EQ(fieldHit(*form, 1), std::make_tuple(0, 0, 5));
    EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Found);
    EXPECT_EQ(boxColour(*form), kGreen);
    find(*form, QStringLiteral("apple"));
    EXPECT_EQ(fieldHit(*form, 1), std::make_tuple(0, 14, 5));
    find(*form, QStringLiteral("apple"));
    EXPECT_EQ(fieldHit(*form, 2), std::make_tuple(1, 3, 5));
    find(*form, QStringLiteral("apple"));
    EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Idle) << "back at the start page";
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 0);
    EXPECT_EQ(boxColour(*form), kRed);
}

// Starting on tab 2 of 4, the search runs 2, 3, wraps to 0, then reaches tab 1, where "quince"
// starts at 4 in "the quince".
TEST_F(Search, HitOnThePageBeforeTheStartPage)
{
    auto form = openWith(categoryOf({{QStringLiteral("x")}, {QStringLiteral("the quince")}, {QStringLiteral("y")},
                                     {QStringLiteral("z")}}),
                         2);
    find(*form, QStringLiteral("quince"));
    EXPECT_EQ(fieldHit(*form, 1), std::make_tuple(1, 4, 6));
}

// An absent word ends on the start tab (1) in red; setting new text clears the colour to black,
// and the next search starts from the tab now shown (0), reaching "c" on tab 2 at 0, length 1.
TEST_F(Search, AbsentWordReturnsToTheStartPageAndNextStartIsNew)
{
    auto form = openWith(categoryOf({{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}}), 1);
    find(*form, QStringLiteral("missing"));
    EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Idle);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 1);
    EXPECT_EQ(boxColour(*form), kRed);
    testsupport::control<QLineEdit>(*form, "edtSearchBox")->setText(QStringLiteral("c"));
    EXPECT_EQ(boxColour(*form), QColor(Qt::black));
    form->part<PageStack>().tabs()->setTabIndex(0);
    find(*form, QStringLiteral("c"));
    EXPECT_EQ(fieldHit(*form, 1), std::make_tuple(2, 0, 1));
}

// On arriving at tab 1 its caption "Recipes" matches, so the search stops with the tab marked and
// no field selection; the next step finds "recipe" at 5 in "more recipes".
TEST_F(Search, CaptionStopsOnArrivalThenItsFieldsAreSearched)
{
    auto form = openWith(categoryOf({{QStringLiteral("x")}, {QStringLiteral("more recipes")}},
                                    {QStringLiteral("Home"), QStringLiteral("Recipes")}));
    find(*form, QStringLiteral("recipe"));
    EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Found);
    EXPECT_EQ(fieldHit(*form, 1), std::make_tuple(1, 0, 0)) << "the page is shown, no field selected";
    EXPECT_EQ(form->part<PageStack>().tabs()->markedTab(), 1) << "the caption is shown selected";
    find(*form, QStringLiteral("recipe"));
    EXPECT_EQ(fieldHit(*form, 1), std::make_tuple(1, 5, 6));
    EXPECT_EQ(form->part<PageStack>().tabs()->markedTab(), -1) << "the mark went on with the search";
}

// The caption of a page-name hit is drawn in the theme's selection colours.
TEST_F(Search, ACaptionHitIsDrawnSelected)
{
    auto form = openWith(categoryOf({{QStringLiteral("x")}, {QStringLiteral("y")}},
                                    {QStringLiteral("Home"), QStringLiteral("Recipes")}));
    showActive(*form);
    const QColor highlight = form->part<PageStack>().tabs()->palette().color(QPalette::Active, QPalette::Highlight);
    const QRect tab = form->part<PageStack>().tabs()->itemRect(1);
    // Pixels of the highlight colour inside tab 1's rectangle: fewer than 50 before the search,
    // more than 200 once its caption is the hit.
    EXPECT_LT(testsupport::pixelsOf(form->part<PageStack>().tabs()->grab().toImage(), tab, highlight), 50) << "nothing marked before the search";
    find(*form, QStringLiteral("recipe"));
    ASSERT_EQ(form->part<PageStack>().tabs()->tabIndex(), 1);
    EXPECT_GT(testsupport::pixelsOf(form->part<PageStack>().tabs()->grab().toImage(), tab, highlight), 200);
    // Another tab chosen by the user ends the mark.
    form->part<PageStack>().tabs()->setTabIndex(0);
    EXPECT_EQ(form->part<PageStack>().tabs()->markedTab(), -1);
}

// The start page's caption matches at the start of a round, and the next step ends the round as
// not found instead of matching it a second time on the way back; the second pass checks that the
// next round does the same.
TEST_F(Search, StartPageCaptionCountsOncePerRound)
{
    auto form = openWith(categoryOf({{QStringLiteral("x")}, {QStringLiteral("y")}},
                                    {QStringLiteral("Garden"), QStringLiteral("Other")}));
    for (int round = 0; round < 2; ++round) {
        find(*form, QStringLiteral("garden"));
        EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Found) << round;
        EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 0);
        EXPECT_EQ(form->part<PageStack>().tabs()->markedTab(), 0) << round;
        find(*form, QStringLiteral("garden"));
        EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Idle) << round << ": the round ends as not found";
        EXPECT_EQ(boxColour(*form), kRed);
    }
}

TEST_F(Search, HiddenDescriptionIsSkippedAndLongLinesAreSearchedToTheEnd)
{
    Category c = categoryOf({{QStringLiteral("x"), QStringLiteral("y")}, {QStringLiteral("z")}});
    // The hidden description holds the word, yet the search must end without a hit.
    c.pages[0].fields[0].descriptionVisible = false;
    c.pages[0].fields[0].descriptionText = QStringLiteral("secret");
    // The second "MARK" starts at 4 + 400 = 404, well past the line's visible width.
    const QString longLine = QStringLiteral("mark") + QString(400, u'.') + QStringLiteral("MARK");
    c.pages[1].fields[0].descriptionText = longLine;
    auto form = openWith(c);
    find(*form, QStringLiteral("secret"));
    EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Idle);
    EXPECT_EQ(boxColour(*form), kRed);

    find(*form, QStringLiteral("mark"));
    // Description line of field 1 on page 2, where both hits lie.
    SingleLineEdit *line = form->part<PageStack>().getDescriptionLine(2, 1);
    EXPECT_EQ(line->selectionStart(), 0);
    find(*form, QStringLiteral("mark"));
    EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Found);
    EXPECT_EQ(line->selectionStart(), 404) << "a second hit far along the same line";
    EXPECT_EQ(line->selectedText(), QStringLiteral("MARK"));
}

TEST_F(Search, EditingTheBoxAfterAHitStartsANewSearch)
{
    auto form = openWith(categoryOf({{QStringLiteral("fig fig")}, {QStringLiteral("fig")}}));
    find(*form, QStringLiteral("fig"));
    find(*form, QStringLiteral("fig"));
    EXPECT_EQ(fieldHit(*form, 1), std::make_tuple(0, 4, 3));
    testsupport::control<QLineEdit>(*form, "edtSearchBox")->setText(QStringLiteral("FIG"));
    EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Idle);
    find(*form, QStringLiteral("FIG"));
    EXPECT_EQ(fieldHit(*form, 1), std::make_tuple(0, 0, 3)) << "from the page on screen again";
}

TEST_F(Search, EscStopsARunningSearch)
{
    auto form = openWith(categoryOf({{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("needle")}}));
    // A yield interval of 0 lets the search handle pending events at each step, so the Esc posted
    // below reaches the box while the search is still running.
    form->part<CategorySearch>().setYieldInterval(0);
    testsupport::control<QLineEdit>(*form, "edtSearchBox")->setText(QStringLiteral("needle"));
    // Posted, not sent, so the key stays queued until the search processes events.
    QCoreApplication::postEvent(testsupport::control<QLineEdit>(*form, "edtSearchBox"), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    form->part<CategorySearch>().startSearch();
    EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Idle);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 0) << "stopped before the hit";
    // A stopped search shows neither the found nor the not-found colour.
    EXPECT_NE(boxColour(*form), kRed);
    EXPECT_NE(boxColour(*form), kGreen);
}

// Six two-field pages with "walnut" in field 2 of page 5, at 4 in "the walnut".
TEST_F(Search, PagesKeptAsDataAreSearchedWithoutBuildingThem)
{
    QList<QStringList> pages;
    for (int p = 1; p <= 6; ++p)
        pages.append({QStringLiteral("page %1").arg(p), QStringLiteral("more")});
    pages[4][1] = QStringLiteral("the walnut");
    auto form = openWith(categoryOf(pages));
    find(*form, QStringLiteral("walnut"));
    EXPECT_EQ(fieldHit(*form, 2), std::make_tuple(4, 4, 6));
    for (int N : {2, 3, 4, 6})
        EXPECT_TRUE(form->part<PageStack>().isPagePending(N)) << N;
    // Number of field texts the search's cache has converted so far.
    const int conversions = form->part<CategorySearch>().textCache().conversions();
    EXPECT_GT(conversions, 0);
    testsupport::control<QLineEdit>(*form, "edtSearchBox")->setText(QStringLiteral("absent"));
    find(*form, QStringLiteral("absent"));
    find(*form, QStringLiteral("absent"));
    // Page 6 has two fields, hence exactly two more conversions; the first "absent" round reads
    // page 6 for the first time and the second round converts nothing new.
    EXPECT_EQ(form->part<CategorySearch>().textCache().conversions(), conversions + 2)
        << "only page 6 was new to the cache; the others were read once";
    EXPECT_TRUE(form->part<PageStack>().isPagePending(6));
}

TEST_F(Search, HitInTheLastFieldOfPageFifty)
{
    Category c = generated::makeCategory(9);
    // Reference into field 9 of page 50, edited in place before the file is written.
    QByteArray &rtf = c.pages[49].fields[8].content;
    // "zebra " goes in front of the last "step\par", so the word ends up in the field's text close
    // to its end.
    rtf.insert(rtf.lastIndexOf("step\\par"), "zebra ");
    auto form = openWith(c);
    find(*form, QStringLiteral("zebra"));
    EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Found);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 49);
    // The hit is selected at some offset after the start of the field.
    EXPECT_GT(std::get<1>(fieldHit(*form, 9)), 0);
}

// ------------------------------------------------------------------ title lines

namespace {

// One row of the title-line table, named by name in the test output.
struct TitleCase {
    const char *name;
    QStringList titles;   // by tab; the category has as many pages
    int hiddenTitleTab;   // -1: every title line visible
    int startTab;
    int expectedTab;      // -1: not found
    QString expectedSelection;
};

class SearchTitles : public Search, public ::testing::WithParamInterface<TitleCase>
{
};

// The search word is "falcon" in every row, so each expected selection keeps the title's own case.
const TitleCase titleCases[] = {
    {"on a later page", {QString(), QStringLiteral("Project Falcon notes")}, -1, 0, 1, QStringLiteral("Falcon")},
    {"on the start page, before its fields", {QStringLiteral("falcon plan"), QString()}, -1, 0, 0, QStringLiteral("falcon")},
    {"on the page before the start page", {QString(), QStringLiteral("The FALCON"), QString()}, -1, 2, 1, QStringLiteral("FALCON")},
    {"on a page kept as data",
     {QString(), QString(), QString(), QString(), QStringLiteral("Falcon"), QString()}, -1, 0, 4, QStringLiteral("Falcon")},
    {"a hidden title line is not searched", {QString(), QStringLiteral("Project Falcon notes")}, 1, 0, -1, QString()},
};

} // namespace

TEST_P(SearchTitles, Case)
{
    const TitleCase &c = GetParam();
    QList<QStringList> pages;
    // Field texts never contain "falcon", so any hit must come from a title line.
    for (qsizetype i = 0; i < c.titles.size(); ++i)
        pages.append({QStringLiteral("field %1").arg(i + 1), QStringLiteral("more")});
    Category category = categoryOf(pages);
    for (qsizetype i = 0; i < c.titles.size(); ++i) {
        category.pages[size_t(i)].titleText = c.titles.at(i);
        // Only the row's hiddenTitleTab gets an invisible title line; -1 matches no page.
        category.pages[size_t(i)].titleVisible = i != c.hiddenTitleTab;
    }
    // The category is written only after the titles are set, since openWith serializes it.
    auto form = openWith(category, c.startTab);
    find(*form, QStringLiteral("falcon"));
    if (c.expectedTab < 0) {
        EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Idle) << c.name;
        EXPECT_EQ(boxColour(*form), kRed) << c.name;
        return;
    }
    EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Found) << c.name;
    EXPECT_EQ(titleHit(*form), std::make_pair(c.expectedTab, c.expectedSelection)) << c.name;
    // A title hit leaves field 1 of that page without a selection.
    EXPECT_EQ(fieldHit(*form, 1), std::make_tuple(c.expectedTab, 0, 0)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, SearchTitles, ::testing::ValuesIn(titleCases),
                         testsupport::RowName());

// A caption and a title line that both hold the word: the caption stops the search on arrival,
// the title line next, then the fields.
TEST_F(Search, CaptionThenTitleThenFields)
{
    // Page 2 has the caption "Falcon", the title "Project Falcon notes" and "falcon eggs" in field
    // 1.
    Category c = categoryOf({{QStringLiteral("x")}, {QStringLiteral("falcon eggs")}},
                            {QStringLiteral("Home"), QStringLiteral("Falcon")});
    c.pages[1].titleText = QStringLiteral("Project Falcon notes");
    auto form = openWith(c);
    find(*form, QStringLiteral("falcon"));
    EXPECT_EQ(form->part<PageStack>().tabs()->markedTab(), 1);
    // The first stop is the caption, so nothing is selected in the title line yet.
    EXPECT_EQ(titleHit(*form), std::make_pair(1, QString()));
    find(*form, QStringLiteral("falcon"));
    EXPECT_EQ(form->part<PageStack>().tabs()->markedTab(), -1);
    // The second step moves the mark from the caption to "Falcon" in the title line.
    EXPECT_EQ(titleHit(*form), std::make_pair(1, QStringLiteral("Falcon")));
    find(*form, QStringLiteral("falcon"));
    EXPECT_EQ(titleHit(*form), std::make_pair(1, QString())) << "the title's hit is taken back";
    // The third step clears the title selection and selects "falcon" at 0, length 6, in the field.
    EXPECT_EQ(fieldHit(*form, 1), std::make_tuple(1, 0, 6));
    find(*form, QStringLiteral("falcon"));
    // Nothing else on any page matches, so the fourth step ends the round.
    EXPECT_EQ(form->part<CategorySearch>().state(), SearchState::Idle);
}

// ------------------------------------------------------------------ the keyboard stays in the box

namespace {

// Three ways of starting a search step: F3 in a field, the search button while a field has focus,
// or Enter in the box.
enum class StartBy { F3InTheField, ButtonWhileInTheField, EnterInTheBox };

struct KeyboardCase {
    const char *name;
    StartBy start;
    QString boxAfterTyping; // the box's text after "report" is typed behind the search step
};

class SearchKeyboard : public Search, public ::testing::WithParamInterface<KeyboardCase>
{
};

const KeyboardCase keyboardCases[] = {
    // From the field the box's text is selected, so the word typed is a new search word.
    {"F3 in the field", StartBy::F3InTheField, QStringLiteral("report")},
    {"the button while in the field", StartBy::ButtonWhileInTheField, QStringLiteral("report")},
    // Already in the box, the caret stays where the user left it.
    {"Enter in the box", StartBy::EnterInTheBox, QStringLiteral("milkreport")},
};

} // namespace

TEST_P(SearchKeyboard, TypingAfterASearchStepGoesToTheBoxNotTheHit)
{
    const KeyboardCase &c = GetParam();
    auto form = openWith(categoryOf({{QStringLiteral("buy milk"), QStringLiteral("x")}, {QStringLiteral("milk again")}}));
    showActive(*form);
    RichEdit *note = form->part<PageStack>().findPageTextField(form->part<PageStack>().tabToPage(0) + 1, 1);
    ASSERT_NE(note, nullptr);
    testsupport::control<QLineEdit>(*form, "edtSearchBox")->setText(QStringLiteral("milk"));
    // Focus starts in the box only for the Enter row; the other rows start in the first field.
    QWidget *start = c.start == StartBy::EnterInTheBox ? static_cast<QWidget *>(testsupport::control<QLineEdit>(*form, "edtSearchBox")) : note;
    start->setFocus(Qt::MouseFocusReason);
    // The focus change is handled before it is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), start);
    switch (c.start) {
    case StartBy::F3InTheField: QTest::keyClick(note, Qt::Key_F3); break;
    case StartBy::ButtonWhileInTheField: testsupport::control<QToolButton>(*form, "searchButton")->click(); break;
    case StartBy::EnterInTheBox: QTest::keyClick(testsupport::control<QLineEdit>(*form, "edtSearchBox"), Qt::Key_Return); break;
    }
    ASSERT_EQ(form->part<CategorySearch>().state(), SearchState::Found) << c.name;
    EXPECT_EQ(fieldHit(*form, 1), std::make_tuple(0, 4, 4)) << c.name << ": the hit is shown selected";
    // Whichever way the step started, the keyboard ends up in the box while the hit is shown
    // selected in the field.
    EXPECT_EQ(QApplication::focusWidget(), testsupport::control<QLineEdit>(*form, "edtSearchBox")) << c.name;

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("report"));
    // Typing must not replace the selected "milk" in the field.
    EXPECT_EQ(note->plainText(), QStringLiteral("buy milk")) << c.name;
    EXPECT_EQ(testsupport::control<QLineEdit>(*form, "edtSearchBox")->text(), c.boxAfterTyping) << c.name;
    // With the field untouched, the category is not marked as modified.
    EXPECT_FALSE(form->part<CategorySession>().isModified()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, SearchKeyboard, ::testing::ValuesIn(keyboardCases),
                         testsupport::RowName());

// F3 goes on from the hit shown; the earlier hit's selection is taken back, so the one shown
// selected is the current one.
TEST_F(Search, F3GoesOnAndOnlyTheCurrentHitIsSelected)
{
    auto form = openWith(categoryOf({{QStringLiteral("buy milk"), QStringLiteral("milk shake")}}));
    showActive(*form);
    RichEdit *first = form->part<PageStack>().findPageTextField(form->part<PageStack>().tabToPage(0) + 1, 1);
    testsupport::control<QLineEdit>(*form, "edtSearchBox")->setText(QStringLiteral("milk"));
    first->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(first, Qt::Key_F3);
    ASSERT_EQ(fieldHit(*form, 1), std::make_tuple(0, 4, 4));
    // The second F3 goes to whatever has focus, which is the box after the first step, so F3 goes
    // on from there as well.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    EXPECT_EQ(fieldHit(*form, 2), std::make_tuple(0, 0, 4));
    // The first field's hit is deselected once the hit moves to field 2.
    EXPECT_EQ(first->selLength(), 0);
    EXPECT_EQ(QApplication::focusWidget(), testsupport::control<QLineEdit>(*form, "edtSearchBox"));
}

// The hit is drawn in the theme's selection colours in a field that has no focus, also where
// the theme draws an unfocused selection faintly or not at all (a dark theme's inactive
// selection is often the colour of the background).
namespace {

struct ThemeCase {
    const char *name;
    QColor window, text, highlight, highlightedText, inactiveHighlight;
};

class SearchTheme : public Search, public ::testing::WithParamInterface<ThemeCase>
{
protected:
    // The application palette is global, so the one saved at construction is put back before the
    // next test.
    void TearDown() override
    {
        QApplication::setPalette(m_saved);
        Search::TearDown();
    }
    // Saved when the fixture is built, before the test body sets its own palette.
    QPalette m_saved = QApplication::palette();
};

const ThemeCase themeCases[] = {
    {"light", QColor(0xef, 0xef, 0xef), Qt::black, QColor(0x30, 0x8c, 0xc6), Qt::white, QColor(0xff, 0xff, 0xff)},
    {"dark", QColor(0x35, 0x35, 0x35), Qt::white, QColor(0x2a, 0x82, 0xda), Qt::white, QColor(0x35, 0x35, 0x35)},
};

} // namespace

TEST_P(SearchTheme, TheHitIsDrawnSelectedInAFieldWithoutFocus)
{
    const ThemeCase &c = GetParam();
    QPalette p = QApplication::palette();
    // Active and Inactive groups get the same colours except Highlight, where the inactive one is
    // the row's inactiveHighlight; in the dark row that equals its window colour.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c.window);
        p.setColor(group, QPalette::WindowText, c.text);
        p.setColor(group, QPalette::Highlight, group == QPalette::Active ? c.highlight : c.inactiveHighlight);
        p.setColor(group, QPalette::HighlightedText, c.highlightedText);
    }
    QApplication::setPalette(p);
    auto form = openWith(categoryOf({{QStringLiteral("buy milk and bread"), QStringLiteral("x")}}));
    showActive(*form);
    RichEdit *note = form->part<PageStack>().findPageTextField(form->part<PageStack>().tabToPage(0) + 1, 1);
    testsupport::control<QLineEdit>(*form, "edtSearchBox")->setText(QStringLiteral("milk"));
    note->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(note, Qt::Key_F3);
    ASSERT_EQ(fieldHit(*form, 1), std::make_tuple(0, 4, 4));
    // The hit is checked in a field that has lost focus to the box, where the inactive colours
    // would apply.
    ASSERT_FALSE(note->hasFocus());

    // "buy " is 4 characters, so positions 4 and 8 bound "milk"; the union of the two cursor
    // rectangles covers the word.
    QTextCursor from(note->document()), to(note->document());
    from.setPosition(4);
    to.setPosition(8);
    const QRect hit = note->cursorRect(from).united(note->cursorRect(to));
    const QImage image = note->viewport()->grab().toImage();
    const int selected = testsupport::pixelsOf(image, hit, c.highlight);
    // More than a third of the word's rectangle must be in the active highlight colour, even
    // though the field has no focus.
    EXPECT_GT(selected, hit.width() * hit.height() / 3) << c.name << ": hit " << hit.width() << "x" << hit.height();
    // The word is drawn on it in the theme's selected-text colour (white here; its glyphs are
    // smoothed, so their pixels are nearly white).
    int light = 0;
    // The rectangle is inset a little from its edges before glyph pixels are counted.
    const QRect inside = hit.adjusted(1, 1, -2, -1);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            light += image.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(light, 10) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, SearchTheme, ::testing::ValuesIn(themeCases),
                         [](const auto &info) { return std::string(info.param.name); });
