#include "platform/SurfaceWarmUp.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <system_error>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

void flushDisplayConnection()
{
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t *c = x11->connection())
            xcb_flush(c);
    }
}

} // namespace

SurfaceWarmUp::SurfaceWarmUp(QWidget *window)
{
    if (!window || !window->isWindow() || window->isVisible() || window->size().isEmpty())
        return;
    window->winId(); // the native window, still unmapped: the drawing memory belongs to it
    QBackingStore *store = window->backingStore();
    if (!window->windowHandle() || !store)
        return;
    // The size the first paint asks for; a window resized before it is shown gets new memory
    // then, as it would have anyway.
    if (store->size() != window->size())
        store->resize(window->size());
    // On X11 the server makes its side of the window now (a pixmap of the window's size, among
    // others), while this program builds the page, instead of when the window is shown.
    flushDisplayConnection();
    auto *image = dynamic_cast<QImage *>(store->paintDevice());
    if (!image || image->isNull())
        return;
    // constBits: bits() would detach the image from the memory it wraps.
    auto *first = const_cast<uchar *>(image->constBits());
    const qsizetype bytes = image->sizeInBytes();
    const long pageSize = sysconf(_SC_PAGESIZE);
    const qsizetype step = pageSize > 0 ? qsizetype(pageSize) : 4096;
    try {
        m_thread = std::thread([first, bytes, step] {
            // Each page is written once with what it holds: nothing draws into the memory
            // before finish() has waited for this loop.
            for (qsizetype at = 0; at < bytes; at += step) {
                volatile uchar *byte = first + at;
                *byte = *byte;
            }
        });
        m_started = true;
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
    if (m_thread.joinable())
        m_thread.join();
}
