#pragma once
// Launch feedback of the desktop (the busy cursor or the "starting" entry a file manager or
// launcher shows after a double click). A start that hands its work to the running window and
// ends without a window of its own says so, or the feedback would go on until it times out.
#include <QByteArray>
#include <QList>

namespace StartupNotification {

// The "remove" message for a launch id, as the desktop's launch feedback expects it: the
// id quoted and escaped where it holds blanks, quotes or backslashes, ended by a zero byte.
QByteArray removeMessage(const QByteArray &launchId);

// The message cut into the 20-byte pieces X client messages carry, the last one padded with
// zeros.
QList<QByteArray> messagePieces(const QByteArray &message);

// Whether this start's windows would go to an X server, from QT_QPA_PLATFORM and DISPLAY: a
// display must be named, and the platform plugin asked for first (if any) must be X11's. A
// Wayland start's launch feedback is the compositor's affair (activation tokens), not X's.
bool launchUsesX11(const QByteArray &qpaPlatform, const QByteArray &display);

// Ends the launch feedback of this start (DESKTOP_STARTUP_ID) on the X display, if any.
// Nothing happens without the variable, on another platform than X11 or without a reachable
// display.
void completeLaunch();

} // namespace StartupNotification
