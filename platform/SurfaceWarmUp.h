#pragma once
// The memory a top-level window is drawn into is fresh when the window is drawn for the first
// time: the first fill of its background takes a page fault per 4 KB page. For a window of
// 1152 x 922 that is about a thousand faults; where faults are dear (virtual machines that
// shadow the page tables) they cost 10 to 20 ms, right before the first picture.
//
// SurfaceWarmUp makes that memory ready on a helper thread while the window is still being
// built: it creates the native window and its drawing memory at the window's present size and
// writes every page once, leaving the contents as they were.
//
// Until finish() has returned (the destructor calls it), the window must not be shown,
// destroyed or re-parented: the helper writes to memory the window owns.
#include <thread>

class QWidget;

class SurfaceWarmUp
{
public:
    // window must be a top-level widget that is not visible yet; nothing happens otherwise.
    explicit SurfaceWarmUp(QWidget *window);
    ~SurfaceWarmUp();
    SurfaceWarmUp(const SurfaceWarmUp &) = delete;
    SurfaceWarmUp &operator=(const SurfaceWarmUp &) = delete;

    // Waits until the helper is done. The window may be shown afterwards.
    void finish();

    // Whether a helper was started (there was drawing memory of the window's size to prepare).
    bool started() const { return m_started; }

private:
    std::thread m_thread;
    bool m_started = false;
};
