/*
 * Builds and searches an index of the category files (".qlw") in one folder. Each category's
 * searchable text (page names, visible titles and descriptions, and the plain text of non-empty
 * fields) is flattened into one UTF-8 buffer of NUL-separated elements, each with its offset,
 * length, page and field. FolderIndex::search lists the folder and lets worker threads take files
 * one by one from a shared counter. Each file's entry comes from memory, from a checksummed cache
 * file under the user's cache folder, or from reading and parsing the file; the hit lines are then
 * passed to a callback that caps the listed total. Entries are keyed by file name and reused while
 * the file's stamp (modification time, size, inode) is unchanged, and m_lock guards that shared
 * map.
 */
#include "navigation/FolderIndex.h"

#include "editing/rtf/RtfCodec.h"
#include "storage/CategoryFormat.h"
#include "storage/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace navigation {

namespace {

// Eight bytes that must open every cache file; deserializeIndexEntry refuses data that does not
// start with them.
constexpr char kMagic[8] = {'Q', 'L', 'W', 'I', 'N', 'D', 'E', 'X'};
// Written right after the magic; a cache file with any other value is refused, so its category is
// read and indexed again.
constexpr quint32 kFormatVersion = 1;
// Longest line, in UTF-16 characters, kept for a hit; shortLine cuts longer lines to this width
// around the match.
constexpr int kLineLimit = 200;

// ---------------------------------------------------------------- checksum of cache files

quint64 checksum(QByteArrayView data)
{
    // A multiply-rotate hash over 8-byte words: cheap, and any changed, missing or added
    // byte changes it with overwhelming likelihood.
    constexpr quint64 k1 = 0x9E3779B185EBCA87ULL, k2 = 0xC2B2AE3D27D4EB4FULL;
    // Seeding with the size means inputs of different lengths start from different states before
    // any word is mixed in.
    quint64 h = k1 ^ quint64(data.size());
    const char *p = data.data();
    qsizetype n = data.size();
    while (n >= 8) {
        quint64 w;
        // memcpy reads the 8 bytes without needing them to be aligned.
        std::memcpy(&w, p, 8);
        h ^= w * k2;
        h = ((h << 31) | (h >> 33)) * k1;
        p += 8;
        n -= 8;
    }
    // The last 0 to 7 bytes go into a zeroed word, and adding n separates tails that give the same
    // word: "a" (n 1) and "a\0" (n 2) both load as 0x61 but add 1 and 2.
    quint64 tail = 0;
    // With n 0, memcpy copies nothing and tail stays 0.
    std::memcpy(&tail, p, size_t(n));
    h ^= (tail + quint64(n)) * k2;
    // Final shifts and multiply spread the high bits into the low ones.
    h ^= h >> 29;
    h *= k1;
    h ^= h >> 32;
    return h;
}

// Appends value in little-endian byte order, so cache files have one byte layout whatever the
// host's order.
template<typename T>
void put(QByteArray &out, T value)
{
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&value), sizeof(T));
}

// Reads little-endian values in sequence from a byte view. Each read first checks the bytes left
// and fails without moving on, so on cut data the read chain in deserializeIndexEntry stops with
// false.
class Reader
{
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}
    template<typename T>
    bool get(T &value)
    {
        // Comparing what is left, not pos plus size, keeps the check from overflowing.
        if (m_data.size() - m_pos < qsizetype(sizeof(T)))
            return false;
        std::memcpy(&value, m_data.data() + m_pos, sizeof(T));
        value = qFromLittleEndian(value);
        m_pos += sizeof(T);
        return true;
    }
    bool bytes(qsizetype n, QByteArrayView &out)
    {
        // A negative count is refused as well as one that runs past the end.
        if (n < 0 || m_data.size() - m_pos < n)
            return false;
        out = m_data.sliced(m_pos, n);
        m_pos += n;
        return true;
    }
    // Lets callers check that a declared count fits and that nothing follows the last field.
    qsizetype remaining() const { return m_data.size() - m_pos; }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

// The identity an entry is checked against. The modification time becomes nanoseconds: 10 s and 5
// ns give 10000000005.
storage::FileStamp stampOf(const struct stat &st)
{
    storage::FileStamp s;
    s.exists = true;
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + qint64(st.st_mtim.tv_nsec);
    s.size = qint64(st.st_size);
    s.inode = quint64(st.st_ino);
    return s;
}

