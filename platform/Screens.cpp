/*
 * Reads monitor geometry from Qt's screen list, and falls back to a 1024 by 768 rectangle or size
 * when Qt reports no screen.
 */
#include "platform/Screens.h"

#include <QGuiApplication>
#include <QScreen>

QList<QRect> Screens::monitorRects()
{
    QList<QRect> rects;
    const auto screens = QGuiApplication::screens();
    for (const QScreen *s : screens)
        rects.append(s->geometry());
    if (rects.isEmpty())
        rects.append(QRect(0, 0, 1024, 768));
    return rects;
}

QSize Screens::primarySize()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->size() : QSize(1024, 768);
}
