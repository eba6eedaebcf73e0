#pragma once
// Looking at the file system for one double click without letting a path that does not answer
// hold up the window. A file or folder on a network share, an automounted or FUSE folder
// (gvfs, sshfs, a dead NFS or CIFS mount) can keep a stat() or a read waiting for minutes. Each
// look runs on a worker thread; the click waits for it only until its time budget is spent, and
// a look that is still waiting then is left to finish on its own. After that the click makes no
// more looks, and while a few earlier looks are still hanging, no new worker is started at all.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace links {

class FileProbe
{
public:
    // The budget of one double click: long enough for a share that answers slowly, short
    // enough not to be felt as a frozen window.
    static constexpr std::chrono::milliseconds kDefaultBudget{400};
    // Looks still hanging from earlier clicks at which no new one is started.
    static constexpr int kMaxHangingLooks = 4;

    explicit FileProbe(std::chrono::milliseconds budget = kDefaultBudget);

    // The answer of look, or nothing when it did not come within what is left of the budget
    // (or the budget was spent before, or too many earlier looks are still hanging).
    template<typename T>
    std::optional<T> look(std::function<T()> fn)
    {
        auto answer = std::make_shared<std::optional<T>>();
        if (!run([answer, fn = std::move(fn)] { *answer = fn(); }))
            return std::nullopt;
        return *answer;
    }

    // Whether a look went unanswered: the rest of the click is decided without the file system.
    bool gaveUp() const { return m_gaveUp; }

    // Looks started and not finished yet, across all probes.
    static int hangingLooks();

private:
    // Runs work on a worker thread and waits for it within the budget; true when it finished.
    bool run(std::function<void()> work);

    std::chrono::steady_clock::time_point m_deadline;
    bool m_gaveUp = false;
};

} // namespace links
