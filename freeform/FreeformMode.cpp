// The main window's freeform operations: each forwards to the window's FreeformSession or to
// the neighbour search of the core, plus the renumbering of a page's fields.
#include "app/MainWindow.h"
#include "freeform/FreeformSession.h"
#include "freeform/NeighbourSearch.h"
#include "layout/PageDesigns.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"

#include <QAction>
#include <stdexcept>

FreeformSession &MainWindow::freeform()
{
    if (!m_freeform)
        m_freeform = std::make_unique<FreeformSession>(*this);
    return *m_freeform;
}

bool MainWindow::isFreeformActive() const
{
    return m_freeform && m_freeform->isActive();
}

void MainWindow::startFreeformMode()
{
    // Maximize mode is turned off before the session starts.
    turnMaximizeModeOff();
    freeform().enter();
}

void MainWindow::leaveSpecialModes()
{
    turnMaximizeModeOff();
    if (isFreeformActive())
        m_freeform->cancel();
}

void MainWindow::freezeWindowSize()
{
    setFixedSize(size());
}

void MainWindow::unfreezeWindowSize()
{
    // Restores a minimum of 400 x 345 and lifts the maximum that freezeWindowSize fixed.
    setMinimumSize(400, 345);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// ------------------------------------------------------------------ field numbers

void MainWindow::swapFieldIdentities(QWidget *a, QWidget *b)
{
    // Exchanges the numbers of two text fields and their description lines by renaming the widgets
    // and re-keying m_elements. The page comes from a alone. Any std::exception, including a null
    // field, ends the program without saving.
    try {
        if (!a || !b)
            throw std::runtime_error("field");
        const int page = getPageNumberOfQuilloryElement(a);
        const int na = ElementNames::trailingNumber(a->objectName());
        const int nb = ElementNames::trailingNumber(b->objectName());
        // Both lines are taken out before any renaming, so no name is briefly held by two widgets
        // in the map. Either may be null.
        QWidget *da = m_elements.take(ElementNames::descriptionLine(page, na));
        QWidget *db = m_elements.take(ElementNames::descriptionLine(page, nb));
        m_elements.remove(a->objectName());
        m_elements.remove(b->objectName());
        a->setObjectName(ElementNames::textField(page, nb));
        b->setObjectName(ElementNames::textField(page, na));
        m_elements.insert(a->objectName(), a);
        m_elements.insert(b->objectName(), b);
        if (da) {
            da->setObjectName(ElementNames::descriptionLine(page, nb));
            m_elements.insert(da->objectName(), da);
        }
        if (db) {
            db->setObjectName(ElementNames::descriptionLine(page, na));
            m_elements.insert(db->objectName(), db);
        }
    } catch (const std::exception &) {
        showErrorMessage(QStringLiteral("Fatal Error: Quillory element is missing!"));
        emergencyExitWithoutSaving(true);
    }
}

void MainWindow::normalizeFieldOrder(int N)
{
    bool visible[kMaxFields] = {};
    QRect rects[kMaxFields];
    size_t count = 0;
    // Counting stops at the first missing field number.
    for (; count < size_t(kMaxFields); ++count) {
        RichEdit *t = findPageTextField(N, int(count) + 1);
        if (!t)
            break;
        visible[count] = !t->isHidden();
        rects[count] = t->geometry();
    }
    const Freeform::TNormalisation order = Freeform::normalisationSwaps(std::span<const bool>(visible, count),
                                                                        std::span<const QRect>(rects, count));
    // Swaps are applied in order on the live widgets. Each swap renames them, so
    // findPageTextField(N, a) finds whichever field holds number a by then.
    for (auto [a, b] : order.swaps)
        swapFieldIdentities(findPageTextField(N, a), findPageTextField(N, b));
    // The error is shown after the swaps gathered so far have been applied.
    if (order.coordinatesError)
        showErrorMessage(QStringLiteral(
            "Error: Quillory element coordinates seam to be wrong! To prevent data loss, please restart Quillory!"));
}

// ------------------------------------------------------------------ neighbours of an element

namespace {

// The visible elements of page p in search order, as rectangles.
std::vector<Freeform::TCandidate> pageCandidates(const MainWindow &w, int p, std::vector<QWidget *> &elements)
{
    // The title comes first, then description lines, then text fields, each run ending at the
    // first missing number. elements grows in step with out, so an index into one is an index into
    // the other.
    std::vector<Freeform::TCandidate> out;
    auto add = [&](QWidget *e, Freeform::TElementKind kind) {
        elements.push_back(e);
        out.push_back({e->geometry(), kind, !e->isHidden(), false});
    };
    if (QWidget *title = w.findElement(ElementNames::titleLine(p)))
        add(title, Freeform::TElementKind::TitleLine);
    for (int n = 1; n <= kMaxFields; ++n) {
        QWidget *d = w.findElement(ElementNames::descriptionLine(p, n));
        if (!d)
            break;
        add(d, Freeform::TElementKind::DescriptionLine);
    }
    for (int n = 1; n <= kMaxFields; ++n) {
        QWidget *t = w.findElement(ElementNames::textField(p, n));
        if (!t)
            break;
        add(t, Freeform::TElementKind::TextField);
    }
    return out;
}

QWidget *neighbourOf(const MainWindow &w, QWidget *e, Freeform::TSide side)
{
    if (!e)
        return nullptr;
    std::vector<QWidget *> elements;
    const auto candidates = pageCandidates(w, w.currentPage(), elements);
    const auto at = std::find(elements.begin(), elements.end(), e);
    // An element in the list is searched from by its index. Any other is searched by its rectangle
    // with zero tolerance.
    const int found = at == elements.end()
        ? Freeform::nearestOnSide(candidates, e->geometry(), side, 0)
        : Freeform::nearestOnSide(candidates, int(at - elements.begin()), side);
    return found >= 0 ? elements[size_t(found)] : nullptr;
}

} // namespace

QWidget *MainWindow::getUpperQuilloryElement(QWidget *e) { return neighbourOf(*this, e, Freeform::TSide::Upper); }
QWidget *MainWindow::getLowerQuilloryElement(QWidget *e) { return neighbourOf(*this, e, Freeform::TSide::Lower); }
QWidget *MainWindow::getLeftQuilloryElement(QWidget *e) { return neighbourOf(*this, e, Freeform::TSide::Left); }
QWidget *MainWindow::getRightQuilloryElement(QWidget *e) { return neighbourOf(*this, e, Freeform::TSide::Right); }
