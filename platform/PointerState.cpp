/*
 * Reads the left button's live state from the X server through the shared xcb connection, and
 * falls back to the caller's value when it can't.
 */
#include "platform/PointerState.h"
#include "platform/X11Connection.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace PointerState {

bool isLeftButtonHeld(bool asFarAsKnown)
{
    xcb_connection_t *c = x11Connection();
    if (!c || xcb_connection_has_error(c))
        return asFarAsKnown;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (!screens.rem)
        return asFarAsKnown;
    // Queries the pointer on the first screen's root window. xcb allocates the reply with malloc,
    // so it is released with free.
    xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, screens.data->root), nullptr);
    if (!reply)
        return asFarAsKnown;
    const bool held = (reply->mask & XCB_BUTTON_MASK_1) != 0;
    std::free(reply);
    return held;
}

} // namespace PointerState
