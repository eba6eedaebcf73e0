/*
 * Steps a word search through the category on screen, one element at a time, and shows each hit
 * selected in its widget. continueSearch calls performSearchInFields while the state stays
 * Running. Each step either looks in one title, description or field of the current tab, or moves
 * to the next tab and checks its caption. Text comes from the stored model while a page is
 * pending, and from its widgets once built. A hit sets Found, which ends the loop but keeps m_tab,
 * m_element and m_offset, so the next continueSearch goes on after it; initNewSearch resets them.
 * selectMatch serves the find-in-all list and selects one indexed match directly.
 */
#include "navigation/CategorySearch.h"
#include "app/Identity.h"
#include "layout/PageModes.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "model/ElementNames.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

using namespace navigation;

namespace {

// Only the text colour changes; the other palette roles stay as the theme sets them. Green marks a
// found word and red the end of a round.
void setBoxColour(QLineEdit *box, const QColor &colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Text, colour);
    box->setPalette(p);
}

// A text field without the focus draws its selection in the inactive colours, which many
// themes make faint or the same as the background (dark themes above all). A hit is shown in
// an element that keeps no focus, so that element draws it in the theme's ordinary selection
// colours.
void drawSelectionAsActive(QWidget *element)
{
    QPalette p = element->palette();
    // setPalette runs only when a brush was actually copied, so an element whose inactive colours
    // already match the active ones is left untouched.
    bool changed = false;
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        const QBrush active = p.brush(QPalette::Active, role);
        if (p.brush(QPalette::Inactive, role) != active) {
            p.setBrush(QPalette::Inactive, role, active);
            changed = true;
        }
    }
    if (changed)
        element->setPalette(p);
}

} // namespace

CategorySearch::CategorySearch(PageStack &pages, CategorySession &session, PageModes &modes, QLineEdit *searchBox,
                               QToolButton *searchButton, QObject *parent)
    : QObject(parent), m_pages(pages), m_session(session), m_modes(modes), m_box(searchBox), m_button(searchButton)
{
    wireSearchBox();
}

