/*
 * Spins a local event loop that skips user input until a timer quits it, with the wait cursor
 * shown meanwhile.
 */
#include "platform/BusyWait.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

void BusyWait::waitKeepingPainting(int milliseconds)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
}
