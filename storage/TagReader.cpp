#include "storage/TagReader.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

namespace {

inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    const char *pa = a.data();
    const char *pb = b.data();
    for (qsizetype i = 0; i < a.size(); ++i)
        if (pa[i] != pb[i] && lowerAscii(pa[i]) != lowerAscii(pb[i]))
            return false;
    return true;
}

const QByteArrayView kUsedLine("XXX");

// Closes a descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool failWith(ReadFailure &failure, ReadProblem problem, int systemError = 0)
{
    failure.problem = problem;
    failure.systemError = systemError;
    return false;
}

constexpr quintptr kLargePage = 2 * 1024 * 1024;

constexpr quintptr largePageBelow(quintptr v) { return v & ~(kLargePage - 1); }
constexpr quintptr largePageAbove(quintptr v) { return largePageBelow(v + kLargePage - 1); }

// A buffer of some megabytes is filled in one go: large pages take one page fault where small
// ones take hundreds, which is most of what reading a large category costs. Only the large
// pages wholly inside the buffer are asked for, so that the memory taken does not grow.
void adviseLargePages(void *data, qsizetype size)
{
    if (size < qsizetype(2 * kLargePage))
        return;
    const quintptr begin = largePageAbove(quintptr(data));
    const quintptr end = largePageBelow(quintptr(data) + quintptr(size));
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), size_t(end - begin), MADV_HUGEPAGE); // a hint only
}

// A buffer of size bytes for a file read in one go. Beyond some megabytes it begins on a large
// page and asks for large pages to its end: copying into small pages costs a fault each, and
// where the processor's address translation is dear (virtual machines) small pages make the
// copy itself several times slower. The memory taken grows by less than one large page (the
// unused part of the last one); the space skipped to reach the first is never touched.
QByteArray largeBuffer(qsizetype size)
{
    if (size < qsizetype(2 * kLargePage))
        return QByteArray(size, Qt::Uninitialized);
    QByteArray out(size + qsizetype(2 * kLargePage), Qt::Uninitialized);
    QByteArray::DataPointer &d = out.data_ptr();
    // The array may begin anywhere in its allocation (as after a removal at its front).
    d.ptr = reinterpret_cast<char *>(largePageAbove(quintptr(d.ptr)));
    d.size = size;
    d.ptr[size] = '\0';
    ::madvise(d.ptr, size_t(largePageAbove(quintptr(size))), MADV_HUGEPAGE); // a hint only
    return out;
}

