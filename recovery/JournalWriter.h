#pragma once
// Writes crash journals on a thread of its own, so that typing never waits for the disk. The
// window hands over a snapshot (plain data, shared copies of its pages) and goes on at once.
//
// Jobs run one after the other in the order given. A snapshot replaces one for the same journal
// that has not started yet (only the newest state matters); a removal drops the snapshots of
// its journal still waiting, so a journal removed after a save never comes back.
#include "recovery/JournalFormat.h"
#include "storage/FileStamp.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace recovery {

struct JournalSnapshot {
    QString journalPath;
    QString categoryPath;          // real path of the category file
    storage::FileStamp baseStamp;  // of the category file the tabs of kind F refer to
    qint64 writtenMs = 0;
    QString information;
    std::vector<JournalTab> tabs;
    std::vector<storage::CategoryPage> pages; // the journal's own pages (tabs of kind J)
};

class JournalWriter {
public:
    struct Result {
        QString journalPath;
        bool removal = false;
        bool ok = false;
        qint64 writtenMs = 0; // of the snapshot written
    };
    // done, when given, is called on the writer's thread after every job.
    explicit JournalWriter(std::function<void(const Result &)> done = {});
    // The thread starts with the first job given. Finishes every job given, then stops it.
    ~JournalWriter();
    JournalWriter(const JournalWriter &) = delete;
    JournalWriter &operator=(const JournalWriter &) = delete;

    // Takes the checksum of the category file while it has this stamp, ahead of the first
    // journal that builds on it.
    void learnBase(const QString &categoryPath, const storage::FileStamp &stamp);
    void write(JournalSnapshot snapshot);
    void remove(const QString &journalPath);
    // Returns once every job given so far is done.
    void waitForIdle();

private:
    struct Job {
        enum Kind { Learn, Write, Remove } kind = Write;
        JournalSnapshot snapshot; // Write; Learn uses categoryPath and baseStamp
        QString journalPath;      // Remove
    };
    struct Base {
        storage::FileStamp stamp;
        qint64 size = 0;
        QByteArray checksum;
    };

    void run();
    void enqueue(Job job);
    void perform(Job &job);
    // The base for (path, stamp), reading the file when it is not known yet; false when the
    // file no longer has that stamp.
    bool baseFor(const QString &categoryPath, const storage::FileStamp &stamp, Base &out);

    std::function<void(const Result &)> m_done;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::map<QString, Base> m_bases; // by category path; used on the writer's thread only
    std::thread m_thread;
};

} // namespace recovery
