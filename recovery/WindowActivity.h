#pragma once
// What autosave and the crash journal ask of the window they serve, at the moment they need
// to know it.
#include <functional>

struct WindowActivity {
    // The window has not shown its first category yet.
    std::function<bool()> isStarting;
    // The program is ending: nothing is saved or written any more.
    std::function<bool()> isExiting;
    // Something is in progress that an automatic save must not cut into (a special mode, a
    // rename, a running search, a border drag, the start or the end of the program).
    std::function<bool()> isBusy;
};
