// The search box of the main window; the search itself is CategorySearch.
#include "app/MainWindow.h"
#include "layout/SpecialModes.h"
#include "layout/PageStack.h"
#include "navigation/CategorySearch.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// Down moves to the page; the first click after the box got the focus selects its text.
class SearchBoxFilter : public QObject
{
public:
    SearchBoxFilter(MainWindow &window) : QObject(window.edtSearchBox), w(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QLineEdit *box = w.edtSearchBox;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!w.modes().isFreeformActive() && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
                if (QWidget *first = w.pages().getFirstElementBelowTitle(w.pages().currentPage()))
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
    MainWindow &w;
    bool m_selectOnClick = false;
};

} // namespace

void MainWindow::createSearchControls()
{
    m_search = std::make_unique<CategorySearch>(*this);
    edtSearchBox->setPlaceholderText(QStringLiteral("Enter text to find"));
    edtSearchBox->setContextMenuPolicy(Qt::NoContextMenu);
    edtSearchBox->installEventFilter(new SearchBoxFilter(*this));
    searchButton->setToolTip(QStringLiteral("Search for the word in the box or continue search [F3]"));
    connect(edtSearchBox, &QLineEdit::textChanged, this, &MainWindow::searchTextChanged);
    connect(edtSearchBox, &QLineEdit::returnPressed, this, [this] {
        if (!m_modes->isFreeformActive() && !edtSearchBox->text().isEmpty())
            startSearch();
    });
    connect(searchButton, &QToolButton::clicked, this, &MainWindow::startSearch);
}

void MainWindow::startSearch()
{
    // A search step leaves the keyboard in the box, the hit shown selected in its element: what
    // is typed next is a new search word and never replaces the hit in the note. Coming from
    // elsewhere (F3 in a field, the button), the box's text is selected for that word.
    const bool fromBox = focusWidget() == edtSearchBox;
    switch (m_search->state()) {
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
    if (isVisible() && edtSearchBox->isVisible()) {
        edtSearchBox->setFocus(Qt::OtherFocusReason);
        if (!fromBox)
            edtSearchBox->selectAll();
    }
}

void MainWindow::initNewSearch()
{
    m_search->initNewSearch();
}

void MainWindow::continueSearch()
{
    m_search->continueSearch();
}

void MainWindow::performSearchInFields()
{
    m_search->performSearchInFields();
}

void MainWindow::searchFoundWord()
{
    m_search->searchFoundWord();
}

void MainWindow::searchTextChanged()
{
    QPalette p = edtSearchBox->palette();
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    edtSearchBox->setPalette(p);
    m_search->stop();
    searchButton->setEnabled(!edtSearchBox->text().isEmpty());
}
