#pragma once
// Links written in the notes: web addresses, file and folder paths and mail addresses. Finds
// the link under the caret of a line with its own boundaries, tells its kind, and joins a link
// that word wrap broke over several displayed lines.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace links {

enum class LinkKind {
    None,
    Web,         // starts with "WWW", "FTP", "NEWS:" or "HTTP" (any case)
    NetworkPath, // "\\server\share", "//server/share" or "smb://server/share"
    LocalPath,   // "C:\..." (from Windows), "/...", "~/..." or "file:/..."
    Mail,        // an "@" after the first character
};

// Where a word is written. Title and description lines open web addresses themselves; a text
// field leaves them to its own link click, so there a word is a path, a mail address or nothing:
// a web-looking word with an "@" in it ("www.a@b.com") is a mail address, one without is a
// plain word.
enum class LinkPlace { Line, TextField };

// Kind of an extracted word, tested in the order web (not in a text field), network path, local
// path, mail.
LinkKind classifyLink(QStringView word, LinkPlace place = LinkPlace::Line);

// Answers whether a path written in a note names an existing file or folder.
using ExistsTest = std::function<bool(const QString &path)>;

// How far from the caret a link is looked for, in characters each way: no link is longer, and a
// double click on a line of any length looks at no more than this stretch around the caret.
inline constexpr int kLinkReach = 4096;
// How many times at most one extraction asks whether a path exists (each ask may go to a disk or
// a network share).
inline constexpr int kMaxExistenceTests = 16;

struct LinkAtCaret
{
    QString text;   // the link, or the plain word under the caret
    int start = -1; // its position in the line (0-based), -1 when there is no word
    LinkKind kind = LinkKind::None;
};

// The link under the caret of `line`. position is the 1-based position of the character at
// the caret (caret column + 1); a caret right after the last character of a word counts as on
// it. A path runs to a tab, two blanks in a row or the start of another link, and may hold
// single blanks: of the ends at its blanks the longest that exists is taken, the whole run
// when none does. Web and mail addresses end at any blank; enclosing brackets, quotes and
// trailing punctuation are not part of a link. The kind is the one the word has at `place`.
// Only the words within kLinkReach of the caret are looked at, exists is asked at most
// kMaxExistenceTests times (longest ends first), and the time taken grows with that stretch, not
// with the line: a word that runs past the reach is no word (start -1).
LinkAtCaret extractLinkAtCaret(QStringView line, int position, const ExistsTest &exists = {},
                               LinkPlace place = LinkPlace::Line);

// Whether a displayed line continues the link of the line above when a field wraps its words:
// it starts no new link (web address, path, "(n)" or "[n]" item) and holds no mail address.
bool continuesLink(QStringView line);

// The caret's displayed line with up to two following lines that continue it (see
// continuesLink); lines[0] is the caret's line.
QString joinLinkLines(const QStringList &lines);

// A path as written in a note, as the local file system knows it: "~/" becomes the home
// folder and "file:" addresses their path. Network and Windows paths stay as they are.
QString localPathOf(QStringView path);

// The address a network path opens as: "\\server\share\x" and "//server/share/x" become
// "smb://server/share/x".
QString networkUrlOf(QStringView path);

} // namespace links
