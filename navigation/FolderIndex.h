#pragma once
// The search index of a category folder: per category file its stamp (modification time, size,
// inode) and the plain text of its page names, title lines, description lines and fields. A file
// is read again only when its stamp changed; the extracted text is also kept in the per-user
// cache folder (folders 0700, files 0600: it is the text of the notes), so a later run starts
// warm. Files are opened read-only, without a lock and
// without touching their access time where the system allows it; anything but a regular file is
// never opened. Widget-free; a search may run on any thread.
#include "storage/FileStamp.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace navigation {

enum class IndexedPart : quint8 { PageName = 0, Title = 1, Description = 2, Field = 3 };

// One element's text within IndexedCategory::text.
struct IndexedElement {
    quint32 start = 0;  // byte offset into text
    quint32 length = 0; // bytes
    IndexedPart part = IndexedPart::Field;
    quint8 tab = 0;     // 0-based tab position of the page
    quint8 field = 0;   // 1-based field number (description lines and fields)
    quint8 reserved = 0;
};

// The indexed text of one category file.
struct IndexedCategory {
    QByteArray fileName;       // the name in the folder, as the system gives it
    storage::FileStamp stamp;
    // Every element's plain text in UTF-8, each followed by a NUL byte, in element order.
    QByteArray text;
    std::vector<IndexedElement> elements;

    QByteArrayView elementText(const IndexedElement &e) const { return QByteArrayView(text).sliced(e.start, e.length); }
    // Caption of the page at tab (empty when unknown).
    QString pageName(int tab) const;
    // Bytes held for this entry (text, element table and the record itself).
    qint64 memoryBytes() const;
};

// Builds the entry of a category file's bytes; false when they are not a readable category.
bool indexCategoryBytes(QByteArray bytes, IndexedCategory &out);

// The cache file format of one entry (a version, the entry, a checksum at the end).
QByteArray serializeIndexEntry(const IndexedCategory &entry);
// False for anything damaged, of another version or cut short.
bool deserializeIndexEntry(QByteArrayView data, IndexedCategory &entry);

// The per-user cache folder of the program: $XDG_CACHE_HOME (or ~/.cache) + "/Quillory Editor".
QString userCacheFolder();

// What a search looks for.
struct SearchQuery {
    QString text;
    bool regularExpression = false;
};

// One line of an element that holds the searched text.
struct SearchHit {
    int tab = 0;
    IndexedPart part = IndexedPart::Field;
    int field = 0;
    int occurrence = 0; // 0-based number of the first match of this line within its element
    QString line;       // the line around the match, at most about 200 characters
};

// The hits of one category file.
struct CategoryHits {
    QString path;
    QString categoryName; // file name without ".qlw"
    QStringList pageNames; // by tab
    QList<SearchHit> hits;
};

struct SearchSummary {
    int filesSearched = 0;
    int filesSkipped = 0;    // could not be searched (not a category, unreadable, too large, ...)
    int filesRead = 0;       // read from the folder (the others came from memory or the cache)
    int filesFromCache = 0;  // taken from the cache folder
    qint64 hits = 0;         // lines with a match, also those beyond the list's limit
    bool cancelled = false;
    bool listTruncated = false;
    QString problem;         // the folder could not be listed, or the expression is invalid
};

// Matches of query in one element's text: (offset, length) pairs in UTF-16 positions of
// QString::fromUtf8(text), non-overlapping, in order. Used to select the same hit in a field.
QList<std::pair<qsizetype, qsizetype>> findMatches(QStringView text, const SearchQuery &query);

class FolderIndex
{
public:
    // cacheFolder: where the entries are kept on disk (empty: in memory only).
    explicit FolderIndex(const QString &folder, const QString &cacheFolder = userCacheFolder());
    ~FolderIndex();

    const QString &folder() const { return m_folder; }

    // Searches every "*.qlw" file of the folder, bringing the index up to date on the way.
    // onHits gets the hits of each category as it is searched (from the searching threads,
    // one call at a time). cancel is looked at between files and within long ones.
    SearchSummary search(const SearchQuery &query, const std::atomic<bool> &cancel,
                         const std::function<void(CategoryHits &&)> &onHits, int maxListedHits = 5000);

    // Entries held in memory, and their size.
    int entryCount() const;
    qint64 memoryBytes() const;
    // Bytes of plain text held (the elements' texts).
    qint64 textBytes() const;
    // Forgets the entries held in memory (the cache folder stays).
    void clearMemory();

    // Largest category file that is read.
    static constexpr qint64 kMaxFileBytes = qint64(256) * 1024 * 1024;
    // Threads a search uses at most.
    void setThreadCount(int n) { m_threads = n; }

private:
    struct Listed {
        QByteArray name;
        bool nameValid = true;
    };
    std::shared_ptr<const IndexedCategory> entryFor(const Listed &file, bool useCache, SearchSummary &summary,
                                                    QMutex &summaryLock);
    // The cache folders are there and the user's alone (made so); false: no cache this time.
    bool prepareCacheFolders() const;
    QString cachePathFor(const QByteArray &name) const;
    void pruneCache(const QList<QByteArray> &names) const;

    QString m_folder;
    QByteArray m_nativeFolder;
    QString m_cacheBase; // the program's cache folder
    QString m_cacheDir;  // this folder's entries; empty: no cache on disk
    mutable QMutex m_lock;
    QHash<QByteArray, std::shared_ptr<const IndexedCategory>> m_entries;
    int m_threads = 0;
};

} // namespace navigation
