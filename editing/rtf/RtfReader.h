#pragma once
// The RTF reader: a parser that turns tokens into content events for a sink (the
// document builder or the plain-text collector).
#include "editing/rtf/RtfCodePages.h"
#include "editing/rtf/RtfCodec.h"
#include "editing/rtf/RtfPictures.h"
#include "editing/rtf/RtfTokenizer.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

class QTextDocument;

namespace rtf {

// Reads on in a document that reads in steps (readIntoInSteps()), about `bytes` more bytes of
// its input; true once that read is done (or there is none). The event loop does this by
// itself; tests take the steps they choose.
bool readOn(QTextDocument *doc, qsizetype bytes);

struct CharState {
    int font = -1;   // font table number; -1 for the default font
    int size = 24;   // half-points
    int fg = -1;     // colour table index, -1 for automatic
    int bg = -1;     // colour table index, -1 for none
    int field = -1;  // index into Parser::fields() of the field whose result this is
    uint8_t underline = 0; // QTextCharFormat::UnderlineStyle
    int8_t vertical = 0;   // 1 superscript, -1 subscript
    bool bold = false, italic = false, strike = false, protect = false, hidden = false;
    bool caps = false, smallCaps = false;
    bool operator==(const CharState &) const = default;
};

enum ListKind : int8_t { ListNone, ListBullet, ListDecimal, ListLowerAlpha, ListUpperAlpha, ListLowerRoman, ListUpperRoman };

struct ParaState {
    int align = 0; // 0 left, 1 centre, 2 right, 3 justified
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0; // twips
    bool slmult = false;
    bool intbl = false;
    int8_t pnKind = ListNone; // from \pn
    int pnStart = 1;
    int ls = 0, ilvl = 0;     // from \ls \ilvl
    bool operator==(const ParaState &) const = default;
};

// A font of the font table. Kept small: a table may hold a great many of them.
struct FontEntry {
    // The name as read (see Parser::fontName()): nameLength bytes at nameStart of the
    // parser's store of names, in the code page nameCodePage.
    qsizetype nameStart = 0;
    uint16_t nameLength = 0;
    uint16_t nameCodePage = 0;
    uint16_t codePage = 0; // \cpg; 0 for none
    int16_t charset = -1;  // \fcharsetN; -1 for none (the document's code page)
    uint8_t pitch = 0;     // \fprqN
    uint8_t kind = 0;      // \fnil ... \fbidi
};

struct FieldEntry {
    QString instruction;
};

class Parser;

class Sink
{
public:
    virtual ~Sink() = default;
    virtual void text(const QString &s, const CharState &c, const ParaState &p) = 0;
    virtual void paragraph(const CharState &c, const ParaState &p) = 0;
    virtual void picture(const PictureData &pict, const QImage &image, const CharState &c, const ParaState &p) = 0;
    virtual void object(const QByteArray &raw, const QString &label, const CharState &c, const ParaState &p) = 0;
    // A footnote or comment: its group as read and the bracketed text it shows.
    virtual void note(const QByteArray &raw, const QString &shown, const CharState &c, const ParaState &p) = 0;
    virtual void cell(const CharState &c, const ParaState &p) = 0;
    virtual void row() = 0;
    virtual void finish(const CharState &c, const ParaState &p) = 0;
};

class Parser
{
public:
    static constexpr int MaxDepth = MaxGroupDepth;
    static constexpr int MaxColumns = 63;
    static constexpr int MaxUnicodeSkip = 16;
    static constexpr size_t MaxListEntries = 4096; // lists and overrides kept of their tables
    static constexpr size_t MaxListLevels = 16;

    Parser(QByteArrayView data, Sink *sink);
    // Reads on from where the last call stopped until the input is read, or until the next
    // token starts at byte offset `until` or later; true once the whole input is read (and
    // the sink finished). A read in several calls gives the sink exactly the calls of one read
    // at once: the state between tokens, the text of a run not yet given out included, waits
    // for the next call. The data must stay alive until then.
    bool run(qsizetype until = std::numeric_limits<qsizetype>::max());
    // Bytes of the input read so far.
    qsizetype position() const { return m_tok.pos(); }
    qsizetype size() const { return m_tok.size(); }
    // True if a group nested deeper than MaxDepth was skipped: its content is not in what
    // the sink was given.
    bool skippedDeepGroups() const { return m_skippedDeepGroups; }

