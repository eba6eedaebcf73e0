/*
 * Brings a top-level window to the front. Qt's own restore, show, raise and activate come first;
 * on X11 a _NET_ACTIVE_WINDOW client message is then sent to the root window, whose source field
 * asks the window manager to grant the request even when the program is not in front.
 */
#include "platform/WindowActivation.h"
#include "platform/X11Connection.h"

#include <QWidget>

#include <cstdlib>
#include <xcb/xcb.h>

namespace {

void requestActivationOnX11(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    static const char name[] = "_NET_ACTIVE_WINDOW";
    // The last argument to xcb_intern_atom is only_if_exists = 1, so the atom is looked up but
    // never created; it is XCB_ATOM_NONE when no client has made it yet.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    const xcb_atom_t activeWindow = atom->atom;
    // xcb replies are allocated with malloc and are the caller's to free.
    std::free(atom);
    if (activeWindow == XCB_ATOM_NONE)
        return; // no window manager that knows the request
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (!screens.rem)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    // The window to activate, taken from Qt's native handle of the widget.
    event.window = xcb_window_t(window->winId());
    event.type = activeWindow;
    event.data.data32[0] = 2; // source: a pager, acting for the user
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = XCB_NONE;
    // Sent to the first root window with propagate 0 and the substructure masks, which is where
    // the window manager listens for such requests.
    xcb_send_event(c, 0, screens.data->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // Without the flush the request could sit in xcb's output buffer until the next unrelated
    // request.
    xcb_flush(c);
}

} // namespace

namespace WindowActivation {

void bringToFront(QWidget *window)
{
    if (!window)
        return;
    // Only the minimized bit is cleared; a maximized or full-screen state stays as it was.
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    requestActivationOnX11(window);
}

} // namespace WindowActivation
