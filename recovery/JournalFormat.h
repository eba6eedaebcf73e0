#pragma once
// The crash journal of a category: what the window held but had not saved yet, kept in a file
// of its own in the per-user state folder until the category is saved.
//
// A journal builds on one version of the category file (its base): it names the file and
// carries the base's size and checksum, so it is never applied to another file or another
// version. For every tab it says where the page comes from: a page of the journal itself (the
// pages that changed, as the category file holds them) or a page of the base, by position.
//
// Layout: text lines ended by CR LF, then the pages, then the checksum of everything before:
//   Quillory journal 1
//   path: <percent-encoded UTF-8 path of the category file>
//   base-size: <bytes>
//   base-checksum: <SHA-256, hexadecimal>
//   written: <milliseconds since 1970-01-01 UTC>
//   information: <percent-encoded category information>
//   tabs: <count>
//   tab: J <journal page> <percent-encoded caption>   or   tab: F <base page> <caption>
//   pages-size: <bytes>
//   <empty line>
//   <pages-size bytes: a category file holding the journal's pages in order>
//   checksum: <SHA-256 of every byte before this line>
// A journal cut short anywhere fails the checksum and is refused whole.
#include "storage/CategoryModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

class QIODevice;

namespace recovery {

struct JournalTab {
    bool fromJournal = true; // else a page of the base file
    int page = 1;            // 1-based index into the journal's pages or the base's pages
    QString caption;
};

struct Journal {
    QString categoryPath;    // the category file (its real path)
    qint64 baseSize = 0;
    QByteArray baseChecksum; // hexadecimal
    qint64 writtenMs = 0;    // when the window held this state
    QString information;
    std::vector<JournalTab> tabs;
    QByteArray pages;        // a category file with the journal's pages, or empty
};

// SHA-256 of bytes, hexadecimal.
QByteArray contentChecksum(QByteArrayView bytes);
// The bytes a file's checksum reads at a time: a large category file is never held twice.
constexpr qint64 kChecksumPieceBytes = 256 * 1024;
// The checksum (as contentChecksum gives it) and the size of what device reads from where it
// stands to its end, read a piece at a time. False when a read fails.
bool contentChecksumOf(QIODevice &device, QByteArray &checksum, qint64 &size);

// The journal's bytes.
QByteArray formatJournal(const Journal &journal);
// The pages as the journal stores them (a category file holding just these pages).
QByteArray journalPages(const std::vector<storage::CategoryPage> &pages);

enum class JournalProblem {
    None,
    Damaged, // cut short, altered, or not a journal
};

struct JournalReadResult {
    JournalProblem problem = JournalProblem::None;
    Journal journal;
};
JournalReadResult readJournal(QByteArrayView bytes);

// The category composed from a journal and its base: every tab's page from the journal or
// from the base. False when the journal's pages cannot be read or a tab names a page that is
// not there (a damaged journal).
bool composeCategory(const Journal &journal, const storage::Category &base, storage::Category &out);

// --- Files ---------------------------------------------------------------------------------

// The folder of the journals: the XDG state home + "Quillory Editor/Journal", the user's alone
// (created 0700 when missing, narrowed to 0700 when it is the user's and wider).
QString journalFolder();
// The journal of a category file: its name followed by a hash of its whole path, so that two
// categories of one name in different folders never share a journal.
QString journalPathFor(const QString &categoryRealPath, const QString &folder = journalFolder());
// A free name beside a journal for keeping it aside:
// "<journal name> (<label> YYYY-MM-DD HH-MM-SS).journal".
QString setAsidePathFor(const QString &journalPath, QStringView label,
                        const QDateTime &when = QDateTime::currentDateTime());
// Renames the journal to setAsidePathFor(...); the new path, or empty when that failed.
QString setJournalAside(const QString &journalPath, QStringView label,
                        const QDateTime &when = QDateTime::currentDateTime());
// Writes a journal file in one step: a new file beside it (0600), synced, renamed over it, and
// the folder synced. False when any step failed (the old journal, if any, is left whole).
bool writeJournalFile(const QString &journalPath, QByteArrayView bytes);

// Holds a journal's lock file ("<journal>.lock") while a window keeps the category open: a
// second instance that opens the same category sees the journal as the other window's and
// leaves it alone. The system drops the lock when the process ends, however it ends.
class JournalLock {
public:
    JournalLock() = default;
    ~JournalLock() { release(); }
    JournalLock(const JournalLock &) = delete;
    JournalLock &operator=(const JournalLock &) = delete;

    // False when another process holds it (or the lock file cannot be made).
    bool acquire(const QString &journalPath);
    void release();
    bool isHeld() const { return m_fd >= 0; }
    const QString &journalPath() const { return m_journal; }

private:
    int m_fd = -1;
    QString m_journal;
    QString m_lockPath;
};

} // namespace recovery