    // The font of a number (a negative number for the default font), or nullptr.
    const FontEntry *font(int number) const;
    QString fontName(const FontEntry &f) const;
    int defaultFont() const { return m_deff; }
    QColor color(int index) const;
    const std::vector<FieldEntry> &fields() const { return m_fields; }
    const std::vector<int> &cellBoundaries() const { return m_cellx; }
    ListKind listKind(const ParaState &p) const;
    // Changes whenever a font or colour table has been read.
    int tablesRevision() const { return m_tablesRevision; }

private:
    enum class Dest : uint8_t {
        Text, Skip, FontTable, ColorTable, Pict, Pn, Field, FieldInst,
        ListTable, List, ListLevel, ListOverrideTable, ListOverride, Opaque,
    };
    struct Group {
        CharState chr;
        ParaState para;
        Dest dest = Dest::Text;
        Dest uprDest = Dest::Text;
        uint8_t uc = 1;
        int codePage = 1252;
        bool nestTableProps = false; // inside \*\nesttableprops: row definitions of a nested table
        int fieldIndex = -1;
        qsizetype start = 0; // offset of the group's "{"
        quint64 contentMark = 0; // m_content when the group opened
    };
    struct ListDef {
        int id = 0;
        std::vector<int> levels; // \levelnfc per level
    };
    struct ListOverride {
        int listId = 0;
        int ls = 0;
    };

    void word(const Token &t);
    void destinationWord(int kw, const Token &t, bool starred);
    void appendText(QByteArrayView bytes);
    void appendByte(uint8_t b);
    void appendChar(char16_t c);
    void flushText();
    void flushBytes();
    void dropPendingLead();
    void endParagraph(const Group &g);
    void endCell(const Group &g);
    void endRow();
    void closeGroup(qsizetype closePos);
    void startOpaque();
    void startNote();
    void finishCapture(qsizetype end, int missingBraces);
    void finishOpaque(qsizetype end, int missingBraces);
    void finishPicture(qsizetype end, int missingBraces);
    void finishNote(qsizetype end, int missingBraces);
    void fontTableText(QByteArrayView bytes);
    void colorTableText(QByteArrayView bytes);
    void pictText(QByteArrayView bytes);
    void updateCodePage(Group &g);
    int charsetCodePage(int charset) const;
    static void indexLast(std::unordered_map<int, int> &index, int oldKey, int newKey, int last);
    int fontSlot(int number) const;
    FontEntry &fontEntry(int number);
    bool skipping();

    QByteArrayView m_data;
    Tokenizer m_tok;
    Sink *m_sink;
    std::vector<Group> m_stack;
    bool m_skippedDeepGroups = false;
    bool m_done = false;
    qsizetype m_deepSkip = 0; // groups open inside the group skipped as too deep, itself included
    bool m_star = false;
    int m_skip = 0; // characters still to skip after \uN
    quint64 m_content = 0; // counts text and breaks given to the sink
    int m_ansiCodePage = 1252;
    bool m_mac = false; // \mac: the "ANSI" character set is Mac Roman
    int m_deff = 0;

    // Text collected for the current run.
    QString m_text;
    CharState m_textChar;
    ParaState m_textPara;
    QByteArray m_bytes;   // undecoded code-page bytes
    int m_bytesCodePage = 1252;
    bool m_leadPending = false; // m_bytes ends with the lead byte of a double-byte character
    mutable cp::Decoders m_decoders; // a cache, also of fontName()

    // Tables of the header.
    std::vector<FontEntry> m_fontList;
    // Font number -> index into m_fontList (-1 for none): dense numbers in the vector, the
    // others in the hash (see fontSlot()).
    std::vector<int> m_fontIndex;
    std::unordered_map<int, int> m_fontOverflow;
    QByteArray m_fontNames; // the names of all fonts as read, one after the other
    int m_curFont = -1;
    QByteArray m_fontName;
    int m_fontSkip = 0;
    std::vector<QColor> m_colors;
    int m_tablesRevision = 0;
    int m_red = -1, m_green = -1, m_blue = -1;
    std::vector<ListDef> m_lists;
    std::vector<ListOverride> m_overrides;
    std::unordered_map<int, int> m_listById;     // id -> index of the first list with it
    std::unordered_map<int, int> m_overrideByLs; // number -> index of the first override with it
    std::vector<FieldEntry> m_fields;
    std::vector<int> m_cellx;

    // The opaque group, picture or note being collected.
    enum class Capture : uint8_t { None, Opaque, Picture, Note };
    Capture m_capture = Capture::None;
    int m_captureDepth = -1;
    QString m_noteText;
    PictureData m_pict;
    int m_hexNibble = -1;
};

} // namespace rtf
