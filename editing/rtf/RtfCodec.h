#pragma once
// RTF codec of the text fields: reads the RTF that RichEdit, WordPad, LibreOffice,
// AbiWord or pandoc write into a QTextDocument, and writes a QTextDocument back as
// RichEdit-style RTF. Whatever the document model cannot hold (OLE objects, pictures
// it cannot show, drawing objects) is kept as one opaque object character and written
// back unchanged.
//
// Groups of the RTF that are not part of a note's text:
// - unknown destinations marked ignorable ("{\*\name ...}") are skipped, as the format
//   asks of readers that do not know them;
// - page headers and footers are skipped;
// - footnotes and comments (\footnote, \*\annotation) are shown as their text in
//   brackets, "[...]", as part of the text. While that text stays as it was read, the
//   writer writes the note's group back unchanged; once it is edited, the note is
//   written as the text it shows.
//
// Conventions of this codec:
// - write() produces 7-bit text only and ends with "}" followed by CR LF, the way the
//   RichEdit control ends its output (the control's terminating NUL is not produced).
//   No line of the output starts with blanks followed by "<", so the RTF can be stored
//   as content lines of a category file or a page text without being mistaken for one
//   of their tag lines.
// - Input that is not RTF (see isRtf) is taken as plain text: UTF-8 if the bytes are
//   valid UTF-8 (a UTF-8 byte-order mark is dropped), otherwise Windows-1252. CR LF,
//   CR and LF end paragraphs; NUL bytes are dropped.
// - Lengths inside the document are pixels at 96 dpi (1 px = 15 twips).
// - Groups may nest MaxGroupDepth deep. A group that would nest deeper is skipped whole (its
//   text is not read) and reading goes on after it; readInto() and plainText() report that,
//   nestsTooDeep() tells it without reading. Whoever keeps such RTF keeps its bytes: the
//   document read from it lacks the skipped groups.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTextFormat>

class QMimeData;
class QTextCursor;
class QTextDocument;
class QTextDocumentFragment;

namespace rtf {

// Deepest nesting of groups the reader follows (the document's group is depth 1).
constexpr int MaxGroupDepth = 100000;

// Object type of opaque objects (QTextCharFormat::objectType() of their character).
constexpr int OpaqueObjectType = QTextFormat::UserObject + 0x52;

// Custom format properties.
enum Property : int {
    // Character formats.
    ProtectedProperty = QTextFormat::UserProperty + 0x5200, // bool: \protect
    HiddenProperty,          // bool: \v
    FontCharsetProperty,     // int: \fcharsetN of the run's font
    FontPitchProperty,       // int: \fprqN of the run's font
    FontKindProperty,        // int: 0 nil, 1 roman, 2 swiss, 3 modern, 4 script, 5 decor, 6 tech, 7 bidi
    FieldInstructionProperty, // QString: instruction of the field whose result the run is
    // Opaque objects.
    RawRtfProperty,          // QByteArray: the group as it was read, written back unchanged
    ObjectLabelProperty,     // QString: what the placeholder box shows
    // Pictures (QTextImageFormat).
    PictureBytesProperty,    // QByteArray: the picture data as read (PNG, JPEG, DIB, WMF, EMF)
    PictureKindProperty,     // int: PictureKind
    PictureWidthProperty,    // int: \picw
    PictureHeightProperty,   // int: \pich
    PictureMetaModeProperty, // int: N of \wmetafileN
    // Notes (footnotes and comments), on the characters of their bracketed text.
    NoteRtfProperty,         // QByteArray: the note's group as it was read
    NoteTextProperty,        // QString: the bracketed text the note was read as
    // Block formats.
    ListHangingIndentProperty, // int: \fi (twips, negative) of a list item; its marker hangs there
};

enum PictureKind : int { PictureNone, PicturePng, PictureJpeg, PictureDib, PictureWmf, PictureEmf };

// True if data starts with "{\rtf" after optional whitespace.
bool isRtf(QByteArrayView data);

// Replaces the document's content with the RTF (or plain text) in data. The undo
// history is cleared; the document's undo setting is kept. If skippedGroups is given, it
// tells whether groups nested deeper than MaxGroupDepth were skipped.
void readInto(QByteArrayView data, QTextDocument *doc, bool *skippedGroups = nullptr);

// Reading a long text in steps, for a document an editor shows. readIntoInSteps() reads into
// the document at once what makes its first firstChars characters (enough to fill what the
// editor shows of it) and leaves the rest to the event loop: every pass of the loop reads on in
// each document still reading, for a few milliseconds in all. Once done, the document is what
// readInto() makes of the same data. The data are kept (shared) until then.
// - Whatever needs the whole text calls finishReading() first, which reads the rest at once
//   (or, while most of it is still to come, the whole text anew: laid out from the top in
//   steps, it costs less than the rest laid out at once; the document is the same).
// - readInto(), readIntoInSteps() and stopReading() drop the rest of a read in progress, as
//   does the end of the document. A read that finds its document changed by other hands
//   (nothing should change it while it reads) drops its rest too.
// - The later steps and finishReading() tell the document's watchers nothing (its signals are
//   blocked), leave nothing to undo and keep the document's modified flag.
// Without a QGuiApplication, in another thread, or for data that are no RTF or short, it reads
// at once.
void readIntoInSteps(const QByteArray &data, QTextDocument *doc, int firstChars);
bool isReading(const QTextDocument *doc);
// Number of documents still reading.
int readsInProgress();
void finishReading(QTextDocument *doc);
void stopReading(QTextDocument *doc);

// The document as RTF (see the conventions above).
QByteArray write(const QTextDocument *doc);

// The plain text as readInto() followed by QTextDocument::toPlainText() would give it,
// computed without building a document.
QString plainText(QByteArrayView data, bool *skippedGroups = nullptr);

// True if data are RTF whose reading skips groups nested deeper than MaxGroupDepth; quick
// for data that hold no more than MaxGroupDepth opening braces.
bool nestsTooDeep(QByteArrayView data);

// Number of pictures and opaque objects in the document.
int countEmbeddedObjects(const QTextDocument *doc);

// Registers the drawing of opaque objects (a box with a label) with the document's
// layout. Call again after QTextDocument::setDocumentLayout().
void registerObjectHandlers(QTextDocument *doc);

// Inserts RTF (or plain text) at the cursor, keeping its formats, pictures and objects.
void insertRtf(QTextCursor &cursor, QByteArrayView data);

// Clipboard: the selection as "text/rtf" (also offered as "application/rtf").
QByteArray selectionToRtf(const QTextCursor &selection);
void addRtfToMimeData(const QTextCursor &selection, QMimeData *mime);
void addRtfToMimeData(const QTextDocumentFragment &fragment, QMimeData *mime);
// True if the mime data holds "text/rtf", "application/rtf" or "text/richtext".
bool mimeDataHasRtf(const QMimeData *mime);
QByteArray mimeDataRtf(const QMimeData *mime);
// Inserts the RTF of the mime data at the cursor; false if it holds none.
bool insertFromMimeData(QTextCursor &cursor, const QMimeData *mime);

} // namespace rtf
