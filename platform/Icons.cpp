/*
 * Draws each icon as vector shapes in a 64 by 64 design space, with grey colours for the disabled
 * look. Icons::icon wraps a ShapeIconEngine around a Kind. The engine scales the shapes onto the
 * rectangle it is asked to fill. It keeps each pixmap it draws, keyed by size and disabled look,
 * for later requests.
 */
#include "platform/Icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <vector>

namespace {

// Outline colour and fill colour of the enabled look.
const QColor kInk(0x2b, 0x4a, 0x6f);
const QColor kAccent(0xe0, 0x8a, 0x1e);

void drawShape(QPainter &p, Icons::Kind kind, bool disabled)
{
    const QColor ink = disabled ? QColor(0xa0, 0xa0, 0xa0) : kInk;
    const QColor accent = disabled ? QColor(0xc0, 0xc0, 0xc0) : kAccent;
    // The width is in design units, so it scales with the icon: 5 units become 2.5 pixels at 32 by
    // 32.
    QPen pen(ink, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Icons::Kind::CategoryMenu: {
        QPainterPath folder;
        folder.moveTo(8, 18);
        folder.lineTo(24, 18);
        folder.lineTo(29, 24);
        folder.lineTo(56, 24);
        folder.lineTo(56, 50);
        folder.lineTo(8, 50);
        folder.closeSubpath();
        // The brush set before drawPath fills the closed folder outline.
        p.setBrush(accent);
        p.drawPath(folder);
        break;
    }
    case Icons::Kind::Home: {
        QPainterPath house;
        house.moveTo(8, 32);
        house.lineTo(32, 10);
        house.lineTo(56, 32);
        p.drawPath(house);
        p.drawRect(QRectF(16, 30, 32, 22));
        p.setBrush(accent);
        p.drawRect(QRectF(28, 38, 8, 14));
        break;
    }
    case Icons::Kind::Back:
    case Icons::Kind::Forward: {
        p.save();
        // Forward mirrors Back: translating by 64 and scaling by -1 maps x to 64 - x, so the tip
        // at 10 moves to 54. save and restore keep the mirror out of later drawing.
        if (kind == Icons::Kind::Forward) {
            p.translate(64, 0);
            p.scale(-1, 1);
        }
        QPainterPath arrow;
        arrow.moveTo(10, 32);
        arrow.lineTo(30, 12);
        arrow.lineTo(30, 24);
        arrow.lineTo(54, 24);
        arrow.lineTo(54, 40);
        arrow.lineTo(30, 40);
        arrow.lineTo(30, 52);
        arrow.closeSubpath();
        p.setBrush(accent);
        p.drawPath(arrow);
        p.restore();
        break;
    }
    case Icons::Kind::Search:
        p.drawEllipse(QPointF(27, 27), 15, 15);
        // The painter holds its own copy of the pen, so a changed width must be set again.
        pen.setWidth(8);
        p.setPen(pen);
        p.drawLine(QPointF(38, 38), QPointF(54, 54));
        break;
    case Icons::Kind::Settings: {
        p.setBrush(accent);
        p.save();
        p.translate(32, 32);
        // Eight teeth, each turned 45 degrees from the last, go once round the centre. The ring of
        // radius 16 then covers the inner ends of the teeth.
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-4, -25, 8, 10));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 16, 16);
        // A white hole drawn over the filled ring.
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0, 0), 6, 6);
        p.restore();
        break;
    }
    case Icons::Kind::NewPage:
        pen.setWidth(8);
        p.setPen(pen);
        p.drawLine(QPointF(32, 12), QPointF(32, 52));
        p.drawLine(QPointF(12, 32), QPointF(52, 32));
        break;
    case Icons::Kind::DeletePage:
        pen.setWidth(8);
        p.setPen(pen);
        p.drawLine(QPointF(12, 32), QPointF(52, 32));
        break;
    case Icons::Kind::InsertField:
    case Icons::Kind::SplitField:
    case Icons::Kind::DeleteField:
    case Icons::Kind::ToggleDescription: {
        // A text field with its description line above; the command's mark in the accent.
        pen.setWidth(4);
        p.setPen(pen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 22, 44, 32));
        // ToggleDescription fills the description bar instead of adding a mark, and leaves the
        // case here.
        if (kind == Icons::Kind::ToggleDescription) {
            p.setBrush(accent);
            p.drawRect(QRectF(10, 8, 44, 8));
            break;
        }
        p.drawRect(QRectF(10, 8, 44, 8));
        QPen mark(accent, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(mark);
        if (kind == Icons::Kind::InsertField) {
            p.drawLine(QPointF(32, 28), QPointF(32, 48));
            p.drawLine(QPointF(22, 38), QPointF(42, 38));
        } else if (kind == Icons::Kind::SplitField) {
            // A dashed, thinner stroke marks the split line.
            mark.setStyle(Qt::DashLine);
            mark.setWidth(4);
            p.setPen(mark);
            p.drawLine(QPointF(32, 24), QPointF(32, 52));
        } else {
            p.drawLine(QPointF(22, 28), QPointF(42, 48));
            p.drawLine(QPointF(42, 28), QPointF(22, 48));
        }
        break;
    }
    case Icons::Kind::AppIcon: {
        p.setBrush(QColor(0xff, 0xf4, 0xc8));
        p.drawRoundedRect(QRectF(8, 6, 48, 52), 6, 6);
        pen.setWidth(3);
        p.setPen(pen);
        // Lines at y 20, 29 and 38; 47 passes 46, so three lines are drawn.
        for (int y = 20; y <= 46; y += 9)
            p.drawLine(QPointF(16, y), QPointF(48, y));
        p.setBrush(accent);
        // The top band is drawn last, without a pen, so it covers the ends of the outline there.
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(8, 6, 48, 8));
        break;
    }
    case Icons::Kind::AppIconStayOnTop: {
        // The note sheet with a pin through its top.
        drawShape(p, Icons::Kind::AppIcon, disabled);
        p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(46, 4), QPointF(46, 22));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc6, 0x28, 0x28));
        p.drawEllipse(QPointF(46, 8), 9, 9);
        break;
    }
    }
}

