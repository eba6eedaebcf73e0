#pragma once
// Work that asks the display server questions and waits for the answers (the global hotkey's
// grab, for instance) waits too long while the server is still busy with what the program sent
// before, such as the picture of a window just drawn: every round trip queues behind it. This
// runs such work once the server has handled everything sent until now, without waiting for
// it: an answer is asked for, and looked for from the event loop every few milliseconds.
// Without an X11 display the work runs from the event loop at once.
#include <functional>

class QObject;

namespace DisplayCatchUp {

// How often the answer is looked for, and how long at most before the work runs regardless.
constexpr int kPollMs = 4;
constexpr int kLongestWaitMs = 2000;

// work runs once, from the event loop, unless context is destroyed before.
void run(QObject *context, std::function<void()> work);

} // namespace DisplayCatchUp
