#pragma once
// The search box's search through the category on screen: the title line, description lines
// and fields of every page in tab order, wrapping round, and the page captions. Pages kept as
// data are searched in their model and built only when a hit is shown there.
//
// A hit is shown selected in its element without taking the keyboard there: the search box
// keeps the focus, so the next word typed is a new search word and never replaces the hit.
// A hit on a page name marks that tab's caption.
//
// The search box and its button start and continue it (SearchBox.cpp).
#include "model/WindowModes.h"
#include "navigation/FolderIndex.h"
#include "navigation/SearchText.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class CategorySession;
class PageStack;
class QLineEdit;
class QToolButton;
class PageModes;

class CategorySearch : public QObject
{
    Q_OBJECT
public:
    using State = SearchState;

    // Takes over the search box and its button: Enter and the button search.
    CategorySearch(PageStack &pages, CategorySession &session, PageModes &modes, QLineEdit *searchBox,
                   QToolButton *searchButton, QObject *parent = nullptr);
    ~CategorySearch() override;

    // Enter in the box, the button, F3: a new search for the box's word, or the next hit of the
    // search under way. The keyboard goes to the box (SearchBox.cpp).
    void startSearch();

    State state() const { return m_state; }
    // Ends a running search (or forgets the hit shown): the next search starts anew.
    void stop() { setState(State::Idle); }

    void initNewSearch();
    void continueSearch();
    // One step: one element, or the move to the next page.
    void performSearchInFields();
    void searchFoundWord();

    // Shows the page at tab and selects, in its element (part and field), the occurrence-th
    // match of query, or the last one when there are fewer, with the focus in that element (the
    // user chose to go there); a page name marks the tab's caption. False when the element or
    // the match is not there (the page is shown anyway).
    bool selectMatch(int tab, navigation::IndexedPart part, int field, int occurrence,
                     const navigation::SearchQuery &query);

    // Pending events are handled at most this often while a search runs (0: after every step).
    void setYieldInterval(int milliseconds) { m_yieldMs = milliseconds; }
    navigation::FieldTextCache &textCache() { return m_cache; }

Q_SIGNALS:
    void stateChanged(SearchState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Title, Description, Field };
    struct Element {
        Kind kind = Kind::Field;
        int field = 0; // 1-based field number on its page (0 for the title line)
    };
    QList<Element> elementsOfTab(int tab) const;
    // The element name of a title or description line of page `page`.
    static QString lineName(int page, const Element &e);
    QString elementText(int tab, const Element &e);
    bool showHit(int tab, const Element &e, qsizetype from);
    // Selects length characters at position in element and scrolls them into view; with
    // takeFocus false the element does not get the focus and shows the selection all the same.
    void selectInElement(QWidget *element, qsizetype position, qsizetype length, bool takeFocus);
    // Takes back the selection of the hit shown last, and the mark of a caption, unless the user
    // has gone into that element since.
    void clearShownHit();
    void arriveAtPage();
    void endRound();
    void showTab(int tab);
    void yieldIfDue();

    void setState(State state);
    void wireSearchBox();
    // The word in the box changed: the next search is a new one.
    void resetForNewText();

    PageStack &m_pages;
    CategorySession &m_session;
    PageModes &m_modes;
    QLineEdit *m_box;
    QToolButton *m_button;
    State m_state = State::Idle;
    navigation::FieldTextCache m_cache;
    QString m_word;
    int m_startTab = 0;
    int m_tab = 0;              // tab position searched
    int m_element = 0;          // index into elementsOfTab(m_tab)
    qsizetype m_offset = 0;     // where the search goes on in that element
    int m_pagesVisited = 0;
    bool m_startCaptionCounted = false; // the start page's caption was reported in this round
    bool m_roundComplete = false;       // back at the start page; the next step ends the round
    int m_yieldMs = 15;
    QElapsedTimer m_sinceYield;
    QPointer<QWidget> m_hitElement; // where the last hit is shown
    qsizetype m_hitStart = 0;
    qsizetype m_hitLength = 0;
};
