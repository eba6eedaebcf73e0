#pragma once
// Tag reader: reads a line-oriented tagged text file (category or settings file) into a
// line list and reads values out of single lines. The files look like XML but are never
// parsed as XML; lines are found by whole-line comparison and values stand between
// "= \"" and "\" <".
//
// The line list keeps the file's raw bytes; lines are views into them. Text values are
// decoded on demand with the file's text encoding (Windows-1252 unless the file starts
// with a byte-order mark), content lines can be taken as raw bytes.
#include "storage/FileStamp.h"
#include "storage/TextEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace storage {

// Outcome of reading (and saving) category and settings files.
enum TInternalLoadSaveState {
    RESULT_LOADSAVEOKAY = 0,
    RESULT_ERRORLOCKED = 1,    // the file could not be read
    RESULT_ERRORNOTEXISTS = 2, // the file does not exist
    RESULT_ERRORINDEX = 3,     // a required line is missing or out of order, or reading failed
    RESULT_ERRORPARSE = 4,     // the content could not be interpreted
    RESULT_ERROREMPTY = 5,     // fewer than three lines
};

// Name of a state as used in diagnostics ("RESULT_ERRORINDEX", ...).
QString loadSaveStateName(TInternalLoadSaveState state);

// A file split into lines. CR, LF and CR LF all end a line. Lines can be marked used,
// after which they read as "XXX" and whole-line searches pass over them.
class TaggedLines {
public:
    TaggedLines() = default;
    // Takes the file bytes; a UTF-8 byte-order mark selects UTF-8 and is skipped, a UTF-16
    // one makes the text be converted to UTF-8 first.
    explicit TaggedLines(QByteArray fileBytes);

    qsizetype size() const { return qsizetype(m_lines.size()) - m_first; }
    bool isEmpty() const { return size() == 0; }
    TextEncoding encoding() const { return m_encoding; }

    // The raw bytes of line i without its line end ("XXX" once marked used).
    QByteArrayView line(qsizetype i) const;
    // Line i decoded with the file's encoding.
    QString text(qsizetype i) const;
    // True when line i exists and ends with CR LF (false for the last line without a line end).
    bool endsWithCrLf(qsizetype i) const;
    // Byte offset of line i in bytes() (undefined for marked lines).
    qsizetype offset(qsizetype i) const { return span(i).offset; }
    const QByteArray &bytes() const { return m_bytes; }

    void markUsed(qsizetype i);
    bool isUsed(qsizetype i) const { return span(i).offset < 0; }
    // Drops lines [0, count).
    void removeFirst(qsizetype count);

    // Appends lines [first, last) to out, each followed by CR LF, as raw bytes.
    void appendRawLines(qsizetype first, qsizetype last, QByteArray &out) const;
    // Lines [first, last) as appendRawLines gives them. When they are untouched CR LF lines
    // followed by a used line, without a copy: the result shares the file's bytes.
    QByteArray takeRawLines(qsizetype first, qsizetype last);

private:
    // Sixteen bytes a line: a file of short lines takes a line list several times its size.
    struct Span {
        qsizetype offset;      // -1: marked used
        quint64 length : 62;
        quint64 lineBreak : 2; // bytes of the line end: 2 for CR LF, 1 for CR or LF, 0 at the end
        // Offset of the following line.
        qsizetype next() const { return offset + qsizetype(length) + qsizetype(lineBreak); }
    };
    const Span &span(qsizetype i) const { return m_lines[size_t(m_first + i)]; }

    QByteArray m_bytes;
    std::vector<Span> m_lines;
    qsizetype m_first = 0; // lines before it have been dropped
    std::map<qsizetype, qsizetype> m_pieces; // byte ranges handed out by takeRawLines
    TextEncoding m_encoding = TextEncoding::Windows1252;
};

// Waits before a retry; the window passes one that keeps painting (and shows the wait cursor).
using RetryWait = std::function<void(int milliseconds)>;
void blockingWait(int milliseconds);

