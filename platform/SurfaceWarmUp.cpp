#include "platform/SurfaceWarmUp.h"
#include "platform/X11Connection.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Platforms whose drawing memory is an image of the process, there before the first paint. On
// Wayland the buffers are shared with the compositor and come into being as a paint begins:
// there is nothing to prepare beforehand.
bool drawsIntoOwnImage()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}

} // namespace

SurfaceWarmUp::SurfaceWarmUp(QWidget *window)
{
    if (!window || !window->isWindow() || window->isVisible() || window->size().isEmpty() || !drawsIntoOwnImage())
        return;
    window->winId(); // the native window, still unmapped: the drawing memory belongs to it
    QBackingStore *store = window->backingStore();
    if (!window->windowHandle() || !store)
        return;
    // The size the first paint asks for; a window resized before it is shown gets new memory
    // then, as it would have anyway.
    if (store->size() != window->size())
        store->resize(window->size());
    auto *image = dynamic_cast<QImage *>(store->paintDevice());
    if (!image || image->isNull())
        return;
    // constBits: bits() would detach the image from the memory it wraps.
    auto *first = const_cast<uchar *>(image->constBits());
    const qsizetype bytes = image->sizeInBytes();
    const long pageSize = sysconf(_SC_PAGESIZE);
    const qsizetype step = pageSize > 0 ? qsizetype(pageSize) : 4096;
    xcb_connection_t *display = x11Connection();
    window->installEventFilter(this);
    try {
        m_thread = std::thread([this, first, bytes, step, display] {
            // The lowest priority of this thread alone (on Linux a thread is a process of
            // its own to setpriority).
            setpriority(PRIO_PROCESS, id_t(gettid()), 19);
            // Each page is written once with what it holds; nothing draws into the memory
            // before finish() has waited for this loop.
            for (qsizetype at = 0; at < bytes && !m_stop.load(std::memory_order_relaxed); at += step) {
                volatile uchar *byte = first + at;
                *byte = *byte;
            }
            // The X server makes its side of the window (among others a pixmap of the
            // window's size) once it gets the requests: now, while the page is still built,
            // rather than when the window is shown. libxcb may be called from any thread.
            if (display)
                xcb_flush(display);
        });
    } catch (const std::system_error &) {
        // No thread: the first paint takes the faults itself.
    }
}

SurfaceWarmUp::~SurfaceWarmUp()
{
    finish();
}

void SurfaceWarmUp::finish()
{
    m_stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable())
        m_thread.join();
}

bool SurfaceWarmUp::eventFilter(QObject *watched, QEvent *event)
{
    // Shown, the window is drawn from the event loop: the helper must be done by then.
    if (event->type() == QEvent::Show)
        finish();
    return QObject::eventFilter(watched, event);
}
