#include "editing/links/FileProbe.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace links {

namespace {

std::atomic<int> g_running{0};

// What a worker and the click that waits for it share; it lives as long as either needs it.
struct Shared
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

} // namespace

FileProbe::FileProbe(std::chrono::milliseconds budget) : m_deadline(std::chrono::steady_clock::now() + budget) {}

int FileProbe::hangingLooks()
{
    return g_running.load();
}

bool FileProbe::run(std::function<void()> work)
{
    if (m_gaveUp || std::chrono::steady_clock::now() >= m_deadline)
        return false;
    if (g_running.fetch_add(1) >= kMaxHangingLooks) {
        g_running.fetch_sub(1);
        m_gaveUp = true;
        return false;
    }
    auto shared = std::make_shared<Shared>();
    std::thread worker;
    try {
        worker = std::thread([shared, work = std::move(work)] {
            work();
            {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                shared->done = true;
            }
            shared->finished.notify_all();
            g_running.fetch_sub(1);
        });
    } catch (const std::system_error &) {
        // No thread to be had: the file system is not looked at.
        g_running.fetch_sub(1);
        m_gaveUp = true;
        return false;
    }
    worker.detach();
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!shared->finished.wait_until(lock, m_deadline, [&] { return shared->done; })) {
        m_gaveUp = true;
        return false;
    }
    return true;
}

} // namespace links