// Reads the regular file at path into out, at most maxBytes of it. Nothing blocks: opening a
// named pipe would otherwise wait for a writer, a terminal line for its carrier.
bool readWholeFile(const QString &path, QByteArray &out, FileStamp &stamp, qint64 maxBytes,
                   ReadFailure &failure)
{
    failure = ReadFailure();
    out.clear();
    const Descriptor file{::open(QFile::encodeName(path).constData(),
                                 O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0)
        return failWith(failure, ReadProblem::SystemError, errno);
    struct stat st;
    if (::fstat(file.fd, &st) != 0)
        return failWith(failure, ReadProblem::SystemError, errno);
    if (!S_ISREG(st.st_mode)) {
        failure.fileType = unsigned(st.st_mode & S_IFMT);
        return failWith(failure, ReadProblem::NotRegularFile);
    }
    failure.sizeLimit = maxBytes;
    if (st.st_size > maxBytes)
        return failWith(failure, ReadProblem::TooLarge);
    // The stamp of the very file read: a save replaces the file by a rename, so what this
    // descriptor reads is one version of it.
    stamp = fileTimestampOf(file.fd);
    if (!stamp.exists)
        return failWith(failure, ReadProblem::SystemError, errno);

    // One byte above the reported size shows the end of the file without growing the buffer.
    // A file that grows while it is read, or reports a size of 0 as those below /proc do,
    // grows the buffer, but never beyond one byte above the limit.
    const qint64 bound = maxBytes + 1;
    qint64 capacity = qMin(bound, qMax<qint64>(qint64(st.st_size) + 1, 4096));
    out = largeBuffer(capacity);
    qint64 length = 0;
    for (;;) {
        if (length == capacity) {
            if (capacity == bound)
                break;
            capacity = qMin(bound, capacity * 2);
            out.resize(capacity);
        }
        const ssize_t n = ::read(file.fd, out.data() + length, size_t(capacity - length));
        if (n < 0 && errno == EINTR)
            continue;
        // The descriptor stays non-blocking: that changes nothing for the files of a file
        // system, but some of the kernel's files pose as regular ones and wait for data
        // (/proc/kmsg): those answer "try again" instead of stopping the program.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            out.clear();
            return failWith(failure, ReadProblem::WouldBlock);
        }
        if (n < 0) {
            out.clear();
            return failWith(failure, ReadProblem::SystemError, errno);
        }
        if (n == 0)
            break;
        length += n;
    }
    if (length > maxBytes) {
        out.clear();
        return failWith(failure, ReadProblem::TooLarge);
    }
    out.truncate(length);
    return true;
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 megabyte = 1024 * 1024;
    if (bytes >= megabyte && bytes % megabyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / megabyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

QString readFailureText(const ReadFailure &failure)
{
    switch (failure.problem) {
    case ReadProblem::None:
        return QString();
    case ReadProblem::SystemError:
        if (failure.systemError == 0)
            return QString();
        return QStringLiteral("The system reports: %1.")
            .arg(QString::fromLocal8Bit(std::strerror(failure.systemError)));
    case ReadProblem::NotRegularFile: {
        QString what;
        switch (failure.fileType) {
        case S_IFDIR: what = QStringLiteral("a folder"); break;
        case S_IFIFO: what = QStringLiteral("a named pipe"); break;
        case S_IFCHR:
        case S_IFBLK: what = QStringLiteral("a device"); break;
        case S_IFSOCK: what = QStringLiteral("a socket"); break;
        default: what = QStringLiteral("something else"); break;
        }
        return QStringLiteral("It is not a regular file but %1; Quillory reads notes only from regular files.")
            .arg(what);
    }
    case ReadProblem::WouldBlock:
        return QStringLiteral("It is a special file that waits for data; Quillory reads notes only from regular "
                              "files.");
    case ReadProblem::TooLarge:
        return QStringLiteral("The file is larger than %1, the largest file Quillory reads.")
            .arg(sizeText(failure.sizeLimit));
    case ReadProblem::OutOfMemory:
        return QStringLiteral("There is not enough memory to read the file.");
    }
    return QString();
}

QString loadSaveStateName(TInternalLoadSaveState state)
{
    switch (state) {
    case RESULT_LOADSAVEOKAY: return QStringLiteral("RESULT_LOADSAVEOKAY");
    case RESULT_ERRORLOCKED: return QStringLiteral("RESULT_ERRORLOCKED");
    case RESULT_ERRORNOTEXISTS: return QStringLiteral("RESULT_ERRORNOTEXISTS");
    case RESULT_ERRORINDEX: return QStringLiteral("RESULT_ERRORINDEX");
    case RESULT_ERRORPARSE: return QStringLiteral("RESULT_ERRORPARSE");
    case RESULT_ERROREMPTY: return QStringLiteral("RESULT_ERROREMPTY");
    }
    return QString();
}

// --- TaggedLines ----------------------------------------------------------------------

// The number of lines the constructor below makes of bytes [from, n). Every byte before the
// last that ends a line counts: an LF, or a CR not followed by an LF; the last byte ends the
// last line or belongs to it, one line either way. Sums over blocks of 255 bytes fit a byte,
// which lets the compiler test many bytes at once.
static qsizetype lineCount(const char *p, qsizetype from, qsizetype n)
{
    if (from >= n)
        return 0;
    qsizetype count = 1;
    for (const char *b = p + from, *e = p + n - 1; b < e;) {
        const char *blockEnd = b + std::min<qsizetype>(e - b, 255);
        unsigned char inBlock = 0;
        for (; b < blockEnd; ++b)
            inBlock += (b[0] == '\n') | ((b[0] == '\r') & (b[1] != '\n'));
        count += inBlock;
    }
    return count;
}

TaggedLines::TaggedLines(QByteArray fileBytes) : m_bytes(std::move(fileBytes))
{
    qsizetype pos = 0;
    const auto startsWith = [this](const char *bom, qsizetype n) {
        return m_bytes.size() >= n && std::memcmp(m_bytes.constData(), bom, size_t(n)) == 0;
    };
    if (startsWith("\xEF\xBB\xBF", 3)) {
        m_encoding = TextEncoding::Utf8;
        pos = 3;
    } else if (startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2)) {
        // UTF-16: convert to UTF-8 once and read that.
        const bool little = static_cast<unsigned char>(m_bytes[0]) == 0xFF;
        const qsizetype units = (m_bytes.size() - 2) / 2;
        QString text(units, Qt::Uninitialized);
        const auto *src = reinterpret_cast<const unsigned char *>(m_bytes.constData() + 2);
        for (qsizetype i = 0; i < units; ++i) {
            const unsigned lo = little ? src[2 * i] : src[2 * i + 1];
            const unsigned hi = little ? src[2 * i + 1] : src[2 * i];
            text[i] = QChar(char16_t(lo | (hi << 8)));
        }
        m_bytes = text.toUtf8();
        m_encoding = TextEncoding::Utf8;
    }

    // The buffer is the line list's own: takeRawLines writes into the lines it has used.
    m_bytes.detach();
    const qsizetype n = m_bytes.size();
    const char *p = m_bytes.constData();
    // Room for lines of 32 bytes and more, as a category's are. A file of shorter lines has a
    // line list several times its size, which must not be copied over and over while it
    // grows: when that room is used up, the lines still to come are counted, and the list
    // grows once to its final size.
    m_lines.reserve(size_t(n / 32 + 16));
    // The list of a large file is filled in one go too (and freed after parsing).
    adviseLargePages(m_lines.data(), qsizetype(m_lines.capacity() * sizeof(Span)));
    const auto push = [this, p, n](qsizetype off, qsizetype len, qsizetype next) {
        if (m_lines.size() == m_lines.capacity())
            m_lines.reserve(m_lines.size() + size_t(lineCount(p, off, n)));
        Span s;
        s.offset = off;
        s.length = quint64(len);
        s.lineBreak = quint64(next - off - len);
        m_lines.push_back(s);
    };
    // The next CR and the next LF are each looked up again only once they have been passed,
    // so that every byte is searched once whatever the line ends.
    const auto find = [p, n](qsizetype from, char c) {
        const void *at = std::memchr(p + from, c, size_t(n - from));
        return at ? qsizetype(static_cast<const char *>(at) - p) : n;
    };
    qsizetype cr = -1;
    qsizetype lf = -1;
    while (pos < n) {
        if (cr < pos)
            cr = find(pos, '\r');
        if (lf < pos)
            lf = find(pos, '\n');
        if (cr < lf) {
            if (cr + 1 == lf && lf < n) { // CR LF
                push(pos, cr - pos, lf + 1);
                pos = lf + 1;
            } else {
                push(pos, cr - pos, cr + 1);
                pos = cr + 1;
            }
            continue;
        }
        if (lf == n) {
            push(pos, n - pos, n);
            break;
        }
        push(pos, lf - pos, lf + 1);
        pos = lf + 1;
    }
}

QByteArrayView TaggedLines::line(qsizetype i) const
{
    const Span &s = span(i);
    if (s.offset < 0)
        return kUsedLine;
    return QByteArrayView(m_bytes.constData() + s.offset, qsizetype(s.length));
}

QString TaggedLines::text(qsizetype i) const
{
    return decodeText(line(i), m_encoding);
}

bool TaggedLines::endsWithCrLf(qsizetype i) const
{
    const Span &s = span(i);
    return s.offset >= 0 && s.lineBreak == 2;
}

void TaggedLines::markUsed(qsizetype i)
{
    m_lines[size_t(m_first + i)].offset = -1;
}

void TaggedLines::removeFirst(qsizetype count)
{
    m_first += qBound(qsizetype(0), count, size());
}

QByteArray TaggedLines::takeRawLines(qsizetype first, qsizetype last)
{
    QByteArray out;
    if (first >= last)
        return out;
    bool contiguous = last < size() && isUsed(last);
    for (qsizetype i = first; i < last && contiguous; ++i) {
        const Span &s = span(i);
        contiguous = s.offset >= 0 && s.lineBreak == 2 && (i + 1 == last || span(i + 1).offset == s.next());
    }
    QByteArray::DataPointer &whole = m_bytes.data_ptr();
    const qsizetype from = contiguous ? span(first).offset : 0;
    const qsizetype end = contiguous ? span(last - 1).next() : 0;
    if (contiguous) {
        // In a damaged file the used line may lie inside a piece taken before (a line of
        // text that looks like a key line): its byte stays, and this piece is copied.
        auto after = m_pieces.upper_bound(end);
        contiguous = after == m_pieces.begin() || std::prev(after)->second <= end;
    }
    if (!contiguous || !whole.isMutable()) {
        appendRawLines(first, last, out);
        return out;
    }
    m_pieces.emplace(from, end);
    // The piece shares the file's buffer instead of copying it, so loading a category copies
    // none of its text; the buffer lives as long as a piece of it does. The used line after
    // the piece is never read again: its first byte becomes the NUL that ends the piece, as
    // every QByteArray's data ends. Other pieces may share the buffer already, so the byte is
    // written in place, without a detach: it belongs to none of them.
    whole.ptr[end] = '\0';
    QByteArray::DataPointer piece(whole);
    piece.ptr += from;
    piece.size = end - from;
    return QByteArray(std::move(piece));
}

void TaggedLines::appendRawLines(qsizetype first, qsizetype last, QByteArray &out) const
{
    if (first >= last)
        return;
    // Fast path: a run of untouched CR LF lines is one piece of the file.
    bool contiguous = true;
    for (qsizetype i = first; i < last && contiguous; ++i) {
        const Span &s = span(i);
        contiguous =
            s.offset >= 0 && s.lineBreak == 2 && (i + 1 == last || span(i + 1).offset == s.next());
    }
    if (contiguous) {
        const qsizetype from = span(first).offset;
        const qsizetype length = span(last - 1).next() - from;
        out.append(m_bytes.constData() + from, length);
        return;
    }
    for (qsizetype i = first; i < last; ++i) {
        out.append(line(i));
        out.append("\r\n", 2);
    }
}

// --- Loading ----------------------------------------------------------------------------

void blockingWait(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(qMax(0, milliseconds)));
}

