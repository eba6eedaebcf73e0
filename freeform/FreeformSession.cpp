/*
 * Runs freeform editing on one page. enter locks the category, saves the page layout, builds the
 * panel and one hidden handle per field slot, fits off-page fields onto the page and disables the
 * page's own editing. The handles' signals then drive mouseDown, mouseMove and mouseUp, which call
 * the geometry functions and set widget geometry directly. An application-wide event filter sends
 * the main window's keys to handleKey. commit writes the fields into the layout as relative
 * rectangles and rebuilds the page as freeform; cancel restores the saved layout and deleted
 * fields. Both end in leave, which undoes enter's setup.
 */
#include "freeform/FreeformSession.h"

#include "app/Identity.h"
#include "layout/FullPageView.h"
#include "layout/PageStack.h"
#include "platform/Messages.h"
#include "settings/UserSettings.h"
#include "storage/CategorySession.h"
#include "freeform/FreeformHandle.h"
#include "freeform/FreeformWidgets.h"
#include "layout/Coordinates.h"
#include "layout/PageDesigns.h"
#include "layout/WindowScaling.h"
#include "platform/Icons.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <utility>

using namespace Freeform;
using namespace FreeformWidgets;

namespace {

// Red marks the handle being dragged; blue marks it as selected after release.
const QColor kSelectedPressed(255, 0, 0);
const QColor kSelected(0, 0, 255);

Qt::CursorShape cursorOfZone(int zone)
{
    switch (zone) {
    case ZoneTopLeft:
    case ZoneBottomRight: return Qt::SizeFDiagCursor;
    case ZoneTopRight:
    case ZoneBottomLeft: return Qt::SizeBDiagCursor;
    case ZoneTop:
    case ZoneBottom: return Qt::SizeVerCursor;
    case ZoneLeft:
    case ZoneRight: return Qt::SizeHorCursor;
    case ZoneInside: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

FreeformSession::FreeformSession(PageStack &pages, CategorySession &session, UserSettings &settings,
                                 const FullPageView &fullPage, Messages &messages, QObject *parent)
    : QObject(parent), m_pages(pages), m_session(session), m_settings(settings), m_fullPage(fullPage),
      m_messages(messages)
{}

FreeformSession::~FreeformSession()
{
    // The filter is installed only by enter, so it is removed only while active.
    if (m_active)
        qApp->removeEventFilter(this);
    destroyHandles();
}

// ------------------------------------------------------------------ panel and handles

void FreeformSession::createPanel()
{
    // The panel is built once and reused on later entries; placePanel lays it out each time.
    if (m_panel)
        return;
    QWidget *parent = m_pages.container()->parentWidget();
    m_panel = new QWidget(parent);
    m_panel->setObjectName(QStringLiteral("pnlFreeform"));
    m_panel->setAutoFillBackground(true);
    m_panel->setFocusPolicy(Qt::StrongFocus);
    // Pictures with their hints; the text names the button for screen readers.
    auto tool = [this](const char *name, Icons::Kind icon, const QString &text, const QString &hint) {
        auto *b = new QToolButton(m_panel);
        b->setObjectName(QLatin1String(name));
        b->setIcon(Icons::icon(icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setText(text);
        b->setAccessibleName(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_insert = tool("imgFreeformInsertField", Icons::Kind::InsertField, QStringLiteral("Insert"),
                    QStringLiteral("Insert new field at next free position [INSERT]"));
    m_split = tool("imgFreeformSplitField", Icons::Kind::SplitField, QStringLiteral("Split"),
                   QStringLiteral("The activated field will be split into two fields [END]"));
    m_delete = tool("imgFreeformDeleteField", Icons::Kind::DeleteField, QStringLiteral("Delete"),
                    QStringLiteral("Delete selected field [DEL]"));
    m_toggle = tool("imgFreeformToggleDescription", Icons::Kind::ToggleDescription, QStringLiteral("Description"),
                    QStringLiteral("Toggle Description Line of actual field on/off [HOME]"));
    m_ok = new QPushButton(m_panel);
    m_ok->setObjectName(QStringLiteral("ButtonFreeformOkay"));
    m_cancel = new QPushButton(m_panel);
    m_cancel->setObjectName(QStringLiteral("ButtonFreeformCancel"));
    for (QPushButton *b : {m_ok, m_cancel})
        b->setFocusPolicy(Qt::NoFocus);
    m_label = new QLabel(QStringLiteral("You have activated the Freeform Mode. You can change the arrangement of "
                                        "the fields with the mouse."),
                         m_panel);
    m_label->setObjectName(QStringLiteral("sttFreeformLabel"));
    m_label->setWordWrap(true);
    connect(m_insert, &QToolButton::clicked, this, &FreeformSession::insertField);
    connect(m_split, &QToolButton::clicked, this, &FreeformSession::splitField);
    connect(m_delete, &QToolButton::clicked, this, &FreeformSession::deleteField);
    connect(m_toggle, &QToolButton::clicked, this, &FreeformSession::toggleDescription);
    connect(m_ok, &QPushButton::clicked, this, &FreeformSession::commit);
    connect(m_cancel, &QPushButton::clicked, this, &FreeformSession::cancel);
    m_panel->hide();
}

void FreeformSession::placePanel()
{
    const WindowScaling::TWindowScaling &s = m_pages.scaling();
    m_panel->setGeometry(WindowScaling::getControlRect(u"pnlFreeform", s));
    m_insert->setGeometry(WindowScaling::getControlRect(u"imgFreeformInsertField", s));
    m_split->setGeometry(WindowScaling::getControlRect(u"imgFreeformSplitField", s));
    m_delete->setGeometry(WindowScaling::getControlRect(u"imgFreeformDeleteField", s));
    m_toggle->setGeometry(WindowScaling::getControlRect(u"imgFreeformToggleDescription", s));
    for (QToolButton *b : {m_insert, m_split, m_delete, m_toggle}) {
        // Icons sit 3 pixels inside each side of the smaller dimension. Example: a 40 x 32 button
        // gets a 26 x 26 icon.
        const int side = std::max(1, std::min(b->width(), b->height()) - 6);
        b->setIconSize(QSize(side, side));
    }
    m_ok->setGeometry(WindowScaling::getControlRect(u"ButtonFreeformOkay", s));
    m_cancel->setGeometry(WindowScaling::getControlRect(u"ButtonFreeformCancel", s));
    m_label->setGeometry(WindowScaling::getControlRect(u"sttFreeformLabel", s));
    // A control the scaling gives no width stays hidden.
    m_label->setVisible(m_label->width() > 0);
    m_ok->setText(QStringLiteral("OK"));
    m_cancel->setText(QStringLiteral("Cancel"));
    QFont f = m_label->font();
    f.setFamily(m_settings.values().userFontMain);
    f.setPointSize(std::max(1, WindowScaling::fontSizeFor(u"sttFreeformLabel", 0, s)));
    m_label->setFont(f);
}

void FreeformSession::createHandles()
{
    // Pages are counted from 1 and the container from 0. Every slot gets a handle, hidden by its
    // constructor until placeHandle shows those of shown fields.
    QWidget *page = m_pages.container()->page(m_page - 1);
    for (int n = 1; n <= MaxFieldCount; ++n) {
        auto *h = new FreeformHandle(n, page);
        connect(h, &FreeformHandle::mouseDown, this, &FreeformSession::mouseDown);
        connect(h, &FreeformHandle::mouseMove, this, &FreeformSession::mouseMove);
        connect(h, &FreeformHandle::mouseUp, this, &FreeformSession::mouseUp);
        m_handles[size_t(n - 1)] = h;
    }
}

void FreeformSession::destroyHandles()
{
    // Safe before createHandles, since deleting null does nothing. Afterwards handle() returns
    // null for every number, and no selection or drag remains.
    for (FreeformHandle *&h : m_handles) {
        delete h;
        h = nullptr;
    }
    m_selected = nullptr;
    m_zone = 0;
}

FreeformHandle *FreeformSession::handle(int number) const
{
    // Null outside 1..MaxFieldCount and after destroyHandles.
    return (number >= 1 && number <= MaxFieldCount) ? m_handles[size_t(number - 1)] : nullptr;
}

SingleLineEdit *FreeformSession::descriptionOf(RichEdit *text) const
{
    return text ? qobject_cast<SingleLineEdit *>(m_pages.getDescriptionLineOfElement(text)) : nullptr;
}

TFieldBox FreeformSession::fieldBox(RichEdit *text) const
{
    // Whether the description is visible follows whether its widget is shown.
    return {text->geometry(), isShown(descriptionOf(text))};
}

void FreeformSession::setFieldBox(RichEdit *text, const TFieldBox &box)
{
    text->setGeometry(box.text);
    // A hidden line is left where it was.
    if (box.descriptionVisible) {
        if (SingleLineEdit *d = descriptionOf(text))
            d->setGeometry(descriptionRect(box, m_pages.scaling().grid));
    }
}

void FreeformSession::placeHandle(int number)
{
    FreeformHandle *h = handle(number);
    RichEdit *t = m_pages.findPageTextField(m_page, number);
    if (!h || !t)
        return;
    h->setGeometry(handleRect(fieldBox(t), m_pages.scaling().grid));
    h->setVisible(isShown(t));
}

void FreeformSession::setPageElementsEnabled(bool enabled)
{
    for (int n = 1; n <= MaxFieldCount; ++n) {
        RichEdit *t = m_pages.findPageTextField(m_page, n);
        if (!t)
            break;
        // When disabling, hidden fields are skipped. Enabling reaches every field up to the first
        // missing number.
        if (enabled || isShown(t)) {
            setEditable(t, enabled);
            setEditable(m_pages.findElement(ElementNames::descriptionLine(m_page, n)), enabled);
        }
    }
    setEditable(m_pages.findElement(ElementNames::titleLine(m_page)), enabled);
}

// ------------------------------------------------------------------ entering and leaving

void FreeformSession::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged(active);
}

bool FreeformSession::enter()
{
    // Returns true when already active and false when the category cannot be locked; nothing is
    // set up in that case.
    if (m_active)
        return true;
    if (!m_session.lockActualCategory())
        return false;
    m_page = m_pages.currentPage();
    m_pages.ensurePageBuilt(m_page);
    // The journal holds back while the mode is on; the notes as they are now reach it first.
    Q_EMIT aboutToEnter();
    setActive(true);
    Q_EMIT searchStopRequested();
    // A copy of the page's layout that cancel writes back.
    m_savedLayout = m_pages.pageLayouts()[size_t(m_page - 1)];

    createPanel();
    placePanel();
    m_panel->show();
    m_panel->raise();

    createHandles();
    m_storedRects.clear();
    m_deleted.clear();
    // Stored rectangles are kept only when the page already was freeform. A field keeps its own
    // until mouseUp removes it after a real move, so commit can write unchanged fields back
    // exactly.
    const bool storedFreeform = m_savedLayout.Design == PageDesigns::FREEFORM;
    m_minimum = minimumHandleSize(m_pages.scaling().grid);
    int count = 0;
    for (int n = 1; n <= MaxFieldCount; ++n) {
        RichEdit *t = m_pages.findPageTextField(m_page, n);
        if (!t)
            break;
        if (!isShown(t))
            continue;
        ++count;
        // A field off the page is brought onto it to be grabbed; until the user changes it, it
        // keeps its stored rectangle.
        const TFieldBox box = fieldBox(t);
        const TFieldBox fitted = fitOntoPage(m_pages.scaling().grid, box, m_minimum);
        if (fitted.text != box.text)
            setFieldBox(t, fitted);
        if (storedFreeform && m_savedLayout.field(n).FieldVisible)
            m_storedRects.insert(t, m_savedLayout.field(n).rect());
        placeHandle(n);
        // The handle lies behind its field, so only its rim shows.
        handle(n)->stackUnder(t);
    }
    setPageElementsEnabled(false);

    // These stay off until a handle is pressed.
    m_split->setEnabled(false);
    m_delete->setEnabled(false);
    m_toggle->setEnabled(false);
    // count holds the shown fields only.
    m_insert->setEnabled(count < MaxFieldCount);
    m_pages.tabs()->setEnabled(false);
    // The filter goes in last; leave removes it first.
    qApp->installEventFilter(this);
    m_panel->setFocus();
    return true;
}

void FreeformSession::leave()
{
    if (!m_active)
        return;
    qApp->removeEventFilter(this);
    // A non-zero zone means a drag is in progress.
    if (m_zone != 0 && m_selected)
        m_selected->releaseMouse();
    setActive(false);
    m_panel->hide();
    m_pages.tabs()->setEnabled(true);
    destroyHandles();
    m_dragElements.clear();
    setPageElementsEnabled(true);
    if (!m_session.isModified())
        m_session.lockActualCategory();
}

void FreeformSession::cancel()
{
    if (!m_active)
        return;
    // The page is read before leave. The layout, the page design and the deleted fields are
    // restored after the mode is off and the handles are gone.
    const int page = m_page;
    leave();
    if (page < 1)
        return;
    m_pages.pageLayouts()[size_t(page - 1)] = m_savedLayout;
    m_pages.makePageDesign(page, m_savedLayout.Design);
    restoreDeletedFields();
}

void FreeformSession::commit()
{
    if (!m_active)
        return;
    // The error is reported and the commit still goes on.
    if (m_fullPage.isActive())
        m_messages.showErrorMessage(QStringLiteral("Error! Freeform Mode is active while field is maximized! ")
                                  + Identity::bugReportSuffix());
    const int p = m_page;
    // Renumbering comes first, so n below follows the new order. m_storedRects is keyed by widget,
    // so each stored rectangle stays with its field.
    m_pages.normalizeFieldOrder(p);
    TPageLayout &layout = m_pages.pageLayouts()[size_t(p - 1)];
    const TPageGrid &grid = m_pages.scaling().grid;
    for (int n = 1; n <= MaxFieldCount; ++n) {
        RichEdit *t = m_pages.findPageTextField(p, n);
        if (!t)
            break;
        TFieldLayout &slot = layout.field(n);
        if (!isShown(t)) {
            slot.FieldVisible = false;
            continue;
        }
        slot.FieldVisible = true;
        const auto stored = m_storedRects.constFind(t);
        // Fields never moved keep their stored relative rectangle; the others are converted from
        // their pixel geometry.
        slot.setRect(stored != m_storedRects.cend()
                         ? *stored
                         : Coordinates::pixelToRelativeRect(t->geometry(), grid.containerWidth(),
                                                            grid.containerHeight(), false));
        // A hidden description line keeps its text and colours (the file keeps them too), so
        // that switching it on again shows them.
        slot.DescriptionVisible = isShown(descriptionOf(t));
        if (slot.DescriptionVisible)
            m_pages.showDescriptionLine(t);
    }
    // The deletions are confirmed: what the deleted fields held goes now.
    for (const TDeletedField &f : std::exchange(m_deleted, {})) {
        if (f.text && !isShown(f.text) && !f.emptied)
            emptyField(f.text);
    }
    m_pages.makePageDesign(p, PageDesigns::FREEFORM);
    leave();
}

// ------------------------------------------------------------------ mouse

std::vector<TCandidate> FreeformSession::candidates() const
{
    std::vector<TCandidate> out;
    out.reserve(m_dragElements.size());
    RichEdit *selectedText = selectedTextField();
    const QWidget *selectedDesc = selectedText ? m_pages.findElement(ElementNames::descriptionLine(m_page, m_selected->number())) : nullptr;
    for (size_t i = 0; i < m_dragElements.size(); ++i) {
        const QWidget *w = m_dragElements[i];
        TCandidate c;
        c.rect = w->geometry();
        c.visible = isShown(w);
        // The selected field and its own line are excluded, so its limits never come from itself.
        c.excluded = w == selectedText || w == selectedDesc;
        // The kind follows the order mouseDown builds: the first entry counts as the title line,
        // RichEdit widgets as text fields, and the rest as description lines.
        c.kind = i == 0 ? TElementKind::TitleLine
                        : qobject_cast<const RichEdit *>(w) ? TElementKind::TextField : TElementKind::DescriptionLine;
        out.push_back(c);
    }
    return out;
}

RichEdit *FreeformSession::selectedTextField() const
{
    return m_selected ? m_pages.findPageTextField(m_page, m_selected->number()) : nullptr;
}

void FreeformSession::mouseDown(FreeformHandle *h, Qt::MouseButton button, QPoint pos, QPoint globalPos)
{
    // Only a left press in a zone starts a drag.
    if (button != Qt::LeftButton)
        return;
    Q_EMIT searchStopRequested();
    m_zone = hitTestHandle(h->size(), pos);
    if (m_zone == ZoneNone)
        return;
    h->raise();
    m_lastMouse = globalPos;
    m_pressedHandle = h->geometry();
    // All pens go back to black while the shown handles are counted.
    int visible = 0;
    for (FreeformHandle *other : m_handles) {
        if (!other)
            continue;
        other->setPenColor(Qt::black);
        visible += isShown(other) ? 1 : 0;
    }
    h->setPenColor(kSelectedPressed);
    m_selected = h;
    // Deleting needs more than one shown field, and splitting needs a free slot.
    m_delete->setEnabled(visible > 1);
    m_split->setEnabled(visible < MaxFieldCount);
    m_toggle->setEnabled(true);
    RichEdit *t = selectedTextField();
    if (!t) {
        m_messages.showErrorMessage(QStringLiteral("Missing Textfield in getTextFieldByShapes: ")
                                  + Identity::bugReportSuffix());
        // Clearing the zone keeps the following moves from being treated as a drag.
        m_zone = 0;
        return;
    }
    m_pressedText = t->geometry();
    t->raise();
    if (QWidget *d = descriptionOf(t))
        d->raise();
    // The elements the limits are measured against, in search order.
    m_dragElements.clear();
    if (QWidget *title = m_pages.findElement(ElementNames::titleLine(m_page)))
        m_dragElements.push_back(title);
    for (int n = 1; n <= MaxFieldCount; ++n) {
        QWidget *d = m_pages.findElement(ElementNames::descriptionLine(m_page, n));
        if (!d)
            break;
        m_dragElements.push_back(d);
    }
    for (int n = 1; n <= MaxFieldCount; ++n) {
        QWidget *f = m_pages.findPageTextField(m_page, n);
        if (!f)
            break;
        m_dragElements.push_back(f);
    }
}

void FreeformSession::mouseMove(FreeformHandle *h, QPoint pos, QPoint globalPos)
{
    // Without a drag on this handle a move only sets the cursor for the zone under the mouse.
    if (m_zone == ZoneNone || h != m_selected) {
        h->setCursor(cursorOfZone(hitTestHandle(h->size(), pos)));
        return;
    }
    // Steps come from global positions, because the handle moves under the mouse and its local
    // coordinates shift with it.
    const int dx = globalPos.x() - m_lastMouse.x();
    const int dy = globalPos.y() - m_lastMouse.y();
    m_lastMouse = globalPos;
    RichEdit *t = selectedTextField();
    if (!t)
        return;
    const TFieldBox box = fieldBox(t);
    // The candidates are rebuilt on every move from the current widget geometry.
    const TDragStep step = dragStep(m_pages.scaling().grid, h->geometry(), box, m_zone, dx, dy, m_minimum, candidates());
    if (step.text) {
        t->setGeometry(*step.text);
        // The line takes the field's left and width; its top moves only where the field
        // shrinks vertically, and then keeps to the handle rather than to the snapped field.
        SingleLineEdit *d = box.descriptionVisible ? descriptionOf(t) : nullptr;
        if (d)
            d->setGeometry(step.text->x(), step.descriptionTop.value_or(d->y()), step.text->width(),
                           m_pages.scaling().grid.descLineHeight());
    }
    h->setGeometry(step.handle);
}

void FreeformSession::mouseUp(FreeformHandle *h, Qt::MouseButton, QPoint, QPoint)
{
    if (m_zone == ZoneNone || h != m_selected)
        return;
    // The zone is cleared first, ending the drag even when no text field is found.
    m_zone = ZoneNone;
    m_dragElements.clear();
    h->setPenColor(kSelected);
    RichEdit *t = selectedTextField();
    if (!t)
        return;
    // A handle that was not moved leaves its field exactly where it is, on the grid or not.
    if (h->geometry() == m_pressedHandle) {
        setFieldBox(t, {m_pressedText, fieldBox(t).descriptionVisible});
    } else {
        // A moved field loses its stored rectangle, so commit writes its new geometry.
        m_storedRects.remove(t);
        const TFieldBox box = snapOnRelease(m_pages.scaling().grid, h->geometry(), fieldBox(t).descriptionVisible);
        setFieldBox(t, box);
    }
    // The handle is rebuilt around the snapped field.
    placeHandle(h->number());
}

// ------------------------------------------------------------------ keys

bool FreeformSession::handleKey(int key)
{
    // Action keys fire only while their button is visible. Every key returns true, so the filter
    // consumes all of them.
    switch (key) {
    case Qt::Key_Escape: cancel(); break;
    case Qt::Key_F5:
    case Qt::Key_F12:
    case Qt::Key_Return:
    case Qt::Key_Enter: commit(); break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (m_delete->isVisible())
            deleteField();
        break;
    case Qt::Key_Insert:
        if (m_insert->isVisible())
            insertField();
        break;
    case Qt::Key_Home:
        if (m_toggle->isVisible())
            toggleDescription();
        break;
    case Qt::Key_End:
        if (m_split->isVisible())
            splitField();
        break;
    default: break;
    }
    return true;
}

bool FreeformSession::eventFilter(QObject *watched, QEvent *event)
{
    // While the mode is on every key of the main window goes to the mode and is consumed.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    // Keys of other windows, and every key during renaming, pass on unhandled.
    if (!w || w->window() != m_pages.container()->window() || m_pages.renameMode() != RenameMode::None)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // the key comes as a key press, not as a menu shortcut
        return true;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    handleKey(key->key());
    return true;
}
