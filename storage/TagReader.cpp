#include "storage/TagReader.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <string_view>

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

bool readWholeFile(const QString &path, QByteArray &out, FileStamp &stamp)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The stamp of the very file read: a save replaces the file by a rename, so what this
    // descriptor reads is one version of it.
    stamp = fileTimestampOf(fd);
    qint64 capacity = qMax<qint64>(stamp.size + 1, 4096);
    out = QByteArray(capacity, Qt::Uninitialized);
    qint64 length = 0;
    bool ok = stamp.exists;
    while (ok) {
        if (length == capacity) {
            capacity *= 2;
            out.resize(capacity);
        }
        const ssize_t n = ::read(fd, out.data() + length, size_t(capacity - length));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n >= 0;
        if (n <= 0)
            break;
        length += n;
    }
    ::close(fd);
    out.truncate(length);
    return ok;
}

} // namespace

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

    const qsizetype n = m_bytes.size();
    const char *p = m_bytes.constData();
    m_lines.reserve(size_t(n / 48 + 16));
    const auto push = [this](qsizetype off, qsizetype len, qsizetype next) {
        m_lines.push_back(Span{off, len, next});
    };
    while (pos < n) {
        const char *nl = static_cast<const char *>(std::memchr(p + pos, '\n', size_t(n - pos)));
        const qsizetype segEnd = nl ? qsizetype(nl - p) : n;
        bool done = false;
        for (;;) {
            const char *cr = static_cast<const char *>(std::memchr(p + pos, '\r', size_t(segEnd - pos)));
            if (!cr)
                break;
            const qsizetype c = qsizetype(cr - p);
            if (c + 1 == segEnd && nl) { // CR LF
                push(pos, c - pos, segEnd + 1);
                pos = segEnd + 1;
                done = true;
                break;
            }
            push(pos, c - pos, c + 1);
            pos = c + 1;
        }
        if (done)
            continue;
        if (!nl) {
            if (pos < n)
                push(pos, n - pos, n);
            break;
        }
        push(pos, segEnd - pos, segEnd + 1);
        pos = segEnd + 1;
    }
}

QByteArrayView TaggedLines::line(qsizetype i) const
{
    const Span &s = m_lines[size_t(i)];
    if (s.offset < 0)
        return kUsedLine;
    return QByteArrayView(m_bytes.constData() + s.offset, s.length);
}

QString TaggedLines::text(qsizetype i) const
{
    return decodeText(line(i), m_encoding);
}

bool TaggedLines::endsWithCrLf(qsizetype i) const
{
    const Span &s = m_lines[size_t(i)];
    return s.offset >= 0 && s.next - (s.offset + s.length) == 2;
}

void TaggedLines::markUsed(qsizetype i)
{
    m_lines[size_t(i)].offset = -1;
}

void TaggedLines::removeFirst(qsizetype count)
{
    count = qBound(qsizetype(0), count, size());
    m_lines.erase(m_lines.begin(), m_lines.begin() + count);
}

void TaggedLines::appendRawLines(qsizetype first, qsizetype last, QByteArray &out) const
{
    if (first >= last)
        return;
    // Fast path: a run of untouched CR LF lines is one piece of the file.
    bool contiguous = true;
    for (qsizetype i = first; i < last && contiguous; ++i) {
        const Span &s = m_lines[size_t(i)];
        contiguous = s.offset >= 0 && s.next - (s.offset + s.length) == 2 &&
                     m_bytes[s.offset + s.length] == '\r' &&
                     (i + 1 == last || m_lines[size_t(i + 1)].offset == s.next);
    }
    if (contiguous) {
        const qsizetype from = m_lines[size_t(first)].offset;
        out.append(m_bytes.constData() + from, m_lines[size_t(last - 1)].next - from);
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
                          const RetryWait &wait)
{
    TaggedFile result;
    QByteArray bytes;
    auto readOnce = [&]() -> TInternalLoadSaveState {
        if (!QFileInfo::exists(path))
            return RESULT_ERRORNOTEXISTS;
        return readWholeFile(path, bytes, result.stamp) ? RESULT_LOADSAVEOKAY : RESULT_ERRORLOCKED;
    };
    result.state = readOnce();
    if (result.state != RESULT_LOADSAVEOKAY) {
        if (wait)
            wait(retryDelayMs);
        result.state = readOnce();
        if (result.state != RESULT_LOADSAVEOKAY)
            return result;
    }
    result.lines = TaggedLines(bytes);
    if (result.lines.size() < 3) {
        if (wait)
            wait(retryDelayMs);
        if (!readWholeFile(path, bytes, result.stamp)) {
            result.state = RESULT_ERRORLOCKED;
            return result;
        }
        result.lines = TaggedLines(bytes);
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