// The largest category or settings file the reader takes: 256 MB. A larger file is refused
// unread (RESULT_ERRORLOCKED, ReadProblem::TooLarge). Notes stay far below it; the limit
// bounds the memory a load can take, whatever path it is given (the line list takes 16
// bytes a line, so a file of empty lines needs 17 times its size).
inline constexpr qint64 kMaxTaggedFileBytes = qint64(256) * 1024 * 1024;

// Why a file could not be read (the reason behind RESULT_ERRORLOCKED).
enum class ReadProblem {
    None,
    SystemError,    // open or read failed; systemError holds errno
    NotRegularFile, // a folder, a named pipe, a device or a socket
    WouldBlock,     // a special file posing as a regular one that waits for data
    TooLarge,       // more than sizeLimit bytes
    OutOfMemory,    // the file or its line list did not fit into memory
};

struct ReadFailure {
    ReadProblem problem = ReadProblem::None;
    int systemError = 0;   // errno for SystemError
    unsigned fileType = 0; // S_IFMT bits for NotRegularFile
    qint64 sizeLimit = 0;  // the limit that applied, for TooLarge
};

// One sentence for the user saying why the file could not be read, or an empty text when
// there is nothing to say beyond "could not be read".
QString readFailureText(const ReadFailure &failure);

struct TaggedFile {
    TaggedLines lines;
    TInternalLoadSaveState state = RESULT_LOADSAVEOKAY;
    FileStamp stamp;     // of the file as it was read
    ReadFailure failure; // when state is RESULT_ERRORLOCKED
};

// Reads path into a line list positioned after the line "<" + rootTag + ">": a missing or
// unreadable file is tried once more after retryDelayMs; fewer than three lines likewise;
// the opening and closing root lines must both exist in this order.
//
// Only regular files are read, and at most maxBytes of them: the file is opened and read
// without blocking (a named pipe cannot stall the program), anything but a regular file and
// a file larger than maxBytes give RESULT_ERRORLOCKED at once, without the retry, as their
// reason does not pass. The limit also holds for a file that grows while it is read and for
// files whose size the system reports as 0. Running out of memory gives RESULT_ERRORLOCKED
// too (ReadProblem::OutOfMemory).
TaggedFile loadTaggedFile(const QString &path, QStringView rootTag, int retryDelayMs,
                          const RetryWait &wait = blockingWait, qint64 maxBytes = kMaxTaggedFileBytes);
// The same steps on bytes already in memory (no retry).
TaggedFile loadTaggedBytes(QByteArray bytes, QStringView rootTag);

// Index of the first line equal to text ignoring (ASCII) case, else of the first line that
// contains it (case-sensitive); -1 if there is none.
qsizetype findLineIndex(const TaggedLines &lines, QByteArrayView text);
// Index of the first line in [from, to) equal to text ignoring ASCII case, -1 if none.
qsizetype findExactLine(const TaggedLines &lines, QByteArrayView text, qsizetype from = 0,
                        qsizetype to = -1);

// Value rules: the characters after the first "= \"" up to the first "\" <" after them
// (no length limit). No "= \"": the default; no "\" <": empty.
QString getStringValue(QStringView line, const QString &defaultValue);
// "TRUE" gives true, "FALSE" false, anything else the default.
bool getBooleanValue(QStringView line, bool defaultValue);
// Decimal integer clamped to [minimum, maximum]; a non-numeric value gives the (unclamped)
// default.
int getIntegerValue(QStringView line, int defaultValue, int minimum, int maximum);

// The same on line i of a list; the raw bytes are decoded only for the value itself.
// A line index outside the list throws LineIndexError.
struct LineIndexError {
    qsizetype index;
};
QString getStringValue(const TaggedLines &lines, qsizetype i, const QString &defaultValue);
bool getBooleanValue(const TaggedLines &lines, qsizetype i, bool defaultValue);
int getIntegerValue(const TaggedLines &lines, qsizetype i, int defaultValue, int minimum,
                    int maximum);

// Raw value bytes of a line (between "= \"" and "\" <"); false when the line has no "= \"".
bool rawValue(QByteArrayView line, QByteArrayView &value);

} // namespace storage
