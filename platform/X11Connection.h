#pragma once
// The connection to the X server that the program's windows use; nullptr without one (another
// platform plugin: Wayland, offscreen).
#include <QGuiApplication>

struct xcb_connection_t;

inline xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
