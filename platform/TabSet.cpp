/*
 * A bottom tab bar that keeps the current tab in its own m_tabIndex and mirrors it into QTabBar
 * with signals blocked, so only setTabIndex reports a change, through tabClicked and onChange.
 * Presses, moves and releases are reported as mouseDown, mouseMove and mouseUp; with m_rearrange
 * set, a left drag from one tab to another reports tabMoved on release. Tab widths are cached per
 * caption, and a marked tab's caption is painted highlighted while that tab still carries the
 * caption it was marked with.
 */
#include "platform/TabSet.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>

namespace {
constexpr int kMinimumTabWidth = 72;
}

TabSet::TabSet(QWidget *parent) : QTabBar(parent)
{
    setShape(QTabBar::RoundedSouth);
    setUsesScrollButtons(true);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setDrawBase(false);
    setMovable(false);
    setFocusPolicy(Qt::NoFocus);
    // QTabBar's own choice after a removal; showCurrent then puts m_tabIndex back in force.
    setSelectionBehaviorOnRemove(QTabBar::SelectLeftTab);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(22);
    setFont(f);
}

void TabSet::add(const QString &caption)
{
    // addTab can make the first tab QTabBar's current one and emit currentChanged; the blocker
    // keeps that quiet, and showCurrent reasserts m_tabIndex.
    const QSignalBlocker block(this);
    addTab(caption);
    showCurrent();
}

void TabSet::deleteItem(int index)
{
    if (index < 0 || index >= count())
        return;
    const bool wasCurrent = index == m_tabIndex;
    {
        const QSignalBlocker block(this);
        removeTab(index);
    }
    // Removing the last of three tabs while it is current: m_tabIndex 2 becomes 1. With every tab
    // gone it becomes -1.
    if (m_tabIndex >= count())
        m_tabIndex = count() - 1;
    showCurrent();
    // Raised only when the current tab itself went, so listeners learn that a different tab is now
    // current.
    if (wasCurrent)
        Q_EMIT tabClicked();
}

void TabSet::setTabIndex(int index)
{
    // Selecting the current tab again raises nothing; an index out of range is ignored.
    if (index < 0 || index >= count() || index == m_tabIndex)
        return;
    m_tabIndex = index;
    // Selecting any other tab clears the mark.
    if (m_markedTab >= 0 && m_markedTab != index)
        m_markedTab = -1;
    showCurrent();
    repaint();
    Q_EMIT tabClicked();
    Q_EMIT onChange();
}

void TabSet::showCurrent()
{
    // setCurrentIndex would emit currentChanged, which this class does not pass on.
    const QSignalBlocker block(this);
    if (m_tabIndex >= 0 && m_tabIndex < count())
        setCurrentIndex(m_tabIndex);
}

void TabSet::setTabHeight(int height)
{
    if (height == m_tabHeight)
        return;
    m_tabHeight = height;
    // Tab size hints depend on the height, so the layout must ask again.
    updateGeometry();
    update();
}

void TabSet::setTabMargins(int left, int right)
{
    m_marginLeft = left;
    m_marginRight = right;
    updateGeometry();
}

QSize TabSet::tabSizeHint(int index) const
{
    const QString text = tabText(index);
    // The cache is filled from a const method. A caption 100 pixels wide with margins 6 and 6
    // gives 112; one 40 pixels wide gives 52, raised to 72.
    auto it = m_captionWidths.constFind(text);
    if (it == m_captionWidths.constEnd())
        it = m_captionWidths.insert(text, fontMetrics().horizontalAdvance(text));
    const int textWidth = *it;
    // Wide enough for the in-place rename editor even on an unnamed "-" tab.
    return {std::max(kMinimumTabWidth, textWidth + m_marginLeft + m_marginRight), m_tabHeight};
}

void TabSet::changeEvent(QEvent *event)
{
    // Cached widths were measured with the old font or style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_captionWidths.clear();
    QTabBar::changeEvent(event);
}

void TabSet::setMarkedTab(int index)
{
    if (index < 0 || index >= count())
        index = -1;
    // Marking the same tab again after a rename still stores the new caption instead of returning.
    if (index == m_markedTab && (index < 0 || m_markedCaption == tabText(index)))
        return;
    m_markedTab = index;
    m_markedCaption = index >= 0 ? tabText(index) : QString();
    update();
}