static TInternalLoadSaveState findRoot(TaggedLines &lines, QStringView rootTag)
{
    const QByteArray opening = (u'<' + rootTag.toString() + u'>').toLatin1();
    const QByteArray closing = (u"</" + rootTag.toString() + u'>').toLatin1();
    const qsizetype open = findLineIndex(lines, opening);
    const qsizetype close = findLineIndex(lines, closing);
    if (open < 0 || close < 0 || open >= close)
        return RESULT_ERRORINDEX;
    lines.removeFirst(open + 1);
    return RESULT_LOADSAVEOKAY;
}

TaggedFile loadTaggedBytes(QByteArray bytes, QStringView rootTag)
{
    TaggedFile result;
    result.lines = TaggedLines(std::move(bytes));
    if (result.lines.size() < 3) {
        result.state = RESULT_ERROREMPTY;
        return result;
    }
    result.state = findRoot(result.lines, rootTag);
    return result;
}

TaggedFile loadTaggedFile(const QString &path, QStringView rootTag, int retryDelayMs,
                          const RetryWait &wait, qint64 maxBytes)
{
    TaggedFile result;
    QByteArray bytes;
    maxBytes = qBound<qint64>(0, maxBytes, std::numeric_limits<qint64>::max() - 1);
    const auto readOnce = [&]() -> TInternalLoadSaveState {
        result.failure = ReadFailure();
        if (!QFileInfo::exists(path))
            return RESULT_ERRORNOTEXISTS;
        try {
            if (!readWholeFile(path, bytes, result.stamp, maxBytes, result.failure))
                return RESULT_ERRORLOCKED;
            result.lines = TaggedLines(std::move(bytes));
        } catch (const std::bad_alloc &) {
            bytes.clear();
            result.lines = TaggedLines();
            failWith(result.failure, ReadProblem::OutOfMemory);
            return RESULT_ERRORLOCKED;
        }
        return RESULT_LOADSAVEOKAY;
    };
    // Only an error of the system may pass (the file held by another program); a file of the
    // wrong kind or too large stays so, and is not tried again.
    const auto lasting = [&] {
        return result.state == RESULT_ERRORLOCKED && result.failure.problem != ReadProblem::SystemError;
    };
    result.state = readOnce();
    if (result.state != RESULT_LOADSAVEOKAY) {
        if (lasting())
            return result;
        if (wait)
            wait(retryDelayMs);
        result.state = readOnce();
        if (result.state != RESULT_LOADSAVEOKAY)
            return result;
    }
    if (result.lines.size() < 3) {
        if (wait)
            wait(retryDelayMs);
        result.state = readOnce();
        if (result.state == RESULT_ERRORNOTEXISTS)
            result.state = RESULT_ERRORLOCKED;
        if (result.state != RESULT_LOADSAVEOKAY)
            return result;
        if (result.lines.size() < 3) {
            result.state = RESULT_ERROREMPTY;
            return result;
        }
    }
    result.state = findRoot(result.lines, rootTag);
    return result;
}