// Needs more than four bytes, so a bare ".qlw" is refused; the suffix is matched in any case, so
// "a.QLW" counts.
bool hasCategorySuffix(QByteArrayView name)
{
    return name.size() > 4 && qstrnicmp(name.data() + name.size() - 4, ".qlw", 4) == 0;
}

// Reads the regular file at path without blocking, locking or (where permitted) changing its
// access time. st is what stat() said of the path; the open file must be that same file.
bool readRegularFile(const QByteArray &path, const struct stat &st, qint64 maxBytes, QByteArray &out,
                     storage::FileStamp &stamp)
{
    // O_NONBLOCK keeps the open from waiting if something other than a regular file now stands at
    // the path; the fstat check below then refuses it.
    int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM) // O_NOATIME is for the file's owner only
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened;
    // The descriptor must be the file stat saw (same inode and device), still regular and within
    // maxBytes. If a save replaced it in between this fails, and entryFor stats again.
    bool ok = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_ino == st.st_ino
        && opened.st_dev == st.st_dev && opened.st_size <= maxBytes;
    if (ok) {
        try {
            // Sized from fstat; if the file shrinks while being read, read returns 0 early and
            // truncate keeps only the bytes that came.
            out.resize(qsizetype(opened.st_size));
            qsizetype done = 0;
            while (done < out.size()) {
                const ssize_t n = ::read(fd, out.data() + done, size_t(out.size() - done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    // End of file (0) counts as success; a read error clears ok.
                    ok = n == 0;
                    break;
                }
                done += n;
            }
            out.truncate(done);
        } catch (const std::bad_alloc &) {
            ok = false;
        }
        // The stamp is taken from the opened file, so the entry carries the identity of the bytes
        // actually read.
        stamp = stampOf(opened);
    }
    ::close(fd);
    return ok;
}

// The cache holds the text of the user's notes: a cache file is read only when it is a regular
// file of the user's own (never through a symbolic link), and written as a new file that only
// the user may read, renamed over the old name (which replaces a link instead of following it).
bool readCacheFile(const QString &path, qint64 maxBytes, QByteArray &out)
{
    // O_NOFOLLOW makes open fail when the last part of the path is a symbolic link.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The file must be regular, owned by the effective user and no bigger than maxBytes before its
    // bytes are read.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && st.st_size <= maxBytes && storage::readWhole(fd, st.st_size, out);
    ::close(fd);
    return ok;
}

void writeCacheFile(const QString &path, const QByteArray &bytes)
{
    // A cache file cut short by a crash fails its checksum and is built again: no sync needed.
    const QByteArray name = QFile::encodeName(path);
    // A random hex suffix gives a fresh temporary name in the same folder, so the final rename
    // stays within one file system.
    const QByteArray temp = name + ".new-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    // O_EXCL with O_NOFOLLOW makes the open fail, rather than reuse or follow, if anything already
    // has that name.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600); // whatever the umask
    bool ok = true;
    // Partial writes continue from where they stopped and EINTR retries; a write of 0 or an error
    // ends the loop with ok false.
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    // close's result counts too, since a write error can first show there.
    ok = ::close(fd) == 0 && ok;
    // On any failure the temporary file is removed and the old cache file is left as it was.
    if (!ok || ::rename(temp.constData(), name.constData()) != 0)
        ::unlink(temp.constData());
}

// Only 'A'..'Z' change; bytes of 0x80 and above (UTF-8 sequences) pass unchanged, so folding never
// alters a multibyte character.
char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
}

// OR 0x20 maps 'A'..'Z' onto 'a'..'z'; no other byte lands in that range, e.g. '@' becomes '`'.
bool isAsciiLetter(char c)
{
    c = char(c | 0x20);
    return c >= 'a' && c <= 'z';
}

