// Asks an X11 window to close the way a window manager does (WM_DELETE_WINDOW), so the
// end-to-end tests can close the program gracefully on a bare Xvfb server.
// Usage: xclose WINDOW-ID
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: xclose WINDOW-ID\n");
        return 2;
    }
    const xcb_window_t window = xcb_window_t(strtoul(argv[1], nullptr, 0));
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "xclose: cannot open display\n");
        return 1;
    }
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = atom(c, "WM_PROTOCOLS");
    ev.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so the server has handled the request before the connection goes: a request
    // still queued when a client disconnects can be dropped.
    xcb_generic_error_t *error =
        xcb_request_check(c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                    reinterpret_cast<const char *>(&ev)));
    const int code = error ? error->error_code : 0;
    free(error);
    xcb_disconnect(c);
    if (code != 0) {
        fprintf(stderr, "xclose: sending to window 0x%x failed with X error %d\n", window, code);
        return 1;
    }
    return 0;
}