void CategorySearch::setState(State state)
{
    // A repeated state emits nothing, so stateChanged fires only on a real change; the loop in
    // continueSearch reads m_state directly.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

CategorySearch::~CategorySearch() = default;

// Lists what the search walks on a tab, in page order: the title line if shown, then for each
// field its description line if shown, then the field itself. A tab outside 0..pageCount-1 gives
// an empty list.
QList<CategorySearch::Element> CategorySearch::elementsOfTab(int tab) const
{
    // The title line first, as the page shows it above its fields.
    QList<Element> list;
    if (tab < 0 || tab >= m_pages.pageCount())
        return list;
    // tabToPage is 0-based, so +1 gives the 1-based page number that the element names and the
    // pending-page calls take.
    const int N = m_pages.tabToPage(tab) + 1;
    // A pending page has no widgets yet, so visibility comes from its stored flags, and every
    // stored field is listed.
    if (m_pages.isPagePending(N)) {
        const storage::CategoryPage &page = *m_pages.pendingPage(N);
        if (page.titleVisible)
            list.append({Kind::Title, 0});
        // Fields are numbered 1..fields.size(), and field k is stored at fields[k-1].
        for (int k = 1; k <= int(page.fields.size()); ++k) {
            if (page.fields[size_t(k - 1)].descriptionVisible)
                list.append({Kind::Description, k});
            list.append({Kind::Field, k});
        }
        return list;
    }
    if (const QWidget *title = m_pages.findElement(ElementNames::titleLine(N)); title && !title->isHidden())
        list.append({Kind::Title, 0});
    // On a built page the first missing or hidden field ends the list. With fields 1 to 3 shown
    // and field 4 hidden, field 5 is never looked at.
    for (int m = 1; m <= kMaxFields; ++m) {
        const QWidget *t = m_pages.findPageTextField(N, m);
        if (!t || t->isHidden())
            break;
        const QWidget *d = m_pages.findElement(ElementNames::descriptionLine(N, m));
        if (d && !d->isHidden())
            list.append({Kind::Description, m});
        list.append({Kind::Field, m});
    }
    return list;
}

// Only Title gives the title line's name; any other kind gives a description line's name.
QString CategorySearch::lineName(int page, const Element &e)
{
    return e.kind == Kind::Title ? ElementNames::titleLine(page) : ElementNames::descriptionLine(page, e.field);
}

// Returns an empty string when the widget is missing or is not of the expected class.
QString CategorySearch::elementText(int tab, const Element &e)
{
    const int N = m_pages.tabToPage(tab) + 1;
    if (m_pages.isPagePending(N)) {
        const storage::CategoryPage &page = *m_pages.pendingPage(N);
        if (e.kind == Kind::Title)
            return page.titleText;
        const storage::CategoryField &f = page.fields[size_t(e.field - 1)];
        if (e.kind == Kind::Description)
            return f.descriptionText;
        // An empty field gives empty text without asking the cache; otherwise m_cache turns the
        // stored content into plain text, given the page and field numbers.
        return f.isEmpty ? QString() : m_cache.plainText(N, e.field, f.content);
    }
    if (e.kind == Kind::Field) {
        const auto *t = qobject_cast<const RichEdit *>(m_pages.findPageTextField(N, e.field));
        return t ? t->plainText() : QString();
    }
    const auto *d = qobject_cast<const SingleLineEdit *>(m_pages.findElement(lineName(N, e)));
    return d ? d->text() : QString();
}

// A tab out of range falls back to tab 0. The index is set only when it differs, so the tab on
// screen is not set again.
void CategorySearch::showTab(int tab)
{
    if (tab < 0 || tab >= m_pages.pageCount())
        tab = 0;
    if (m_pages.tabs()->tabIndex() != tab)
        m_pages.tabs()->setTabIndex(tab); // shows and builds the page
}

// Finds the word again, from offset `from`, in the built widget, because a pending page was
// searched in its model. Returns false when the widget is gone or no longer holds the word there,
// and performSearchInFields then moves on. On success m_offset lands just past the hit: a 4-letter
// word at 10 makes it 14.
bool CategorySearch::showHit(int tab, const Element &e, qsizetype from)
{
    showTab(tab);
    const int N = m_pages.tabToPage(tab) + 1;
    // The page is built now: the hit is taken from the widget, which is what the user sees.
    if (e.kind == Kind::Field) {
        auto *t = qobject_cast<RichEdit *>(m_pages.findPageTextField(N, e.field));
        if (!t)
            return false;
        const qsizetype at = findInFieldText(t->plainText(), m_word, from);
        if (at < 0)
            return false;
        selectInElement(t, at, m_word.size(), false);
        m_offset = at + m_word.size();
        return true;
    }
    auto *d = qobject_cast<SingleLineEdit *>(m_pages.findElement(lineName(N, e)));
    if (!d)
        return false;
    const qsizetype at = findInLine(d->text(), m_word, from);
    if (at < 0)
        return false;
    selectInElement(d, at, m_word.size(), false);
    m_offset = at + m_word.size();
    return true;
}

void CategorySearch::selectInElement(QWidget *element, qsizetype position, qsizetype length, bool takeFocus)
{
    // The previous hit's selection is taken back first, so at most one hit is shown selected at a
    // time.
    clearShownHit();
    if (takeFocus)
        element->setFocus();
    else
        drawSelectionAsActive(element);
    if (auto *t = qobject_cast<RichEdit *>(element)) {
        t->setSelection(int(position), int(length));
        t->scrollCaretIntoView();
    } else if (auto *d = qobject_cast<SingleLineEdit *>(element)) {
        d->setSelection(int(position), int(length));
    }
    // Kept so clearShownHit can tell whether the selection is still the one put there.
    m_hitElement = element;
    m_hitStart = position;
    m_hitLength = length;
}

void CategorySearch::clearShownHit()
{
    // Any marked caption is cleared, whether or not an element was recorded.
    m_pages.tabs()->setMarkedTab(-1);
    // m_hitElement is a QPointer, so a widget destroyed since reads as null and is skipped.
    QWidget *element = m_hitElement;
    m_hitElement = nullptr;
    // An element the user has gone into keeps its selection, and so does one whose selection no
    // longer matches the stored start and length.
    if (!element || element->hasFocus())
        return;
    if (auto *t = qobject_cast<RichEdit *>(element)) {
        // The caret moves to the end of the hit, dropping the selection: a hit at 10 of length 4
        // leaves the caret at 14.
        if (t->selStart() == m_hitStart && t->selLength() == m_hitLength)
            t->setSelection(int(m_hitStart + m_hitLength), 0);
    } else if (auto *d = qobject_cast<SingleLineEdit *>(element)) {
        if (d->selStart() == m_hitStart && d->selLength() == m_hitLength)
            d->deselect();
    }
}

bool CategorySearch::selectMatch(int tab, IndexedPart part, int field, int occurrence, const SearchQuery &query)
{
    if (tab < 0 || tab >= m_pages.pageCount())
        return false;
    showTab(tab);
    const int N = m_pages.tabToPage(tab) + 1;
    // The page's widgets are built even if it was pending, since the match is looked up in them.
    m_pages.ensurePageBuilt(N);
    QWidget *element = nullptr;
    QString text;
    switch (part) {
    // A page-name hit has no element; it only marks the tab's caption.
    case IndexedPart::PageName:
        clearShownHit();
        m_pages.tabs()->setMarkedTab(tab);
        return true;
    case IndexedPart::Title:
        if (auto *e = qobject_cast<SingleLineEdit *>(m_pages.findElement(ElementNames::titleLine(N)))) {
            element = e;
            text = e->text();
        }
        break;
    case IndexedPart::Description:
        if (auto *e = qobject_cast<SingleLineEdit *>(m_pages.findElement(ElementNames::descriptionLine(N, field)))) {
            element = e;
            text = e->text();
        }
        break;
    case IndexedPart::Field:
        if (RichEdit *e = m_pages.findPageTextField(N, field)) {
            element = e;
            text = e->plainText();
        }
        break;
    }
    // A wrong widget class leaves element null, so it fails here like a missing or hidden one.
    if (!element || element->isHidden())
        return false;
    // The widget's text, not the index's: it is what the user sees (and may differ in details).
    const auto matches = findMatches(text, query);
    if (matches.isEmpty()) {
        // With no match the focus still goes to the element the hit named.
        element->setFocus();
        return false;
    }
    // occurrence is clamped into 0..size-1. With 3 matches, 5 picks index 2 and -1 picks index 0;
    // each match is a (start, length) pair.
    const auto &m = matches.at(std::clamp<qsizetype>(occurrence, 0, matches.size() - 1));
    selectInElement(element, m.first, m.second, true);
    return true;
}

void CategorySearch::initNewSearch()
{
    // The page modes are left and the category saved before any text is read.
    m_modes.leave();
    m_session.saveCategory();
    clearShownHit();
    // An empty box becomes a single space, so m_word is never empty.
    if (m_box->text().isEmpty())
        m_box->setText(QStringLiteral(" "));
    m_word = m_box->text();
    // A negative tab index (no current tab) is raised to 0.
    m_startTab = std::max(0, m_pages.tabs()->tabIndex());
    m_tab = m_startTab;
    m_element = 0;
    m_offset = 0;
    m_pagesVisited = 0;
    m_startCaptionCounted = false;
    m_roundComplete = false;
    // No field keeps a selection from an earlier search; pages kept as data have none.
    for (int t = 0; t < m_pages.pageCount(); ++t) {
        const int N = m_pages.tabToPage(t) + 1;
        if (m_pages.isPagePending(N))
            continue;
        for (int m = 1; m <= kMaxFields; ++m) {
            RichEdit *f = m_pages.findPageTextField(N, m);
            if (!f)
                break;
            f->setSelection(0, 0);
        }
    }
}

// Runs steps until the state leaves Running: a hit gives Found, while the end of a round or Esc
// gives Idle. The application-wide filter is installed only for the loop, so Esc is caught from
// any widget while processEvents runs in yieldIfDue.
void CategorySearch::continueSearch()
{
    setState(State::Running);
    // The word is read again, so continuing always searches the box's current text.
    m_word = m_box->text();
    clearShownHit();
    qApp->installEventFilter(this);
    m_sinceYield.start();
    while (m_state == State::Running) {
        performSearchInFields();
        if (m_state == State::Running)
            yieldIfDue();
    }
    qApp->removeEventFilter(this);
}

// With m_yieldMs at 15, pending events are handled about every 15 ms of searching; with 0, after
// every step.
void CategorySearch::yieldIfDue()
{
    if (m_sinceYield.elapsed() < m_yieldMs)
        return;
    // Esc, a change of the box or a category switch make the search idle in here.
    QCoreApplication::processEvents();
    m_sinceYield.restart();
}

bool CategorySearch::eventFilter(QObject *watched, QEvent *event)
{
    // Esc is consumed only while a search runs, so it reaches no widget; every other event passes
    // on.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && m_state == State::Running) {
        setState(State::Idle);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CategorySearch::performSearchInFields()
{
    // With no pages there is nothing to search, and the search goes idle.
    if (m_pages.pageCount() < 1) {
        setState(State::Idle);
        return;
    }
    // Set by arriveAtPage once back at the start page; this step only finishes the round.
    if (m_roundComplete) {
        endRound();
        return;
    }
    const QList<Element> elements = elementsOfTab(m_tab);
    if (m_element < elements.size()) {
        const Element &e = elements.at(m_element);
        const QString text = elementText(m_tab, e);
        // Fields and single lines use different finders. The search starts at m_offset: 0 for a
        // fresh element, or just past the last hit.
        const qsizetype at = e.kind == Kind::Field ? findInFieldText(text, m_word, m_offset) : findInLine(text, m_word, m_offset);
        // A hit counts only if showHit also finds it in the widget; otherwise the rest of this
        // element is skipped.
        if (at >= 0 && showHit(m_tab, e, m_offset)) {
            searchFoundWord();
            return;
        }
        ++m_element;
        m_offset = 0;
        return;
    }
    // The end of the page: on to the next tab, wrapping from the last to the first.
    m_tab = m_tab > m_pages.pageCount() - 2 ? 0 : m_tab + 1;
    m_element = 0;
    m_offset = 0;
    ++m_pagesVisited;
    arriveAtPage();
}

void CategorySearch::arriveAtPage()
{
    const QString caption = m_pages.tabs()->caption(m_tab);
    // m_pagesVisited exceeds pageCount-1 only after every tab has been left once. With 3 pages,
    // starting at tab 1, the steps go to tabs 2, 0 and 1, and the count is then 3.
    if (m_pagesVisited > m_pages.pageCount() - 1) {
        // Back at the start page. Its caption counts once per round, then the round ends.
        m_roundComplete = true;
        // The start page's caption is reported at most once per round.
        if (!m_startCaptionCounted && captionContains(caption, m_word)) {
            m_startCaptionCounted = true;
            showTab(m_startTab);
            m_pages.tabs()->setMarkedTab(m_startTab);
            searchFoundWord();
            return;
        }
        endRound();
        return;
    }
    // A caption hit marks the tab but leaves m_element at 0, so the next step searches that page's
    // elements.
    if (captionContains(caption, m_word)) {
        showTab(m_tab);
        m_pages.tabs()->setMarkedTab(m_tab);
        searchFoundWord();
    }
}

// Returns to the start tab (tab 0 if it no longer exists) and resets every counter, so the next
// continueSearch begins a fresh round. It ends with a beep, a red box and the Idle state.
void CategorySearch::endRound()
{
    m_roundComplete = false;
    m_pagesVisited = 0;
    m_startCaptionCounted = false;
    m_tab = m_startTab < m_pages.pageCount() ? m_startTab : 0;
    m_element = 0;
    m_offset = 0;
    showTab(m_tab);
    QApplication::beep();
    setBoxColour(m_box, QColor(255, 0, 0));
    // The focus goes to the box only while the box and its window are visible.
    if (m_box->window()->isVisible() && m_box->isVisible())
        m_box->setFocus();
    setState(State::Idle);
}

void CategorySearch::searchFoundWord()
{
    // Found ends the loop in continueSearch.
    setState(State::Found);
    setBoxColour(m_box, QColor(0, 128, 0));
}