// Calls onHit(position) for every non-overlapping match of needle (ASCII, letters in lower case)
// in hay, ASCII letters folded; onHit returns false to stop.
template<typename OnHit>
void findAsciiFolded(const char *hay, qsizetype n, const QByteArray &needle, OnHit onHit)
{
    // An empty needle, or one longer than the text, gives no calls.
    const qsizetype m = needle.size();
    if (m == 0 || m > n)
        return;
    const char *w = needle.constData();
    // Compares folded text bytes against the needle, which is already lower case.
    auto verify = [&](qsizetype at) {
        for (qsizetype k = 0; k < m; ++k) {
            if (foldAscii(hay[at + k]) != w[k])
                return false;
        }
        return true;
    };
    qsizetype i = 0;
    // First position where a new match may start, which keeps matches from overlapping: in "aaaa"
    // the needle "aa" is found at 0 and 2 only.
    qsizetype nextAllowed = 0;
#if defined(__SSE2__)
    // Candidates where the first and the last byte of the needle both fit, 16 at a time.
    const __m128i first = _mm_set1_epi8(w[0]);
    const __m128i last = _mm_set1_epi8(w[m - 1]);
    // For a letter, OR 0x20 lowers the text byte before comparing; for any other byte the mask is
    // 0 and the compare is exact. verify still confirms every candidate.
    const __m128i firstCase = _mm_set1_epi8(isAsciiLetter(w[0]) ? 0x20 : 0);
    const __m128i lastCase = _mm_set1_epi8(isAsciiLetter(w[m - 1]) ? 0x20 : 0);
    // Each block loads 16 bytes from i and 16 from i+m-1, so both stay inside the text. For n 40
    // and m 5, blocks run at i 0 and 16; i 32 would need 52 bytes, so 32..35 go to the loop below.
    for (; i + m - 1 + 16 <= n; i += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i)), firstCase);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i + m - 1)), lastCase);
        // Bit j is set when position i+j has both the needle's first byte and, m-1 further on, its
        // last byte.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            // Lowest bit first, so candidates come in rising order, which nextAllowed relies on.
            const qsizetype at = i + __builtin_ctz(mask);
            mask &= mask - 1;
            if (at >= nextAllowed && verify(at)) {
                if (!onHit(at))
                    return;
                nextAllowed = at + m;
            }
        }
    }
#endif
    // Finishes the positions the blocks left (all of them without SSE2), carrying nextAllowed
    // over.
    for (; i + m <= n; ++i) {
        if (i >= nextAllowed && verify(i)) {
            if (!onHit(i))
                return;
            nextAllowed = i + m;
        }
    }
}

// The line around a match, cut to about kLineLimit characters with the match in view.
QString shortLine(QString line, qsizetype column)
{
    if (line.size() <= kLineLimit)
        return line;
    // The cut starts 60 characters before the match and is clamped so the window stays in the
    // line. For a 500-character line: column 10 gives 0, column 300 gives 240, column 480 gives
    // 300.
    const qsizetype from = std::clamp<qsizetype>(column - 60, 0, line.size() - kLineLimit);
    QString cut = line.mid(from, kLineLimit);
    // An ellipsis marks each end that was cut off.
    if (from > 0)
        cut.prepend(QChar(0x2026));
    if (from + kLineLimit < line.size())
        cut.append(QChar(0x2026));
    return cut;
}

// How one search matches text: plain (case-insensitive) or a regular expression. One per thread.
class Matcher
{
public:
    explicit Matcher(const SearchQuery &query) : m_query(query)
    {
        if (query.regularExpression) {
            // ^ and $ match at the lines of a field, as the list shows lines.
            m_expression = QRegularExpression(query.text, QRegularExpression::CaseInsensitiveOption
                                                              | QRegularExpression::MultilineOption
                                                              | QRegularExpression::UseUnicodePropertiesOption);
            return;
        }
        // Used only when every character is ASCII, where these bytes equal the UTF-8 ones, so the
        // needle can be matched against the UTF-8 buffer directly.
        const QByteArray latin = query.text.toLatin1();
        // A text with a NUL or with any character from 0x80 up goes through matches() on decoded
        // text instead.
        m_ascii = !query.text.isEmpty() && std::all_of(query.text.cbegin(), query.text.cend(), [](QChar c) {
            return c.unicode() > 0 && c.unicode() < 0x80;
        });
        if (m_ascii) {
            m_needle = latin;
            for (char &c : m_needle)
                c = foldAscii(c);
        }
    }
    // A plain query is always valid; an expression is valid only if it compiled.
    bool isValid() const { return !m_query.regularExpression || m_expression.isValid(); }
    bool isAsciiPlain() const { return m_ascii; }
    const QByteArray &needle() const { return m_needle; }

