#pragma once
// The connection to the X server that the program's windows use; nullptr without one (another
// platform plugin: Wayland, offscreen). Every helper that speaks to the X server directly asks
// here first and steps aside on other platforms.
#include <QGuiApplication>

struct xcb_connection_t;

// Whether the program's windows live on an X server (Qt's xcb platform plugin).
inline bool isOnX11()
{
    return qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb");
}

inline xcb_connection_t *x11Connection()
{
    if (!isOnX11())
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
