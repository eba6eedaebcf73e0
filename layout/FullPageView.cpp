// The full-page view of a text field (MaximizeMode).
#include "layout/FullPageView.h"
#include "app/Identity.h"
#include "layout/PageStack.h"
#include "layout/PageDesigns.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/Messages.h"
#include "platform/TabSet.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The same hint is used for the panel and for its button.
const QString kShrinkHint = QStringLiteral("Exit full page view [CTRL + Space]");

// Four arrows pointing into the middle: the field goes back to its place on the page.
QIcon shrinkIcon()
{
    QIcon icon;
    // Each size is drawn from one 32-unit design scaled to fit, so 16 scales by 0.5 and 48 by 1.5.
    for (const int size : {16, 24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        QPen pen(QColor(0x30, 0x50, 0x80), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        // One arrow is drawn four times, each turned another 90 degrees about the centre (16, 16).
        // save and restore reset the transform between turns.
        for (int q = 0; q < 4; ++q) {
            p.save();
            p.translate(16, 16);
            p.rotate(90.0 * q);
            // From the outer corner towards the middle, with the arrow head near the middle.
            p.drawLine(QPointF(12, 12), QPointF(4.5, 4.5));
            p.drawLine(QPointF(4.5, 4.5), QPointF(4.5, 10));
            p.drawLine(QPointF(4.5, 4.5), QPointF(10, 4.5));
            p.restore();
        }
        p.setPen(QPen(QColor(0x30, 0x50, 0x80), 1.6));
        p.setBrush(QColor(0xDD, 0xE8, 0xF6));
        p.drawRect(QRectF(13, 13, 6, 6));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

FullPageView::FullPageView(PageStack &pages, Messages &messages, QObject *parent)
    : QObject(parent), m_pages(pages), m_messages(messages)
{
    setObjectName(QStringLiteral("fullPageView"));
}

FullPageView::~FullPageView() = default;

QFrame *FullPageView::panel()
{
    // The panel is built once, and later calls return the same frame.
    if (m_panel)
        return m_panel;
    // The panel is created as a sibling of the page container under the same parent, and it is
    // raised above it when placed.
    m_panel = new QFrame(m_pages.container()->parentWidget());
    m_panel->setObjectName(QStringLiteral("pnlMinimizeField"));
    m_panel->setFrameShape(QFrame::Box);
    m_panel->setLineWidth(1);
    m_panel->setAutoFillBackground(true);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xEE));
    m_panel->setPalette(pal);
    m_panel->setToolTip(kShrinkHint);
    m_panel->hide();
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(1, 1, 1, 1);
    m_shrink = new QToolButton(m_panel);
    m_shrink->setObjectName(QStringLiteral("imgMinimizeField"));
    m_shrink->setIcon(shrinkIcon());
    m_shrink->setIconSize(QSize(32, 32));
    m_shrink->setAutoRaise(true);
    m_shrink->setFocusPolicy(Qt::NoFocus);
    m_shrink->setToolTip(kShrinkHint);
    m_shrink->setAccessibleName(QStringLiteral("Exit full page view"));
    m_shrink->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_shrink);
    connect(m_shrink, &QToolButton::clicked, this, &FullPageView::turnOff);
    return m_panel;
}

QToolButton *FullPageView::shrinkButton()
{
    // The call makes sure m_shrink exists before it is returned.
    panel();
    return m_shrink;
}

void FullPageView::placePanel()
{
    QFrame *p = panel();
    // The geometry is the control rect named "pnlMinimizeField" under the current scaling. Raising
    // the panel keeps it above the maximized field.
    p->setGeometry(WindowScaling::getControlRect(u"pnlMinimizeField", m_pages.scaling()));
    p->show();
    p->raise();
}

void FullPageView::hidePanel()
{
    if (m_panel)
        m_panel->hide();
}

void FullPageView::setActive(bool active)
{
    // activeChanged is emitted only when the state actually changes.
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged(active);
}

void FullPageView::suspendForSave()
{
    // The field is cleared first, so a save made while the view is off shows nothing again
    // afterwards.
    m_suspended = nullptr;
    if (!m_active)
        return;
    // The field is taken before turnOff. turnOff leaves m_field in place, so maximizedField still
    // reports it.
    m_suspended = m_field;
    turnOff();
}

void FullPageView::resumeAfterSave()
{
    RichEdit *field = m_suspended;
    m_suspended = nullptr;
    // The field comes back only while the program is not ending and nothing turned the view on in
    // the meantime. QPointer yields null if the field was destroyed.
    if (field && !m_ending && !m_active)
        maximizeField(field);
}

void FullPageView::turnOn(QWidget *element)
{
    if (!element)
        return;
    // A title line does nothing. A description line is resolved to its own text field first.
    switch (ElementKind(m_pages.getKindOfQuilloryElement(element))) {
    case ElementKind::TextField:
        maximizeField(qobject_cast<RichEdit *>(element));
        break;
    case ElementKind::DescriptionLine:
        maximizeField(qobject_cast<RichEdit *>(m_pages.getTextFieldOfElement(element)));
        break;
    case ElementKind::TitleLine:
        break;
    }
}

bool FullPageView::fillsFieldArea(const QWidget *field) const
{
    const TPageGrid &g = m_pages.scaling().grid;
    // This is false for null. Otherwise it compares against the exact field-area rectangle of the
    // current grid.
    return field && field->geometry() == QRect(g.areaLeft(), g.areaTop(), g.areaWidth(), g.areaHeight());
}

// The title line of the page on screen, moved down (or back up) by one pixel under the field's
// description line.
static void nudgeTitle(PageStack &pages, int dy)
{
    const int tab = pages.tabs()->tabIndex();
    // The tab is range-checked before it is mapped to a page. The +1 gives the 1-based page number
    // used in element names.
    if (tab >= 0 && tab < kMaxPages) {
        if (QWidget *title = pages.findElement(ElementNames::titleLine(pages.tabToPage(tab) + 1)))
            title->move(title->x(), title->y() + dy);
    }
}

void FullPageView::maximizeField(RichEdit *field)
{
    if (!m_available || !field)
        return;
    // When the view is already on, the error is shown but the method still carries on.
    if (m_active)
        m_messages.showErrorMessage(QStringLiteral("Error! Maximize Mode already on! ") + Identity::bugReportSuffix());
    // A field that already fills the area changes nothing, and the active state is left as it was.
    if (fillsFieldArea(field))
        return;
    setActive(true);
    m_field = field;
    field->raise();
    const TPageGrid &g = m_pages.scaling().grid;
    // The field starts two grid rows below the bottom of the title band and is two grid rows
    // taller than the area. Both values are snapped to the vertical grid.
    field->setGeometry(g.areaLeft(), g.snapY(g.titleTop() + g.titleHeight() + 2 * g.gridY()), g.areaWidth(),
                       g.snapY(g.areaHeight() + 2 * g.gridY()));
    field->viewport()->update();
    if (QWidget *d = m_pages.getDescriptionLineOfElement(field)) {
        d->setGeometry(g.areaLeft(), g.titleTop(), g.areaWidth(), g.titleHeight());
        d->raise();
    }
    // The one-pixel shift is undone by the -1 in turnOff.
    nudgeTitle(m_pages, +1);
    placePanel();
}

void FullPageView::turnOff()
{
    // This does nothing when the view is off.
    if (!m_active)
        return;
    setActive(false);
    hidePanel();
    if (m_field)
        m_field->lower();
    nudgeTitle(m_pages, -1);
    // The field is lowered first, and then every page design is applied again, which returns all
    // fields to their places.
    m_pages.applyAllPageDesigns();
}

RichEdit *FullPageView::maximizedField() const
{
    return m_field;
}
