#pragma once
// The state of the pointer's buttons as the display server knows it now, not as far as the
// program has read its events: a press and its release may both wait in the queue (a touchpad
// tap, a quick click), and a window move handed to the window manager while the button is in
// fact up leaves the window glued to the pointer.

namespace PointerState {

// Whether the primary (left) button is held at this moment. Asks the X server where there is
// one (a round trip); elsewhere, or when the server does not answer, it returns asFarAsKnown:
// what the events read so far say.
bool isLeftButtonHeld(bool asFarAsKnown);

} // namespace PointerState