// --- Searching --------------------------------------------------------------------------

qsizetype findExactLine(const TaggedLines &lines, QByteArrayView text, qsizetype from, qsizetype to)
{
    if (to < 0 || to > lines.size())
        to = lines.size();
    for (qsizetype i = qMax<qsizetype>(from, 0); i < to; ++i)
        if (equalsIgnoringAsciiCase(lines.line(i), text))
            return i;
    return -1;
}

qsizetype findLineIndex(const TaggedLines &lines, QByteArrayView text)
{
    const qsizetype exact = findExactLine(lines, text);
    if (exact >= 0)
        return exact;
    const std::string_view needle(text.data(), size_t(text.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView l = lines.line(i);
        if (std::string_view(l.data(), size_t(l.size())).find(needle) != std::string_view::npos)
            return i;
    }
    return -1;
}

// --- Values -----------------------------------------------------------------------------

bool rawValue(QByteArrayView line, QByteArrayView &value)
{
    const std::string_view l(line.data(), size_t(line.size()));
    const size_t start = l.find("= \"");
    if (start == std::string_view::npos)
        return false;
    const size_t from = start + 3;
    const size_t end = l.find("\" <", from);
    value = end == std::string_view::npos ? QByteArrayView() : line.sliced(qsizetype(from), qsizetype(end - from));
    return true;
}

QString getStringValue(QStringView line, const QString &defaultValue)
{
    const qsizetype start = line.indexOf(u"= \"");
    if (start < 0)
        return defaultValue;
    const qsizetype from = start + 3;
    const qsizetype end = line.indexOf(u"\" <", from);
    return end < 0 ? QString() : line.sliced(from, end - from).toString();
}

static bool parseBoolean(QStringView value, bool defaultValue)
{
    if (value == u"TRUE")
        return true;
    if (value == u"FALSE")
        return false;
    return defaultValue;
}

static int parseInteger(QStringView value, int defaultValue, int minimum, int maximum)
{
    qsizetype i = 0;
    while (i < value.size() && value[i] == u' ')
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+'))
        negative = value[i++] == u'-';
    if (i == value.size())
        return defaultValue;
    qint64 v = 0;
    for (; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c < u'0' || c > u'9')
            return defaultValue;
        v = v * 10 + (c - u'0');
        if (v > qint64(2147483648LL))
            return defaultValue;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL || v < -2147483648LL)
        return defaultValue;
    return int(qBound(qint64(minimum), v, qint64(maximum)));
}

