#pragma once
// The memory a top-level window is drawn into is fresh when the window is drawn for the first
// time: the first fill of its background takes a page fault per 4 KB page. For a window of
// 1152 x 922 that is about a thousand faults; where faults are dear (virtual machines that
// shadow the page tables) they cost 10 to 20 ms, right before the first picture.
//
// SurfaceWarmUp makes that memory ready on a helper thread while the window is still being
// built: it creates the native window and its drawing memory at the window's present size and
// writes every page once, leaving the contents as they were. The helper runs below the
// program's other work (a file read ahead, the display server): it uses what processor time
// they leave.
//
// Until finish() has returned, the window must not be drawn, destroyed or re-parented: the
// helper writes to memory the window owns. Showing the window calls finish() first, and so
// does the destructor.
#include <QObject>

#include <atomic>
#include <thread>

class QWidget;

class SurfaceWarmUp final : public QObject
{
public:
    // window must be a top-level widget that is not visible yet; nothing happens otherwise.
    explicit SurfaceWarmUp(QWidget *window);
    ~SurfaceWarmUp() override;

    // Stops the helper where it is and waits for it. The window may be drawn afterwards; the
    // pages the helper did not reach are faulted in by the first paint, as without it.
    void finish();

    // Whether a helper was started (there was drawing memory of the window's size to prepare)
    // and not yet waited for.
    bool isActive() const { return m_thread.joinable(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};
