#pragma once
// Monitor geometry from the windowing system.
#include <QList>
#include <QRect>

namespace Screens {
// Geometry of every monitor, in desktop coordinates.
QList<QRect> monitorRects();
// Size of the primary screen.
QSize primarySize();
} // namespace Screens
