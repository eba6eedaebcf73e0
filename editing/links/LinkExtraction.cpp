#include "editing/links/LinkExtraction.h"
#include "editing/links/LinkHighlighter.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace links {

namespace {

bool startsWithCi(QStringView s, QStringView prefix)
{
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isWebStart(QStringView w)
{
    return startsWithCi(w, u"WWW") || startsWithCi(w, u"FTP") || startsWithCi(w, u"NEWS:")
        || startsWithCi(w, u"HTTP");
}

// A web-looking word that a text field shows as a link itself and opens on a click: the whole
// word matches the field's link pattern ("https://h.org/@u/p" does; "http://u@h.com" and
// "www.a@b.com", with a user name before the host, do not).
bool isFieldWebLink(QStringView w)
{
    if (!isWebStart(w))
        return false;
    const QRegularExpressionMatch m = LinkHighlighter::linkPattern().match(w);
    return m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == w.size();
}

bool isNetworkStart(QStringView w)
{
    return w.startsWith(u"\\\\") || w.startsWith(u"//") || startsWithCi(w, u"smb://");
}

bool isDriveStart(QStringView w)
{
    return w.size() >= 3 && isAsciiLetter(w[0]) && w[1] == u':' && w[2] == u'\\';
}

bool isLocalStart(QStringView w)
{
    if (isDriveStart(w) || w.startsWith(u"~/"))
        return true;
    if (startsWithCi(w, u"file:/"))
        return true;
    // A lone "/" is punctuation, not the root folder.
    return w.size() >= 2 && w[0] == u'/' && !w[1].isSpace();
}

bool isPathStart(QStringView w)
{
    return isNetworkStart(w) || isLocalStart(w);
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Characters that open or close a link's surroundings rather than belong to it.
bool isOpening(QChar c)
{
    return c == u'(' || c == u'[' || c == u'<' || c == u'"' || c == u'\'' || c == u'{';
}

bool isTrailing(QChar c)
{
    return QStringView(u".,;:!?)]}>\"'").contains(c);
}

// [start, end) without trailing punctuation (at least one character stays).
int trimTrailing(QStringView line, int start, int end)
{
    while (end - start > 1 && isTrailing(line[end - 1]))
        --end;
    return end;
}

// Where a path that starts at `start` must end: a tab, two blanks in a row, a blank before
// another path or before a web or mail address, or the end of the line.
int pathHardEnd(QStringView line, int start)
{
    const int n = int(line.size());
    for (int i = start; i < n; ++i) {
        if (line[i] == u'\t')
            return i;
        if (line[i] == u' ') {
            if (i + 1 >= n || line[i + 1] == u' ' || line[i + 1] == u'\t')
                return i;
            if (isPathStart(line.mid(i + 1)) || (isOpening(line[i + 1]) && isPathStart(line.mid(i + 2))))
                return i;
            // A web or mail address after the path is a link of its own.
            qsizetype wordEnd = i + 1;
            while (wordEnd < n && !isBlank(line[wordEnd]))
                ++wordEnd;
            const QStringView next = line.mid(i + 1, wordEnd - i - 1);
            if (isWebStart(next) || next.indexOf(u'@') >= 1)
                return i;
        }
    }
    return n;
}

// The path written at [start, hardEnd): the longest of its ends at single blanks (without
// trailing punctuation) that exists; when none does, it runs to the end of its last word that
// holds a folder separator (so "C:\My Files\a.txt" stays whole but the words after it do not).
int pathEnd(QStringView line, int start, int hardEnd, const ExistsTest &exists)
{
    int lastWordEnd = hardEnd;
    for (int wordStart = hardEnd; wordStart > start;) {
        int ws = wordStart - 1;
        while (ws > start && line[ws - 1] != u' ')
            --ws;
        const QStringView word = line.mid(ws, lastWordEnd - ws);
        if (ws == start || word.contains(u'\\') || word.contains(u'/'))
            break;
        // This word has no separator: the path ends before its blank.
        lastWordEnd = ws - 1;
        wordStart = ws - 1;
    }
    const int whole = trimTrailing(line, start, std::max(lastWordEnd, start + 1));
    if (!exists)
        return whole;
    QList<int> ends;
    for (int i = start + 1; i < hardEnd; ++i) {
        if (line[i] == u' ')
            ends.append(i);
    }
    ends.append(hardEnd);
    for (auto it = ends.crbegin(); it != ends.crend(); ++it) {
        for (const int end : {*it, trimTrailing(line, start, *it)}) {
            const QString candidate = line.mid(start, end - start).toString();
            if (exists(candidate))
                return end;
        }
    }
    return whole;
}

struct Span
{
    int start;
    int end;
};

// The paths of a line, left to right.
QList<Span> pathsOf(QStringView line, const ExistsTest &exists)
{
    QList<Span> paths;
    const int n = int(line.size());
    int i = 0;
    while (i < n) {
        const bool atWordStart = i == 0 || isBlank(line[i - 1]) || isOpening(line[i - 1]);
        if (atWordStart && isPathStart(line.mid(i))) {
            const int hard = pathHardEnd(line, i);
            const int end = pathEnd(line, i, hard, exists);
            paths.append({i, end});
            i = std::max(end, i + 1);
            continue;
        }
        ++i;
    }
    return paths;
}

bool containsCaret(const Span &s, int caret)
{
    return caret >= s.start && caret <= s.end;
}

} // namespace

LinkKind classifyLink(QStringView word, LinkPlace place)
{
    if (word.isEmpty())
        return LinkKind::None;
    if (place == LinkPlace::Line && isWebStart(word))
        return LinkKind::Web;
    if (isNetworkStart(word))
        return LinkKind::NetworkPath;
    if (isLocalStart(word))
        return LinkKind::LocalPath;
    // The field opens its own links on a click; an "@" in their path makes no mail address.
    if (place == LinkPlace::TextField && isFieldWebLink(word))
        return LinkKind::None;
    if (word.indexOf(u'@') >= 1)
        return LinkKind::Mail;
    return LinkKind::None;
}

LinkAtCaret extractLinkAtCaret(QStringView line, int position, const ExistsTest &exists, LinkPlace place)
{
    LinkAtCaret result;
    const int n = int(line.size());
    if (n == 0)
        return result;
    // 0-based index of the character at the caret.
    const int caret = std::clamp(position - 1, 0, n);

    for (const Span &p : pathsOf(line, exists)) {
        if (containsCaret(p, caret) && (caret < p.end || caret == n || isBlank(line[caret]))) {
            result.start = p.start;
            result.text = line.mid(p.start, p.end - p.start).toString();
            result.kind = classifyLink(result.text, place);
            return result;
        }
    }

    // The blank-separated word under the caret (or ending right before it).
    int at = caret;
    if (at == n || isBlank(line[at])) {
        if (at == 0 || isBlank(line[at - 1]))
            return result;
        --at;
    }
    int start = at;
    while (start > 0 && !isBlank(line[start - 1]))
        --start;
    int end = at;
    while (end < n && !isBlank(line[end]))
        ++end;
    int linkStart = start;
    while (linkStart < end - 1 && isOpening(line[linkStart]))
        ++linkStart;
    const QStringView word = line.mid(linkStart, end - linkStart);
    const LinkKind kind = classifyLink(word);
    if (kind == LinkKind::Web || kind == LinkKind::Mail) {
        // Cut out as an address wherever it stands; what it is depends on the place.
        const int linkEnd = trimTrailing(line, linkStart, end);
        result.start = linkStart;
        result.text = line.mid(linkStart, linkEnd - linkStart).toString();
        result.kind = classifyLink(result.text, place);
        return result;
    }
    // A plain word; a path written without a blank before it counts as one too.
    result.start = start;
    result.text = line.mid(start, end - start).toString();
    result.kind = LinkKind::None;
    return result;
}

bool continuesLink(QStringView line)
{
    const QStringView t = line;
    if (isWebStart(t) || isPathStart(t) || t.startsWith(u":\\"))
        return false;
    if (t.contains(u'@'))
        return false;
    // An enumerated item such as "(1)", "(12)" or "[a]" starts something new.
    for (const auto &[open, close] : {std::pair{u'(', u')'}, std::pair{u'[', u']'}}) {
        if (t.startsWith(QChar(open))) {
            const qsizetype closing = t.indexOf(QChar(close));
            if (closing >= 1 && closing <= 6)
                return false;
        }
    }
    return true;
}

QString joinLinkLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return {};
    QString joined = lines.first();
    for (int i = 1; i < lines.size() && i <= 2; ++i) {
        if (!continuesLink(lines[i]))
            break;
        joined += lines[i];
    }
    return joined;
}

QString localPathOf(QStringView path)
{
    if (path.startsWith(u"~/"))
        return QDir::homePath() + path.mid(1);
    if (startsWithCi(path, u"file:")) {
        const QUrl url(path.toString());
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return path.toString();
}

QString networkUrlOf(QStringView path)
{
    if (startsWithCi(path, u"smb://"))
        return u"smb://" + path.mid(6).toString();
    QString rest = path.mid(2).toString();
    rest.replace(u'\\', u'/');
    return u"smb://" + rest;
}

} // namespace links
