#pragma once
// Bringing a top-level window to the front from outside a user's click: a second start or the
// global hotkey.
class QWidget;

namespace WindowActivation {
// Restores the window if it is minimized, shows and raises it and asks the window manager to
// activate it. On X11 the request names a pager as its source, which window managers grant
// where they would refuse an application that is not in front (focus stealing prevention).
void bringToFront(QWidget *window);
} // namespace WindowActivation