    // Returns (start, length) pairs in UTF-16 positions of text; a negative limit means no limit.
    QList<std::pair<qsizetype, qsizetype>> matches(const QString &text, int limit = -1) const
    {
        QList<std::pair<qsizetype, qsizetype>> out;
        if (m_query.text.isEmpty())
            return out;
        if (m_query.regularExpression) {
            if (!m_expression.isValid())
                return out;
            QRegularExpressionMatchIterator it = m_expression.globalMatch(text);
            while (it.hasNext() && (limit < 0 || out.size() < limit)) {
                const QRegularExpressionMatch m = it.next();
                // Empty matches, such as "^" at each line start, are not kept; the iterator still
                // moves past them.
                if (m.capturedLength() > 0)
                    out.append({m.capturedStart(), m.capturedLength()});
            }
            return out;
        }
        // Each search resumes after the previous hit's length, so plain matches never overlap.
        qsizetype from = 0;
        while (limit < 0 || out.size() < limit) {
            const qsizetype at = text.indexOf(m_query.text, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            out.append({at, m_query.text.size()});
            from = at + m_query.text.size();
        }
        return out;
    }

private:
    SearchQuery m_query;
    QRegularExpression m_expression;
    bool m_ascii = false;
    QByteArray m_needle;
};

// The line holding position at runs from just after the previous newline (or from 0) to the next
// newline (or the end); it is then cut by shortLine around the match's column.
QString partLine(QStringView text, qsizetype at)
{
    const qsizetype start = at > 0 ? text.lastIndexOf(u'\n', at - 1) + 1 : 0;
    qsizetype end = text.indexOf(u'\n', at);
    if (end < 0)
        end = text.size();
    return shortLine(text.sliced(start, end - start).toString(), at - start);
}

// The hits of one category: the lines of its elements holding a match.
void searchEntry(const IndexedCategory &entry, const Matcher &matcher, const std::atomic<bool> &cancel,
                 QList<SearchHit> &hits)
{
    // ASCII plain queries scan the category's whole buffer in one pass. The element cursor only
    // moves forward, since matches come in rising order and elements follow each other.
    if (matcher.isAsciiPlain()) {
        const char *base = entry.text.constData();
        size_t element = 0;
        int occurrence = 0;
        qsizetype lineEnd = -1; // end of the line of the last hit
        findAsciiFolded(base, entry.text.size(), matcher.needle(), [&](qsizetype at) {
            // Moves the cursor to the first element ending after the match. The needle holds no
            // NUL, so a match cannot cross the separators, and it lies in that element.
            size_t before = element;
            while (element < entry.elements.size()
                   && qsizetype(entry.elements[element].start + entry.elements[element].length) <= at)
                ++element;
            // Returning false ends the scan.
            if (element >= entry.elements.size())
                return false;
            // occurrence counts matches within one element, so it and the line bound restart at
            // each new element.
            if (element != before || hits.isEmpty()) {
                occurrence = 0;
                lineEnd = -1;
            }
            const IndexedElement &e = entry.elements[element];
            // A further match on a line already listed adds no hit but is still counted. The next
            // listed hit's occurrence is thus its index among all the element's matches, as k is
            // in the path below.
            if (at < lineEnd) { // another match on the line already listed
                ++occurrence;
                return true;
            }
            const char *start = base + e.start;
            const qsizetype offset = at - e.start;
            // Walks back to the start of the line, never before the element's start.
            qsizetype ls = offset;
            while (ls > 0 && start[ls - 1] != '\n')
                --ls;
            // memchr is bounded by the element's length, so the line never runs into the next
            // element.
            const char *nl = static_cast<const char *>(std::memchr(start + offset, '\n', e.length - offset));
            const qsizetype le = nl ? nl - start : qsizetype(e.length);
            lineEnd = e.start + le;
            const QString line = QString::fromUtf8(start + ls, le - ls);
            // The column is counted in UTF-16 units by decoding the bytes before the match,
            // because byte and QString positions differ once the line holds non-ASCII text.
            const qsizetype column = QString::fromUtf8(start + ls, offset - ls).size();
            hits.append({e.tab, e.part, e.field, occurrence, shortLine(line, column)});
            ++occurrence;
            // Cancellation is checked after each listed hit.
            return !cancel.load(std::memory_order_relaxed);
        });
        return;
    }
    // Other queries decode each element and match it with Matcher::matches, checking cancellation
    // between elements.
    for (const IndexedElement &e : entry.elements) {
        if (cancel.load(std::memory_order_relaxed))
            return;
        const QString text = QString::fromUtf8(entry.elementText(e));
        const auto found = matcher.matches(text);
        qsizetype lineEnd = -1;
        for (int k = 0; k < found.size(); ++k) {
            const qsizetype at = found[k].first;
            if (at < lineEnd)
                continue;
            qsizetype end = text.indexOf(u'\n', at);
            lineEnd = end < 0 ? text.size() : end;
            hits.append({e.tab, e.part, e.field, k, partLine(text, at)});
        }
    }
}

} // namespace

// ---------------------------------------------------------------- entries

