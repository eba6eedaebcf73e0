#pragma once
// Waiting before a retry without freezing the window: the wait cursor shows, painting and
// timers go on, user input waits until the time is up.
namespace BusyWait {
void waitKeepingPainting(int milliseconds);
}
