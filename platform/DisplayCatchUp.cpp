#include "platform/DisplayCatchUp.h"
#include "platform/X11Connection.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> // xcb_poll_for_reply

namespace {

class CatchUpWatch final : public QObject
{
public:
    CatchUpWatch(QObject *context, xcb_connection_t *c, std::function<void()> work)
        : QObject(context), m_c(c), m_work(std::move(work))
    {
        // The cheapest request with an answer; the server answers requests in order.
        m_sequence = xcb_get_input_focus(c).sequence;
        xcb_flush(c);
        m_waited.start();
        connect(&m_poll, &QTimer::timeout, this, &CatchUpWatch::poll);
        m_poll.start(DisplayCatchUp::kPollMs);
    }

    ~CatchUpWatch() override
    {
        if (!m_answered)
            xcb_discard_reply(m_c, m_sequence);
    }

private:
    void poll()
    {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        // Reads what has arrived without blocking; 1 once the answer (or an error, or the end
        // of the connection) is there.
        m_answered = xcb_poll_for_reply(m_c, m_sequence, &reply, &error) != 0;
        std::free(reply);
        std::free(error);
        if (!m_answered && m_waited.elapsed() < DisplayCatchUp::kLongestWaitMs)
            return;
        m_poll.stop();
        std::function<void()> work = std::exchange(m_work, {});
        deleteLater();
        if (work)
            work();
    }

    xcb_connection_t *m_c;
    std::function<void()> m_work;
    unsigned int m_sequence = 0;
    bool m_answered = false;
    QElapsedTimer m_waited;
    QTimer m_poll;
};

} // namespace

namespace DisplayCatchUp {

void run(QObject *context, std::function<void()> work)
{
    if (!context)
        return;
    xcb_connection_t *c = x11Connection();
    if (!c || xcb_connection_has_error(c)) {
        QTimer::singleShot(0, context, std::move(work));
        return;
    }
    new CatchUpWatch(context, c, std::move(work));
}

} // namespace DisplayCatchUp