QString IndexedCategory::pageName(int tab) const
{
    // Text of the first page-name element of tab, or an empty string when that page has none.
    for (const IndexedElement &e : elements) {
        if (e.part == IndexedPart::PageName && e.tab == tab)
            return QString::fromUtf8(elementText(e));
    }
    return QString();
}

qint64 IndexedCategory::memoryBytes() const
{
    // An estimate from capacities, not counting allocator overhead.
    return qint64(sizeof(IndexedCategory)) + text.capacity() + fileName.capacity()
        + qint64(elements.capacity() * sizeof(IndexedElement));
}

// Parses a category file's bytes and flattens its text into out; false when parsing does not
// succeed or memory runs out.
bool indexCategoryBytes(QByteArray bytes, IndexedCategory &out)
{
    try {
        storage::CategoryLoadResult r = storage::readCategoryBytes(std::move(bytes));
        if (r.state != storage::RESULT_LOADSAVEOKAY)
            return false;
        out.text.clear();
        out.elements.clear();
        auto add = [&out](const QString &text, IndexedPart part, int tab, int field) {
            // Empty texts get no element, so every element is at least one byte long.
            if (text.isEmpty())
                return;
            const QByteArray utf8 = text.toUtf8();
            // The text of one element stays far below 4 GB: a category file is at most 256 MB.
            IndexedElement e;
            e.start = quint32(out.text.size());
            e.length = quint32(utf8.size());
            e.part = part;
            e.tab = quint8(tab);
            e.field = quint8(field);
            out.elements.push_back(e);
            out.text.append(utf8);
            // A NUL follows each element: "ab" and "cd" give the text "ab\0cd\0" with elements (0,
            // 2) and (3, 2).
            out.text.append('\0');
        };
        // Tab and field are stored in 8 bits, so at most 255 pages, and 255 fields per page, are
        // indexed.
        const int pages = int(std::min<size_t>(r.category.pages.size(), 255));
        for (int tab = 0; tab < pages; ++tab) {
            const storage::CategoryPage &page = r.category.pages[size_t(tab)];
            add(page.caption, IndexedPart::PageName, tab, 0);
            if (page.titleVisible)
                add(page.titleText, IndexedPart::Title, tab, 0);
            const int fields = int(std::min<size_t>(page.fields.size(), 255));
            // Fields are numbered from 1; field 0 marks a page's name and title.
            for (int k = 1; k <= fields; ++k) {
                const storage::CategoryField &f = page.fields[size_t(k - 1)];
                // Hidden descriptions and titles are not indexed, and empty fields skip the RTF
                // conversion.
                if (f.descriptionVisible)
                    add(f.descriptionText, IndexedPart::Description, tab, k);
                if (!f.isEmpty)
                    add(rtf::plainText(f.content), IndexedPart::Field, tab, k);
            }
        }
        out.text.squeeze();
        out.elements.shrink_to_fit();
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Layout: magic, version, name length and name, stamp, element count, 12 bytes per element (start,
// length, part, tab, field, a zero byte), text length and text, then a checksum of everything
// before it.
QByteArray serializeIndexEntry(const IndexedCategory &entry)
{
    QByteArray out;
    out.reserve(64 + entry.fileName.size() + entry.text.size() + qsizetype(entry.elements.size()) * 12);
    out.append(kMagic, sizeof kMagic);
    put<quint32>(out, kFormatVersion);
    put<quint32>(out, quint32(entry.fileName.size()));
    out.append(entry.fileName);
    put<qint64>(out, entry.stamp.modifiedNs);
    put<qint64>(out, entry.stamp.size);
    put<quint64>(out, entry.stamp.inode);
    put<quint32>(out, quint32(entry.elements.size()));
    for (const IndexedElement &e : entry.elements) {
        put<quint32>(out, e.start);
        put<quint32>(out, e.length);
        put<quint8>(out, quint8(e.part));
        put<quint8>(out, e.tab);
        put<quint8>(out, e.field);
        put<quint8>(out, 0);
    }
    put<quint32>(out, quint32(entry.text.size()));
    out.append(entry.text);
    put<quint64>(out, checksum(out));
    return out;
}

bool deserializeIndexEntry(QByteArrayView data, IndexedCategory &entry)
{
    // Too short to hold both the magic and the checksum.
    if (data.size() < qsizetype(sizeof kMagic) + 8 || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
        return false;
    const QByteArrayView body = data.first(data.size() - 8);
    quint64 stored;
    std::memcpy(&stored, data.data() + body.size(), 8);
    if (qFromLittleEndian(stored) != checksum(body))
        return false;
    Reader r(body.sliced(sizeof kMagic));
    quint32 version = 0, nameLength = 0, count = 0, textLength = 0;
    QByteArrayView name, text;
    IndexedCategory e;
    // Refuses a count the remaining bytes cannot hold before resize allocates for it: count
    // 1000000 with 100 bytes left fails here.
    if (!r.get(version) || version != kFormatVersion || !r.get(nameLength) || !r.bytes(nameLength, name)
        || !r.get(e.stamp.modifiedNs) || !r.get(e.stamp.size) || !r.get(e.stamp.inode)
        || !r.get(count) || qint64(count) * 12 > r.remaining())
        return false;
    e.stamp.exists = true;
    e.fileName = name.toByteArray();
    e.elements.resize(count);
    for (IndexedElement &el : e.elements) {
        quint8 part = 0, pad = 0;
        // Part values above Field are refused, so every stored part is a known one.
        if (!r.get(el.start) || !r.get(el.length) || !r.get(part) || !r.get(el.tab) || !r.get(el.field) || !r.get(pad)
            || part > quint8(IndexedPart::Field))
            return false;
        el.part = IndexedPart(part);
    }
    // Nothing may follow the text.
    if (!r.get(textLength) || !r.bytes(textLength, text) || r.remaining() != 0)
        return false;
    // Every element lies within the text and they follow each other.
    quint64 previousEnd = 0;
    for (const IndexedElement &el : e.elements) {
        // Each element must start at or after the previous one's end. Ending strictly before the
        // text's size leaves room for its NUL, and the 64-bit sums cannot overflow.
        if (el.start < previousEnd || quint64(el.start) + el.length >= quint64(text.size()))
            return false;
        previousEnd = quint64(el.start) + el.length;
    }
    e.text = text.toByteArray();
    // entry is only replaced once everything has passed.
    entry = std::move(e);
    return true;
}

// XDG_CACHE_HOME when it is set to an absolute path, otherwise ~/.cache, with the program's own
// subfolder added.
QString userCacheFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/Quillory Editor");
}

// Builds a new Matcher on every call.
QList<std::pair<qsizetype, qsizetype>> findMatches(QStringView text, const SearchQuery &query)
{
    return Matcher(query).matches(text.toString());
}

// ---------------------------------------------------------------- the index of a folder

FolderIndex::FolderIndex(const QString &folder, const QString &cacheFolder)
    : m_folder(QDir::cleanPath(QDir(folder).absolutePath())), m_nativeFolder(QFile::encodeName(m_folder))
{
    // An empty cacheFolder leaves m_cacheDir empty, which turns the disk cache off.
    if (!cacheFolder.isEmpty()) {
        // The first 32 hex digits of a SHA-1 of the folder's native path give each folder its own
        // cache subfolder.
        const QByteArray key = QCryptographicHash::hash(m_nativeFolder, QCryptographicHash::Sha1).toHex().left(32);
        m_cacheBase = cacheFolder;
        m_cacheDir = cacheFolder + QStringLiteral("/search-index/") + QString::fromLatin1(key);
    }
}

bool FolderIndex::prepareCacheFolders() const
{
    // The program's cache folder, its index folder and this folder's: each the user's own and
    // closed to others (made so where needed), or the cache is not used at all.
    if (m_cacheDir.isEmpty())
        return false;
    // Parents come first, so each folder is made private before the one inside it.
    for (const QString &folder : {m_cacheBase, QString(m_cacheBase + QStringLiteral("/search-index")), m_cacheDir}) {
        if (storage::makePrivateFolder(folder) != storage::FolderCheck::Private)
            return false;
    }
    return true;
}

FolderIndex::~FolderIndex() = default;

int FolderIndex::entryCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_entries.size());
}

qint64 FolderIndex::memoryBytes() const
{
    QMutexLocker lock(&m_lock);
    // The hash's own table and nodes: a few pointers per entry.
    qint64 bytes = qint64(sizeof(*this)) + qint64(m_entries.capacity()) * 2 * qint64(sizeof(void *));
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        bytes += it->get()->memoryBytes() + it.key().capacity() + 64; // node and shared count
    return bytes;
}

qint64 FolderIndex::textBytes() const
{
    QMutexLocker lock(&m_lock);
    qint64 bytes = 0;
    // Sums element lengths only; the NUL separators are not counted.
    for (const auto &entry : m_entries) {
        for (const IndexedElement &e : entry->elements)
            bytes += e.length;
    }
    return bytes;
}

// Drops only the in-memory entries; cache files on disk stay.
void FolderIndex::clearMemory()
{
    QMutexLocker lock(&m_lock);
    m_entries.clear();
}

// The file name is hashed, so names with any bytes become 32 hex digits plus ".qix".
QString FolderIndex::cachePathFor(const QByteArray &name) const
{
    return m_cacheDir + u'/'
        + QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(32))
        + QStringLiteral(".qix");
}

