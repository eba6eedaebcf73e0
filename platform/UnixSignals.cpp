/*
 * Turns SIGTERM, SIGHUP and SIGINT into the terminationRequested Qt signal. The handler only
 * writes the signal number as one byte into one end of a socket pair, and a QSocketNotifier on the
 * other end calls readSignal in the event loop, which emits one signal per byte.
 */
#include "platform/UnixSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Global because a signal handler cannot reach the object: [0] is written by the handler, [1] is
// read by the notifier.
int g_fds[2] = {-1, -1};

extern "C" void onSignal(int sig)
{
    const unsigned char byte = static_cast<unsigned char>(sig);
    // The write may change errno under code that the signal interrupted, so errno is put back.
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}
} // namespace

UnixSignals::UnixSignals(QObject *parent) : QObject(parent)
{
    // Non-blocking: a full socket makes the handler's write fail at once instead of hanging inside
    // the handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
        return;
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignals::readSignal);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART: system calls interrupted by these signals are restarted instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &sa, nullptr);
}

UnixSignals::~UnixSignals()
{
    // The handlers are reset first, so a signal arriving now cannot write to a socket that is
    // being closed.
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &sa, nullptr);
    for (int &fd : g_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void UnixSignals::readSignal()
{
    unsigned char byte = 0;
    // Reads until the non-blocking socket is empty, so several signals queued before one
    // notification each give their own emit.
    while (::read(g_fds[1], &byte, 1) == 1)
        Q_EMIT terminationRequested(int(byte));
}
