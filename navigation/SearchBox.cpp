// The search box and its button, which start and continue the search of CategorySearch.
#include "navigation/CategorySearch.h"
#include "layout/PageModes.h"
#include "layout/PageStack.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// Down moves to the page; the first click after the box got the focus selects its text.
class SearchBoxFilter : public QObject
{
public:
    SearchBoxFilter(QLineEdit *box, PageStack &pages, PageModes &modes)
        : QObject(box), m_box(box), m_pages(pages), m_modes(modes)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QLineEdit *box = m_box;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!m_modes.isFreeformActive() && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
                if (QWidget *first = m_pages.getFirstElementBelowTitle(m_pages.currentPage()))
                    first->setFocus();
                return true;
            }
            break;
        case QEvent::FocusIn:
            m_selectOnClick = true;
            break;
        case QEvent::MouseButtonRelease:
            if (m_selectOnClick) {
                m_selectOnClick = false;
                QTimer::singleShot(0, box, [box] { box->selectAll(); });
            }
            break;
        case QEvent::FocusOut:
            m_selectOnClick = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *m_box;
    PageStack &m_pages;
    PageModes &m_modes;
    bool m_selectOnClick = false;
};

} // namespace

void CategorySearch::wireSearchBox()
{
    m_box->setPlaceholderText(QStringLiteral("Enter text to find"));
    m_box->setContextMenuPolicy(Qt::NoContextMenu);
    m_box->installEventFilter(new SearchBoxFilter(m_box, m_pages, m_modes));
    m_button->setToolTip(QStringLiteral("Search for the word in the box or continue search [F3]"));
    connect(m_box, &QLineEdit::textChanged, this, &CategorySearch::resetForNewText);
    connect(m_box, &QLineEdit::returnPressed, this, [this] {
        if (!m_modes.isFreeformActive() && !m_box->text().isEmpty())
            startSearch();
    });
    connect(m_button, &QToolButton::clicked, this, &CategorySearch::startSearch);
}

void CategorySearch::startSearch()
{
    // A search step leaves the keyboard in the box, the hit shown selected in its element: what
    // is typed next is a new search word and never replaces the hit in the note. Coming from
    // elsewhere (F3 in a field, the button), the box's text is selected for that word.
    QWidget *window = m_box->window();
    const bool fromBox = window->focusWidget() == m_box;
    switch (m_state) {
    case SearchState::Idle:
        initNewSearch();
        continueSearch();
        break;
    case SearchState::Found:
        continueSearch();
        break;
    default:
        return; // a search runs already
    }
    if (window->isVisible() && m_box->isVisible()) {
        m_box->setFocus(Qt::OtherFocusReason);
        if (!fromBox)
            m_box->selectAll();
    }
}

void CategorySearch::resetForNewText()
{
    QPalette p = m_box->palette();
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    m_box->setPalette(p);
    stop();
    m_button->setEnabled(!m_box->text().isEmpty());
}
