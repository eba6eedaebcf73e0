/*
 * Runs work from the event loop after a window's first drawing. run either posts the work at once
 * or leaves an ExposureWatch on the native window. The watch posts the work on the first exposure
 * or when its fallback timer fires, whichever comes first, and then deletes itself.
 */
#include "platform/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Sees the exposure before the window handles it (and draws); the work is posted from here,
// so it runs once the drawing is done.
class ExposureWatch final : public QObject
{
public:
    // Parented to the window, so the watch and its work are destroyed with the window if it goes
    // first.
    ExposureWatch(QWidget *window, QWindow *handle, std::function<void()> work)
        : QObject(window), m_window(window), m_work(std::move(work))
    {
        handle->installEventFilter(this);
        m_fallback.setSingleShot(true);
        connect(&m_fallback, &QTimer::timeout, this, &ExposureWatch::post);
        m_fallback.start(AfterFirstPaint::kLongestWaitMs);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose) {
            auto *handle = static_cast<QWindow *>(watched);
            if (handle->isExposed()) {
                handle->removeEventFilter(this);
                post();
            }
        }
        // Returning false lets the window handle the exposure and draw; the posted work runs
        // behind that.
        return false;
    }

private:
    void post()
    {
        // m_work is emptied below, so a later timeout or exposure finds nothing to post.
        if (!m_work)
            return;
        m_fallback.stop();
        QTimer::singleShot(0, m_window, std::exchange(m_work, {}));
        deleteLater();
    }

    QWidget *m_window;
    std::function<void()> m_work;
    QTimer m_fallback;
};

} // namespace

namespace AfterFirstPaint {

void run(QWidget *window, std::function<void()> work)
{
    QWindow *handle = window->windowHandle();
    if (!window->isVisible() || !handle || handle->isExposed()) {
        QTimer::singleShot(0, window, std::move(work));
        return;
    }
    new ExposureWatch(window, handle, std::move(work));
}

} // namespace AfterFirstPaint