// Tries, in order, an in-memory entry whose stamp matches the stat, a cache file with the same
// name and stamp, and finally reading and parsing the file. Returns nullptr for an invalid name, a
// missing, irregular, too large, unreadable or unparsable file. summaryLock guards only the
// counters.
std::shared_ptr<const IndexedCategory> FolderIndex::entryFor(const Listed &file, bool useCache, SearchSummary &summary,
                                                             QMutex &summaryLock)
{
    if (!file.nameValid)
        return nullptr;
    const QByteArray path = m_nativeFolder + '/' + file.name;
    QByteArray bytes;
    storage::FileStamp readStamp;
    // A save that replaces the file between the look and the read is met by a second try.
    for (int attempt = 0;; ++attempt) {
        struct stat st;
        // Follows links (a category may be a link into a synced folder); a loop fails with ELOOP.
        if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes)
            return nullptr;
        const storage::FileStamp stamp = stampOf(st);
        {
            QMutexLocker lock(&m_lock);
            const auto it = m_entries.constFind(file.name);
            // Equal stamps (time, size, inode) count as unchanged, and the shared entry is handed
            // out without copying.
            if (it != m_entries.cend() && it->get()->stamp == stamp)
                return *it;
        }
        if (useCache) {
            QByteArray data;
            // Twice the file limit bounds a cache file, whose size grows with the element table.
            if (readCacheFile(cachePathFor(file.name), 2 * kMaxFileBytes, data)) {
                auto entry = std::make_shared<IndexedCategory>();
                // The stored name must be this file's, since cache file names are only hashes of
                // names.
                if (deserializeIndexEntry(data, *entry) && entry->fileName == file.name && entry->stamp == stamp) {
                    QMutexLocker lock(&m_lock);
                    m_entries.insert(file.name, entry);
                    QMutexLocker count(&summaryLock);
                    ++summary.filesFromCache;
                    return entry;
                }
                // Damaged or out of date: built anew below and written over.
            }
        }
        // Fails when the opened file is not the one stat saw; the first failure loops back to stat
        // again, the second gives up.
        if (readRegularFile(path, st, kMaxFileBytes, bytes, readStamp))
            break;
        if (attempt > 0)
            return nullptr;
    }
    auto entry = std::make_shared<IndexedCategory>();
    entry->fileName = file.name;
    entry->stamp = readStamp;
    if (!indexCategoryBytes(std::move(bytes), *entry))
        return nullptr;
    {
        QMutexLocker count(&summaryLock);
        ++summary.filesRead;
    }
    // A cache that cannot be written only means the file is read again next time.
    if (useCache)
        writeCacheFile(cachePathFor(file.name), serializeIndexEntry(*entry));
    // Replaces any older entry of the same name; threads that hold the old one keep it through
    // their shared_ptr.
    QMutexLocker lock(&m_lock);
    m_entries.insert(file.name, entry);
    return entry;
}