int TabSet::markedTab() const
{
    // A rename, or a removal that shifts another caption to that index, unmarks the tab without
    // further calls.
    return m_markedTab >= 0 && m_markedTab < count() && tabText(m_markedTab) == m_markedCaption ? m_markedTab : -1;
}

void TabSet::paintEvent(QPaintEvent *event)
{
    QTabBar::paintEvent(event);
    if (markedTab() < 0 || m_markedCaption.isEmpty())
        return;
    QStyleOptionTab option;
    initStyleOption(&option, m_markedTab);
    const QRect textArea = style()->subElementRect(QStyle::SE_TabBarTabText, &option, this);
    const QFontMetrics metrics = fontMetrics();
    QRect caption = metrics.boundingRect(textArea, Qt::AlignCenter | Qt::TextShowMnemonic, m_markedCaption);
    // The caption's centred text box, widened by 3 pixels each side and kept within the tab,
    // painted over the base drawing in the active highlight colours.
    caption = caption.adjusted(-3, 0, 3, 0).intersected(tabRect(m_markedTab));
    QPainter painter(this);
    painter.fillRect(caption, palette().brush(QPalette::Active, QPalette::Highlight));
    painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
    painter.drawText(caption, Qt::AlignCenter | Qt::TextShowMnemonic, m_markedCaption);
}

void TabSet::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Every press is reported first, with false meaning not a double click, before anything else
    // happens.
    Q_EMIT mouseDown(event->button(), event->modifiers(), false, pos);
    const int index = tabAt(pos);
    // A left press on a tab selects it at once and arms a possible drag; QTabBar's own press
    // handling is skipped.
    if (event->button() == Qt::LeftButton && index >= 0) {
        m_dragFrom = index;
        m_dragStart = pos;
        m_dragging = false;
        setTabIndex(index);
        event->accept();
        return;
    }
    // Other buttons are swallowed so that a right click never changes the tab.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void TabSet::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Double clicks are only reported; the base class never sees them.
    Q_EMIT mouseDown(event->button(), event->modifiers(), true, event->position().toPoint());
    event->accept();
}

void TabSet::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    Q_EMIT mouseMove(event->buttons(), event->modifiers(), pos);
    // A drag starts only with rearranging on, a press that began on a tab, the left button held
    // and a move of at least the platform's drag distance; the cursor is set once.
    if (m_rearrange && m_dragFrom >= 0 && (event->buttons() & Qt::LeftButton)
        && (pos - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
        if (!m_dragging) {
            m_dragging = true;
            setCursor(Qt::DragMoveCursor);
        }
    }
    event->accept();
}

int TabSet::dropTarget(const QPoint &pos) const
{
    // Five tabs and a release right of them gives 4; left of the first tab gives 0.
    const int index = tabAt(pos);
    if (index >= 0)
        return index;
    if (count() == 0)
        return -1;
    // Beyond the ends: the nearest end.
    return pos.x() < tabRect(0).left() ? 0 : count() - 1;
}

void TabSet::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_dragging) {
        unsetCursor();
        const int from = m_dragFrom;
        const int to = dropTarget(pos);
        m_dragging = false;
        m_dragFrom = -1;
        // Nothing here reorders the tabs: the target is selected, then tabMoved reports from and
        // to.
        if (to >= 0 && to != from) {
            setTabIndex(to);
            Q_EMIT tabMoved(from, to);
        }
    }
    // Also disarms a press that was released without dragging.
    m_dragFrom = -1;
    Q_EMIT mouseUp(event->button(), event->modifiers(), pos);
    event->accept();
}

void TabSet::contextMenuEvent(QContextMenuEvent *event)
{
    // popup does not block. The event is accepted either way, so no parent sees it.
    if (m_autoPopup && m_popup)
        m_popup->popup(event->globalPos());
    event->accept();
}

void TabSet::wheelEvent(QWheelEvent *event)
{
    // The wheel must not switch pages behind the page code's back.
    event->accept();
}
