#include "editing/links/LinkExtraction.h"
#include "editing/links/LinkHighlighter.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <vector>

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

// For every position of the line, where a path that starts there must end at the latest: the
// next tab, blank before a blank, a tab or the end of the line, blank before another path, or
// blank before a web or mail address. Worked out in one pass from the end of the line, so that
// each word is looked at once however many paths the line holds.
std::vector<int> pathHardEnds(QStringView line)
{
    const int n = int(line.size());
    std::vector<int> hardEnd(std::size_t(n) + 1, n);
    int nextBlank = n; // the first blank after the current position
    for (int i = n - 1; i >= 0; --i) {
        bool ends = line[i] == u'\t';
        if (line[i] == u' ') {
            if (i + 1 >= n || isBlank(line[i + 1])) {
                ends = true;
            } else if (isPathStart(line.mid(i + 1))
                       || (isOpening(line[i + 1]) && isPathStart(line.mid(i + 2)))) {
                ends = true;
            } else {
                // A web or mail address after the path is a link of its own.
                const QStringView next = line.mid(i + 1, nextBlank - i - 1);
                ends = isWebStart(next) || next.indexOf(u'@') >= 1;
            }
        }
        hardEnd[std::size_t(i)] = ends ? i : hardEnd[std::size_t(i) + 1];
        if (isBlank(line[i]))
            nextBlank = i;
    }
    return hardEnd;
}

// A folder name may hold blanks after its last separator ("/home/anna/My Notes"): so many words
// past the last one with a separator are still tried as the end of an existing path.
constexpr int kWordsPastLastSeparator = 4;

// The path written at [start, hardEnd): the longest of its ends at single blanks (without
// trailing punctuation) that exists; when none does, it runs to the end of its last word that
// holds a folder separator (so "C:\My Files\a.txt" stays whole but the words after it do not).
// Ends are tried longest first, at most testsLeft of them in all, and none further than a few
// words past that last word.
int pathEnd(QStringView line, int start, int hardEnd, const ExistsTest &exists, int &testsLeft)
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
    if (!exists || testsLeft <= 0)
        return whole;
    std::vector<int> ends;
    int past = 0;
    for (int i = start + 1; i <= hardEnd && past <= kWordsPastLastSeparator; ++i) {
        if (i == hardEnd || line[i] == u' ') {
            if (i > lastWordEnd)
                ++past;
            if (past <= kWordsPastLastSeparator)
                ends.push_back(i);
        }
    }
    const auto existsUpTo = [&](int end) {
        --testsLeft;
        return exists(line.mid(start, end - start).toString());
    };
    for (auto it = ends.crbegin(); it != ends.crend() && testsLeft > 0; ++it) {
        if (existsUpTo(*it))
            return *it;
        const int trimmed = trimTrailing(line, start, *it);
        if (trimmed != *it && testsLeft > 0 && existsUpTo(trimmed))
            return trimmed;
    }
    return whole;
}

struct Span
{
    int start;
    int end;
};

bool containsCaret(const Span &s, int caret)
{
    return caret >= s.start && caret <= s.end;
}

// The path of the line on which the caret stands, if any. Paths are found left to right; only the
// one whose stretch reaches the caret has its end looked up on the file system.
std::optional<Span> pathAtCaret(QStringView line, int caret, const ExistsTest &exists)
{
    const int n = int(line.size());
    const std::vector<int> hardEnds = pathHardEnds(line);
    int testsLeft = kMaxExistenceTests;
    int i = 0;
    while (i < n && i <= caret) {
        const bool atWordStart = i == 0 || isBlank(line[i - 1]) || isOpening(line[i - 1]);
        if (!atWordStart || !isPathStart(line.mid(i))) {
            ++i;
            continue;
        }
        const int hard = hardEnds[std::size_t(i)];
        if (hard < caret) {
            // Ends before the caret whatever exists; the words it may leave out have no folder
            // separator and so start no path.
            i = std::max(hard, i + 1);
            continue;
        }
        const Span p{i, pathEnd(line, i, hard, exists, testsLeft)};
        if (containsCaret(p, caret) && (caret < p.end || caret == n || isBlank(line[caret])))
            return p;
        i = std::max(p.end, i + 1);
    }
    return std::nullopt;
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

LinkAtCaret extractLinkAtCaret(QStringView fullLine, int position, const ExistsTest &exists, LinkPlace place)
{
    LinkAtCaret result;
    const int fullLength = int(fullLine.size());
    if (fullLength == 0)
        return result;
    // 0-based index of the character at the caret.
    const int fullCaret = std::clamp(position - 1, 0, fullLength);

    // The stretch looked at: up to kLinkReach characters each way, cut at blanks so that no word
    // is cut. A word that runs past the reach is no link (nor a word to select).
    int from = std::max(0, fullCaret - kLinkReach);
    while (from > 0 && from < fullCaret && !isBlank(fullLine[from - 1]))
        ++from;
    int to = std::min(fullLength, fullCaret + kLinkReach);
    while (to < fullLength && to > fullCaret && !isBlank(fullLine[to]))
        --to;
    const bool cutLeft = from > 0 && !isBlank(fullLine[from - 1]);
    const bool cutRight = to < fullLength && !isBlank(fullLine[to]);
    if (cutLeft || cutRight)
        return result;
    const QStringView line = fullLine.mid(from, to - from);
    const int n = int(line.size());
    const int caret = fullCaret - from;

    if (const std::optional<Span> p = pathAtCaret(line, caret, exists)) {
        result.start = from + p->start;
        result.text = line.mid(p->start, p->end - p->start).toString();
        result.kind = classifyLink(result.text, place);
        return result;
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
        result.start = from + linkStart;
        result.text = line.mid(linkStart, linkEnd - linkStart).toString();
        result.kind = classifyLink(result.text, place);
        return result;
    }
    // A plain word; a path written without a blank before it counts as one too.
    result.start = from + start;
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
