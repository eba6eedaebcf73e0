#pragma once
// Work the first picture of a window does not wait for. It runs from the event loop once the
// window has been drawn for the first time: after the first exposure of its native window was
// handled, which draws every widget in it. A window that is not shown, or shown already, has
// the work run from the event loop at once; one that is shown but never exposed (minimized,
// on another desktop) after a moment.
#include <functional>

class QWidget;

namespace AfterFirstPaint {

// How long work waits for an exposure that does not come.
constexpr int kLongestWaitMs = 1000;

// work runs once, unless window is destroyed before.
void run(QWidget *window, std::function<void()> work);

} // namespace AfterFirstPaint
