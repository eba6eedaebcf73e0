/*
 * Ends the desktop's launch feedback for this start by sending a "remove" message to the X server.
 * removeMessage builds the escaped, zero-ended text; messagePieces cuts it into 20-byte chunks;
 * launchUsesX11 decides from the environment whether X is involved at all. completeLaunch connects
 * to the default display, sends each chunk as a client message to the root window of the default
 * screen, and waits for a reply before disconnecting.
 */
#include "platform/StartupNotification.h"

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace StartupNotification {

QByteArray removeMessage(const QByteArray &launchId)
{
    QByteArray value;
    bool quote = false;
    for (char c : launchId) {
        // For the id a b"c this gives "a b\"c" with its quotes; an id without blanks, quotes or
        // backslashes goes in as it is.
        if (c == ' ' || c == '"' || c == '\\')
            quote = true;
        if (c == '"' || c == '\\')
            value += '\\';
        value += c;
    }
    if (quote)
        value = '"' + value + '"';
    QByteArray message = "remove: ID=" + value;
    // The zero byte is part of the message and is sent: "remove: ID=abc" is 14 bytes, 15 with it,
    // so it goes out as one 20-byte piece.
    message += '\0';
    return message;
}

QList<QByteArray> messagePieces(const QByteArray &message)
{
    QList<QByteArray> pieces;
    // A 25-byte message gives two pieces, starting at 0 and at 20, the second padded with 15
    // zeros.
    for (qsizetype at = 0; at < message.size(); at += 20) {
        QByteArray piece = message.mid(at, 20);
        piece.append(20 - piece.size(), '\0');
        pieces.append(piece);
    }
    return pieces;
}

bool launchUsesX11(const QByteArray &qpaPlatform, const QByteArray &display)
{
    if (display.isEmpty())
        return false;
    // Splitting an empty value still gives one empty element, so constFirst is defined.
    // "wayland;xcb" gives "wayland" and false; an empty QT_QPA_PLATFORM with DISPLAY set gives
    // true.
    const QByteArray first = qpaPlatform.split(';').constFirst().trimmed();
    return first.isEmpty() || first == "xcb" || first.startsWith("xcb:");
}

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // A synchronous round trip. only_if_exists is 0, so a missing atom is created; the reply is
    // freed with free, and a failed request yields XCB_ATOM_NONE.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

} // namespace

void completeLaunch()
{
    const QByteArray id = qgetenv("DESKTOP_STARTUP_ID");
    if (id.isEmpty() || !launchUsesX11(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY")))
        return;
    // The variable is this start's own; nothing started from here may take it over.
    qunsetenv("DESKTOP_STARTUP_ID");
    int screenNumber = 0;
    // A null display name makes xcb_connect use DISPLAY and write the default screen's number into
    // screenNumber.
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        // A connection that failed still has to be disconnected to free it.
        if (c)
            xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Advances to the default screen; screens.rem stays zero when the number lies beyond the
    // screens the server lists.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    if (screens.rem && begin != XCB_ATOM_NONE && more != XCB_ATOM_NONE) {
        const xcb_window_t root = screens.data->root;
        // The messages name a window of the sender; an unmapped one does.
        const xcb_window_t sender = xcb_generate_id(c);
        const uint32_t overrideRedirect = 1;
        // Input-only and override-redirect, so nothing is drawn and the window manager leaves it
        // alone.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, sender, root, -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                          &overrideRedirect);
        bool first = true;
        for (const QByteArray &piece : messagePieces(removeMessage(id))) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 8;
            event.window = sender;
            // The first piece carries the BEGIN atom and every later piece the continuation atom;
            // the receiver joins them up to the zero byte.
            event.type = first ? begin : more;
            std::memcpy(event.data.data8, piece.constData(), 20);
            // Not propagated; delivered to the clients that selected property-change events on the
            // root window.
            xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&event));
            first = false;
        }
        xcb_destroy_window(c, sender);
        // Wait until the server has it all: the process ends right after.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
}

} // namespace StartupNotification
