#include "recovery/JournalWriter.h"

#include <QFile>

namespace recovery {

JournalWriter::JournalWriter(std::function<void(const Result &)> done) : m_done(std::move(done)) {}

JournalWriter::~JournalWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void JournalWriter::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        const QString &journal = job.kind == Job::Remove ? job.journalPath : job.snapshot.journalPath;
        if (job.kind != Job::Learn) {
            // A newer state, or the removal, makes waiting snapshots of this journal pointless.
            std::erase_if(m_queue, [&](const Job &j) {
                return j.kind == Job::Write && j.snapshot.journalPath == journal;
            });
        }
        m_queue.push_back(std::move(job));
        // The thread starts with the first job: a window that never writes a journal (and
        // the start of every window) goes without it.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void JournalWriter::learnBase(const QString &categoryPath, const storage::FileStamp &stamp)
{
    Job job;
    job.kind = Job::Learn;
    job.snapshot.categoryPath = categoryPath;
    job.snapshot.baseStamp = stamp;
    enqueue(std::move(job));
}

void JournalWriter::write(JournalSnapshot snapshot)
{
    Job job;
    job.kind = Job::Write;
    job.snapshot = std::move(snapshot);
    enqueue(std::move(job));
}

void JournalWriter::remove(const QString &journalPath)
{
    Job job;
    job.kind = Job::Remove;
    job.journalPath = journalPath;
    enqueue(std::move(job));
}

void JournalWriter::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void JournalWriter::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty()) {
                m_idle.notify_all();
                return; // stopping, and nothing is left to do
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
        }
        // The writer thread's loop: nothing may leave it (that would end the program).
        try {
            perform(job);
        } catch (...) {
            // A job that fails (memory running out, say) leaves the journal as it was.
        }
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
            if (m_queue.empty())
                m_idle.notify_all();
        }
    }
}

bool JournalWriter::baseFor(const QString &categoryPath, const storage::FileStamp &stamp, Base &out)
{
    const auto known = m_bases.find(categoryPath);
    if (known != m_bases.end() && known->second.stamp == stamp) {
        out = known->second;
        return true;
    }
    QFile file(categoryPath);
    if (!stamp.exists || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // The descriptor read is the version checked: a save replaces the file by a rename.
    if (storage::fileTimestampOf(file.handle()) != stamp)
        return false;
    // A piece at a time: the window holds the file's bytes already, a second copy of a large
    // category would add its size to the program's memory.
    Base base;
    if (!contentChecksumOf(file, base.checksum, base.size))
        return false;
    base.stamp = stamp;
    out = base;
    m_bases[categoryPath] = std::move(base);
    return true;
}

void JournalWriter::perform(Job &job)
{
    Result result;
    switch (job.kind) {
    case Job::Learn: {
        Base base;
        baseFor(job.snapshot.categoryPath, job.snapshot.baseStamp, base);
        return;
    }
    case Job::Remove:
        result.journalPath = job.journalPath;
        result.removal = true;
        result.ok = !QFile::exists(job.journalPath) || QFile::remove(job.journalPath);
        break;
    case Job::Write: {
        const JournalSnapshot &s = job.snapshot;
        result.journalPath = s.journalPath;
        result.writtenMs = s.writtenMs;
        Base base;
        if (baseFor(s.categoryPath, s.baseStamp, base)) {
            Journal j;
            j.categoryPath = s.categoryPath;
            j.baseSize = base.size;
            j.baseChecksum = base.checksum;
            j.writtenMs = s.writtenMs;
            j.information = s.information;
            j.tabs = s.tabs;
            j.pages = journalPages(s.pages);
            result.ok = writeJournalFile(s.journalPath, formatJournal(j));
        }
        break;
    }
    }
    if (m_done)
        m_done(result);
}

} // namespace recovery
