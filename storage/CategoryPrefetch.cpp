#include "storage/CategoryPrefetch.h"

#include <QDir>
#include <memory>
#include <system_error>
#include <thread>

namespace storage::prefetch {

namespace {

struct Prefetch {
    QString path;
    std::optional<CategoryLoadResult> result; // written by the thread, read after the join
    std::thread thread;

    ~Prefetch()
    {
        if (thread.joinable())
            thread.join();
    }
};

// Started and taken on the GUI thread only; the thread itself touches nothing but its result.
std::unique_ptr<Prefetch> &current()
{
    static std::unique_ptr<Prefetch> prefetch;
    return prefetch;
}

} // namespace

void start(const QString &path)
{
    current().reset();
    if (path.isEmpty())
        return;
    auto p = std::make_unique<Prefetch>();
    p->path = QDir::cleanPath(path);
    Prefetch *raw = p.get();
    try {
        p->thread = std::thread([raw] {
            // Nothing may leave the thread's function (that would end the program).
            try {
                // One attempt: a file that cannot be read now is the load's to retry and report.
                CategoryLoadResult r = loadCategoryFile(raw->path, 0, RetryWait());
                if (r.state == RESULT_LOADSAVEOKAY)
                    raw->result = std::move(r);
            } catch (...) {
                // Memory running out, say: the load tries again and reports it.
            }
        });
    } catch (const std::system_error &) {
        return; // no thread: the load reads the file itself
    }
    current() = std::move(p);
}

std::optional<CategoryLoadResult> take(const QString &path)
{
    std::unique_ptr<Prefetch> p = std::move(current());
    if (!p)
        return std::nullopt;
    if (p->thread.joinable())
        p->thread.join();
    if (QDir::cleanPath(path) != p->path || !p->result)
        return std::nullopt;
    return std::move(p->result);
}

} // namespace storage::prefetch