// Keeps the cache file of each listed name and removes every other file in this folder's cache
// folder, hidden ones included.
void FolderIndex::pruneCache(const QList<QByteArray> &names) const
{
    QSet<QString> keep;
    for (const QByteArray &name : names)
        keep.insert(QFileInfo(cachePathFor(name)).fileName());
    // Everything else goes: entries of categories that left, and whatever else is there (a
    // write cut short, a link).
    QDir dir(m_cacheDir);
    const QStringList present = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &f : present) {
        if (!keep.contains(f))
            dir.remove(f);
    }
}

// Searches every category of the folder. Empty text gives an empty summary; an invalid expression
// or unreadable folder sets problem. onHits runs on worker threads, one call at a time, and
// maxListedHits caps the hits passed to it, while summary.hits counts every hit found.
SearchSummary FolderIndex::search(const SearchQuery &query, const std::atomic<bool> &cancel,
                                  const std::function<void(CategoryHits &&)> &onHits, int maxListedHits)
{
    SearchSummary summary;
    if (query.text.isEmpty())
        return summary;
    {
        const Matcher probe(query);
        if (!probe.isValid()) {
            // Compiled again without options only to get the error text.
            summary.problem = QStringLiteral("The regular expression is not valid: %1")
                                  .arg(QRegularExpression(query.text).errorString());
            return summary;
        }
    }
    // One listing of the folder, by name; names are taken as the system gives them.
    QList<Listed> files;
    DIR *dir = ::opendir(m_nativeFolder.constData());
    if (!dir) {
        summary.problem = QStringLiteral("The folder cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return summary;
    }
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        if (!hasCategorySuffix(name))
            continue;
        // A name the program cannot spell back (not valid UTF-8) cannot be opened later.
        const bool valid = QFile::encodeName(QFile::decodeName(name)) == name;
        files.append({name, valid});
    }
    ::closedir(dir);
    // Files are taken in case-insensitive name order, but with several threads the calls to onHits
    // may come in a different order.
    std::sort(files.begin(), files.end(), [](const Listed &a, const Listed &b) {
        return QString::compare(QFile::decodeName(a.name), QFile::decodeName(b.name), Qt::CaseInsensitive) < 0;
    });

    // When the cache folders cannot be made private, the search runs without the cache.
    const bool useCache = prepareCacheFolders();
    QMutex summaryLock;
    QMutex deliverLock;
    // Each worker takes the next index from this counter, so each file is handled by one thread.
    std::atomic<int> next{0};
    // Guarded by deliverLock together with the cap check.
    qint64 listed = 0;
    auto work = [&] {
        // One Matcher per thread, so no QRegularExpression is shared between threads.
        const Matcher matcher(query);
        for (;;) {
            if (cancel.load())
                return;
            const int i = next.fetch_add(1);
            if (i >= files.size())
                return;
            const Listed &file = files.at(i);
            std::shared_ptr<const IndexedCategory> entry;
            try {
                // Running out of memory on one file counts it as skipped and the search goes on.
                entry = entryFor(file, useCache, summary, summaryLock);
            } catch (const std::bad_alloc &) {
                entry = nullptr;
            }
            if (!entry) {
                QMutexLocker lock(&summaryLock);
                ++summary.filesSkipped;
                continue;
            }
            CategoryHits result;
            searchEntry(*entry, matcher, cancel, result.hits);
            {
                QMutexLocker lock(&summaryLock);
                ++summary.filesSearched;
                summary.hits += result.hits.size();
            }
            if (result.hits.isEmpty() || cancel.load())
                continue;
            QMutexLocker lock(&deliverLock);
            // Past the cap, categories are counted but not passed on; one crossing it is cut. With
            // a cap of 100 and 95 listed, a category of 12 hits passes 5.
            if (listed >= maxListedHits) {
                summary.listTruncated = true;
                continue;
            }
            if (listed + result.hits.size() > maxListedHits) {
                result.hits.resize(maxListedHits - listed);
                summary.listTruncated = true;
            }
            listed += result.hits.size();
            const QString name = QFile::decodeName(file.name);
            result.path = m_folder + u'/' + name;
            result.categoryName = name.chopped(4);
            // pageNames is indexed by tab, with empty strings for pages without a name element.
            for (const IndexedElement &e : entry->elements) {
                if (e.part != IndexedPart::PageName)
                    continue;
                while (result.pageNames.size() <= e.tab)
                    result.pageNames.append(QString());
                result.pageNames[e.tab] = QString::fromUtf8(entry->elementText(e));
            }
            onHits(std::move(result));
        }
    };
    // m_threads when it is set, otherwise the ideal thread count clamped to 1..4; then no more
    // threads than files, and at least one.
    int threads = m_threads > 0 ? m_threads : std::clamp(QThread::idealThreadCount(), 1, 4);
    threads = std::max(1, std::min<int>(threads, int(files.size())));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    // The calling thread works too, so a single-thread search starts no helper.
    work();
    for (std::thread &t : helpers)
        t.join();
    summary.cancelled = cancel.load();
    // Entries and cache files are pruned only after a search that was not cancelled.
    if (!summary.cancelled) {
        QList<QByteArray> names;
        for (const Listed &f : files)
            names.append(f.name);
        // Categories that left the folder leave the index too.
        {
            QMutexLocker lock(&m_lock);
            // Removes in-memory entries whose names were not in this listing.
            const QSet<QByteArray> present(names.cbegin(), names.cend());
            for (auto it = m_entries.begin(); it != m_entries.end();)
                it = present.contains(it.key()) ? std::next(it) : m_entries.erase(it);
        }
        if (useCache)
            pruneCache(names);
    }
    return summary;
}

} // namespace navigation