// Draws an icon when it is asked for, at the size it is asked for: the shapes stay sharp at
// every size, and an icon nobody shows (or the disabled look of a button that stays enabled)
// costs nothing. Each size and look is drawn once.
class ShapeIconEngine final : public QIconEngine
{
public:
    explicit ShapeIconEngine(Icons::Kind kind) : m_kind(kind) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // Maps the 64-unit design space onto rect: at 32 by 32 the scale is 0.5. A rect that is
        // not square stretches the shapes.
        painter->scale(rect.width() / 64.0, rect.height() / 64.0);
        drawShape(*painter, m_kind, mode == QIcon::Disabled);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // An empty size gives a null pixmap and adds nothing to the cache.
        if (size.isEmpty())
            return QPixmap();
        const bool disabled = mode == QIcon::Disabled;
        // Linear search; the cache holds one entry for each size and look asked for.
        for (const Drawn &d : m_drawn) {
            if (d.size == size && d.disabled == disabled)
                return d.pixmap;
        }
        QPixmap pm(size);
        // A new pixmap's content is undefined, so it is cleared to transparent before drawing.
        pm.fill(Qt::transparent);
        {
            // The painter ends with this scope, before the pixmap is stored and returned.
            QPainter p(&pm);
            paint(&p, QRect(QPoint(0, 0), size), mode, state);
        }
        m_drawn.push_back({size, disabled, pm});
        return pm;
    }

    // The size the shapes are drawn for; any other is drawn to scale.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(64, 64)}; }

    // The copy starts with an empty cache.
    QIconEngine *clone() const override { return new ShapeIconEngine(m_kind); }

    QString key() const override { return QStringLiteral("QuilloryShapes"); }

private:
    struct Drawn {
        QSize size;
        bool disabled = false;
        QPixmap pixmap;
    };
    Icons::Kind m_kind;
    std::vector<Drawn> m_drawn;
};

} // namespace

QIcon Icons::icon(Kind kind)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new ShapeIconEngine(kind));
}
