/*
 * Paints a handle and forwards its mouse events. The constructor names the widget after its field
 * number, turns on mouse tracking so moves arrive without a pressed button, and starts it hidden.
 * paintEvent hatches the whole widget in the pen colour and strokes the rim on top.
 */
#include "freeform/FreeformHandle.h"

#include <QMouseEvent>
#include <QPainter>

FreeformHandle::FreeformHandle(int number, QWidget *page)
    : QWidget(page)
    , m_number(number)
{
    setObjectName(QStringLiteral("MyShape") + QString::number(number));
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void FreeformHandle::setPenColor(const QColor &color)
{
    // Repaints only when the colour really changes.
    if (m_pen == color)
        return;
    m_pen = color;
    update();
}

void FreeformHandle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QBrush(m_pen, Qt::BDiagPattern));
    QPen pen(m_pen, 5);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The pen's middle runs 2.5 pixels inside the edge: the whole stroke stays in the widget.
    p.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
}

void FreeformHandle::mousePressEvent(QMouseEvent *event)
{
    // Positions go out both relative to the handle and global; drags are measured on the global
    // ones.
    Q_EMIT mouseDown(this, event->button(), event->position().toPoint(), event->globalPosition().toPoint());
}

void FreeformHandle::mouseMoveEvent(QMouseEvent *event)
{
    Q_EMIT mouseMove(this, event->position().toPoint(), event->globalPosition().toPoint());
}

void FreeformHandle::mouseReleaseEvent(QMouseEvent *event)
{
    Q_EMIT mouseUp(this, event->button(), event->position().toPoint(), event->globalPosition().toPoint());
}