bool getBooleanValue(QStringView line, bool defaultValue)
{
    const qsizetype start = line.indexOf(u"= \"");
    if (start < 0)
        return defaultValue;
    return parseBoolean(getStringValue(line, QString()), defaultValue);
}

int getIntegerValue(QStringView line, int defaultValue, int minimum, int maximum)
{
    if (line.indexOf(u"= \"") < 0)
        return defaultValue;
    return parseInteger(getStringValue(line, QString()), defaultValue, minimum, maximum);
}

static QByteArrayView checkedLine(const TaggedLines &lines, qsizetype i)
{
    if (i < 0 || i >= lines.size())
        throw LineIndexError{i};
    return lines.line(i);
}

QString getStringValue(const TaggedLines &lines, qsizetype i, const QString &defaultValue)
{
    QByteArrayView value;
    if (!rawValue(checkedLine(lines, i), value))
        return defaultValue;
    return decodeText(value, lines.encoding());
}

bool getBooleanValue(const TaggedLines &lines, qsizetype i, bool defaultValue)
{
    QByteArrayView value;
    if (!rawValue(checkedLine(lines, i), value))
        return defaultValue;
    if (value == QByteArrayView("TRUE"))
        return true;
    if (value == QByteArrayView("FALSE"))
        return false;
    return defaultValue;
}

int getIntegerValue(const TaggedLines &lines, qsizetype i, int defaultValue, int minimum, int maximum)
{
    QByteArrayView value;
    if (!rawValue(checkedLine(lines, i), value))
        return defaultValue;
    return parseInteger(decodeText(value, lines.encoding()), defaultValue, minimum, maximum);
}

} // namespace storage
