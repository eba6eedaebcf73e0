/*
 * Reads RTF token by token and gives its content to a Sink as text runs, paragraph and cell
 * breaks, pictures, opaque objects and notes. run() keeps a stack of Group states, one per open
 * brace. Each new group starts as a copy of its parent, so closing a group restores the formatting
 * that held outside it. A group's destination decides where its tokens go: text runs, the font and
 * colour tables, picture data, field instructions or the list tables. Bytes are collected per code
 * page and decoded when a run ends. Pictures, opaque objects and notes are captured as the raw
 * byte range from their opening brace to their closing one. run() may stop at a given offset and
 * be called again to read on, which lets a document be read in steps.
 */
#include "editing/rtf/RtfReader.h"

#include <QTextCharFormat>
#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace rtf {

namespace {

// The order of these values matters. word() treats every value from KwFonttbl to KwSkipDest as a
// destination by a range test. A font's kind is kw - KwFnil, so KwFnil to KwFbidi must stay in
// FontKindProperty's order, 0 to 7. A new destination keyword belongs inside that range.
enum Kw : int {
    KwUnknown,
    // document
    KwRtf, KwAnsi, KwMac, KwPc, KwPca, KwAnsicpg, KwDeff, KwUc, KwU, KwUpr, KwUd,
    // destinations
    KwFonttbl, KwColortbl, KwPict, KwObject, KwShp, KwShppict, KwNonshppict, KwField, KwFldinst,
    KwFldrslt, KwPntext, KwListtext, KwPn, KwListtable, KwList, KwListlevel, KwListoverridetable,
    KwListoverride, KwNesttableprops, KwOpaqueDest, KwNoteDest, KwSkipDest,
    // paragraphs
    KwPard, KwPar, KwLine, KwTab, KwSect, KwPage, KwQl, KwQc, KwQr, KwQj, KwQd, KwLi, KwRi, KwFi,
    KwLin, KwRin, KwSb, KwSa, KwSl, KwSlmult, KwIntbl, KwTrowd, KwCellx, KwCell, KwRow, KwNestcell,
    KwNestrow, KwLs, KwIlvl,
    // characters
    KwPlain, KwB, KwI, KwUl, KwUlnone, KwUld, KwUldash, KwUldashd, KwUlwave, KwUlOther, KwStrike,
    KwStriked, KwF, KwFs, KwCf, KwCb, KwHighlight, KwChcbpat, KwProtect, KwV, KwSuper, KwSub,
    KwNosupersub, KwCaps, KwScaps,
    // special characters
    KwEmdash, KwEndash, KwEmspace, KwEnspace, KwQmspace, KwBullet, KwLquote, KwRquote, KwLdblquote,
    KwRdblquote, KwZwj, KwZwnj, KwLtrmark, KwRtlmark,
    // font table
    KwFnil, KwFroman, KwFswiss, KwFmodern, KwFscript, KwFdecor, KwFtech, KwFbidi, KwFcharset, KwFprq,
    KwCpg,
    // colour table
    KwRed, KwGreen, KwBlue,
    // pictures
    KwPngblip, KwJpegblip, KwDibitmap, KwWbitmap, KwWmetafile, KwEmfblip, KwMacpict, KwPmmetafile,
    KwPicw, KwPich, KwPicwgoal, KwPichgoal, KwPicscalex, KwPicscaley,
    // lists
    KwListid, KwLevelnfc, KwPnlvlblt, KwPnlvlbody, KwPnlvlcont, KwPnlvl, KwPndec, KwPnucltr,
    KwPnlcltr, KwPnucrm, KwPnlcrm, KwPnstart, KwPntxtb, KwPntxta,
};

// The table is built once, on first use, and its keys view string literals that live as long as
// the program. Several spellings share one kind; for example, "ulthd" reads as a dotted underline.
// emplace() never replaces a key already present, so a word named twice in the lists below keeps
// its first kind.
const std::unordered_map<std::string_view, int> &keywords()
{
    static const std::unordered_map<std::string_view, int> table = [] {
        std::unordered_map<std::string_view, int> t{
            {"rtf", KwRtf}, {"ansi", KwAnsi}, {"mac", KwMac}, {"pc", KwPc}, {"pca", KwPca},
            {"ansicpg", KwAnsicpg}, {"deff", KwDeff}, {"uc", KwUc}, {"u", KwU}, {"upr", KwUpr},
            {"ud", KwUd},
            {"fonttbl", KwFonttbl}, {"colortbl", KwColortbl}, {"pict", KwPict}, {"object", KwObject},
            {"shp", KwShp}, {"shppict", KwShppict}, {"nonshppict", KwNonshppict}, {"field", KwField},
            {"fldinst", KwFldinst}, {"fldrslt", KwFldrslt}, {"pntext", KwPntext},
            {"listtext", KwListtext}, {"pn", KwPn}, {"listtable", KwListtable}, {"list", KwList},
            {"listlevel", KwListlevel}, {"listoverridetable", KwListoverridetable},
            {"listoverride", KwListoverride}, {"nesttableprops", KwNesttableprops},
            {"pard", KwPard}, {"par", KwPar}, {"line", KwLine}, {"tab", KwTab}, {"sect", KwSect},
            {"page", KwPage}, {"ql", KwQl}, {"qc", KwQc}, {"qr", KwQr}, {"qj", KwQj}, {"qd", KwQd},
            {"li", KwLi}, {"ri", KwRi}, {"fi", KwFi}, {"lin", KwLin}, {"rin", KwRin}, {"sb", KwSb},
            {"sa", KwSa}, {"sl", KwSl}, {"slmult", KwSlmult}, {"intbl", KwIntbl}, {"trowd", KwTrowd},
            {"cellx", KwCellx}, {"cell", KwCell}, {"row", KwRow}, {"nestcell", KwNestcell},
            {"nestrow", KwNestrow}, {"ls", KwLs}, {"ilvl", KwIlvl},
            {"plain", KwPlain}, {"b", KwB}, {"i", KwI}, {"ul", KwUl}, {"ulnone", KwUlnone},
            {"uld", KwUld}, {"uldash", KwUldash}, {"uldashd", KwUldashd}, {"uldashdd", KwUldashd},
            {"ulwave", KwUlwave}, {"ulhwave", KwUlwave}, {"ululdbwave", KwUlwave}, {"uldb", KwUlOther},
            {"ulw", KwUlOther}, {"ulth", KwUlOther}, {"ulthd", KwUld}, {"ulthdash", KwUldash},
            {"ulldash", KwUldash}, {"ulthldash", KwUldash}, {"ulthdashd", KwUldashd},
            {"ulthdashdd", KwUldashd}, {"strike", KwStrike}, {"striked", KwStriked}, {"f", KwF},
            {"fs", KwFs}, {"cf", KwCf}, {"cb", KwCb}, {"highlight", KwHighlight},
            {"chcbpat", KwChcbpat}, {"protect", KwProtect}, {"v", KwV}, {"super", KwSuper},
            {"sub", KwSub}, {"nosupersub", KwNosupersub}, {"caps", KwCaps}, {"scaps", KwScaps},
            {"emdash", KwEmdash}, {"endash", KwEndash}, {"emspace", KwEmspace},
            {"enspace", KwEnspace}, {"qmspace", KwQmspace}, {"bullet", KwBullet},
            {"lquote", KwLquote}, {"rquote", KwRquote}, {"ldblquote", KwLdblquote},
            {"rdblquote", KwRdblquote}, {"zwj", KwZwj}, {"zwnj", KwZwnj}, {"ltrmark", KwLtrmark},
            {"rtlmark", KwRtlmark},
            {"fnil", KwFnil}, {"froman", KwFroman}, {"fswiss", KwFswiss}, {"fmodern", KwFmodern},
            {"fscript", KwFscript}, {"fdecor", KwFdecor}, {"ftech", KwFtech}, {"fbidi", KwFbidi},
            {"fcharset", KwFcharset}, {"fprq", KwFprq}, {"cpg", KwCpg},
            {"red", KwRed}, {"green", KwGreen}, {"blue", KwBlue},
            {"pngblip", KwPngblip}, {"jpegblip", KwJpegblip}, {"dibitmap", KwDibitmap},
            {"wbitmap", KwWbitmap}, {"wmetafile", KwWmetafile}, {"emfblip", KwEmfblip},
            {"macpict", KwMacpict}, {"pmmetafile", KwPmmetafile}, {"picw", KwPicw},
            {"pich", KwPich}, {"picwgoal", KwPicwgoal}, {"pichgoal", KwPichgoal},
            {"picscalex", KwPicscalex}, {"picscaley", KwPicscaley},
            {"listid", KwListid}, {"levelnfc", KwLevelnfc}, {"levelnfcn", KwLevelnfc},
            {"pnlvlblt", KwPnlvlblt}, {"pnlvlbody", KwPnlvlbody}, {"pnlvlcont", KwPnlvlcont},
            {"pnlvl", KwPnlvl}, {"pndec", KwPndec}, {"pnucltr", KwPnucltr}, {"pnlcltr", KwPnlcltr},
            {"pnucrm", KwPnucrm}, {"pnlcrm", KwPnlcrm}, {"pnstart", KwPnstart},
            {"pntxtb", KwPntxtb}, {"pntxta", KwPntxta},
        };
        // Destinations the document cannot hold: kept whole as opaque objects.
        for (const char *w : {"do", "mmath"})
            t.emplace(w, KwOpaqueDest);
        // Notes: read as bracketed text, their groups kept for writing.
        for (const char *w : {"footnote", "annotation"})
            t.emplace(w, KwNoteDest);
        // Destinations without content of the text (tables, metadata, alternatives,
        // the page headers and footers of a printed document).
        for (const char *w :
             {"header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
              "info", "stylesheet", "filetbl", "revtbl", "rsidtbl", "generator", "xmlnstbl", "pgdsctbl",
              "themedata", "colorschememapping", "latentstyles", "datastore", "userprops", "listpicture",
              "bkmkstart", "bkmkend", "pnseclvl", "pgdsc", "mmathPr", "fchars", "lchars", "wgrffmtfilter",
              "defchp", "defpap", "docvar", "xmlopen", "xmlclose", "xmlattrname", "xmlattrvalue",
              "template", "operator", "company", "title", "author", "creatim", "revtim", "printim",
              "buptim", "keywords", "subject", "doccomm", "category", "comment", "hlinkbase", "ftnsep",
              "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "htmltag", "mhtmltag", "protusertbl",
              "passwordhash", "formfield", "datafield", "fldtype", "panose", "falt", "fontemb", "fontfile",
              "listname", "leveltext", "levelnumbers", "oldcprops", "oldpprops", "oldtprops", "oldsprops",
              "picprop", "blipuid", "brdrart", "background", "txfieldtext", "ebcstart", "ebcend",
              "factoidname", "atrfstart", "atrfend", "atnid", "atnauthor", "atnicn", "atnref",
              "atntime", "atnparent", "atndate", "stylesheet", "tc", "tcn", "xe",
              "nonesttables", "pgptbl", "wgrffmtfilter", "ownerpassword",
              "fldrsltpar", "mhtmltag", "rsid", "docvar"})
            t.emplace(w, KwSkipDest);
        return t;
    }();
    return table;
}

// The keyword table as an open-addressed array: a control word is looked up for almost every
// few bytes of a document, so the lookup hashes the word once and compares it at most a few
// times, without a node to chase.
class KeywordIndex
{
public:
    KeywordIndex()
    {
        // The slots use linear probing. A word whose home slot is taken goes to the next free
        // slot, wrapping around at the end through kMask.
        for (const auto &[word, kw] : keywords()) {
            size_t i = hash(word) & kMask;
            while (!m_slots[i].word.empty())
                i = (i + 1) & kMask;
            m_slots[i] = {word, kw};
        }
    }

    // The probe stops at the first empty slot, which always exists because the table holds fewer
    // words than kSize. A word that is empty or longer than kLongest cannot be a keyword and is
    // not hashed. Example: "par" is hashed once, then compared with the words in its run of slots
    // until it matches or an empty slot is reached.
    int find(std::string_view w) const
    {
        if (w.empty() || w.size() > kLongest)
            return KwUnknown;
        for (size_t i = hash(w) & kMask;; i = (i + 1) & kMask) {
            const Slot &s = m_slots[i];
            if (s.word.empty())
                return KwUnknown;
            if (s.word == w)
                return s.kw;
        }
    }

private:
    // kSize must be a power of two, because slot numbers are taken with kMask. It must also exceed
    // the number of keywords, or a failed look-up would never meet an empty slot.
    static constexpr size_t kSize = 1024; // more than twice the number of keywords
    static constexpr size_t kMask = kSize - 1;
    // Every word in the table is shorter than this, so a longer control word is known to be
    // unknown without a search.
    static constexpr size_t kLongest = 32;
    struct Slot {
        std::string_view word;
        int kw = KwUnknown;
    };
    // FNV-1a over the word's bytes. The final xor folds the high bits into the low ones, which are
    // the only bits kMask keeps.
    static size_t hash(std::string_view w)
    {
        quint32 h = 2166136261u;
        for (const char c : w)
            h = (h ^ quint8(c)) * 16777619u;
        return h ^ (h >> 15);
    }
    Slot m_slots[kSize];
};

int lookup(QByteArrayView w)
{
    // The index is built from keywords() on the first look-up.
    static const KeywordIndex index;
    return index.find(std::string_view(w.data(), size_t(w.size())));
}

// The value of each byte as a hex digit, or -1. The macros fill the 256 entries in runs of 8 at
// compile time. Example: 'a' (0x61) gives 10, 'F' gives 15, and 'g' or any byte of 0x80 and up
// gives -1.
constexpr int8_t kHex[256] = {
#define H(c) (c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1)
#define R(b) H(b), H(b + 1), H(b + 2), H(b + 3), H(b + 4), H(b + 5), H(b + 6), H(b + 7)
    R(0), R(8), R(16), R(24), R(32), R(40), R(48), R(56), R(64), R(72), R(80), R(88), R(96), R(104),
    R(112), R(120), R(128), R(136), R(144), R(152), R(160), R(168), R(176), R(184), R(192), R(200),
    R(208), R(216), R(224), R(232), R(240), R(248),
#undef R
#undef H
};

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

// The stack starts with one group of default state that stands for the outside of the document.
// The document's own "{" pushes a copy of it. The tokenizer reads the same data, so token
// positions index m_data directly, as the raw captures need.
Parser::Parser(QByteArrayView data, Sink *sink) : m_data(data), m_tok(data), m_sink(sink)
{
    m_stack.reserve(64);
    m_stack.emplace_back();
}

// Font numbers are looked up in a vector while they are dense (below 4096, or below twice the
// number of fonts read so far), in a hash beyond that: a table numbers its fonts as it likes
// and may hold any number of them, and a look-up costs the same however large it grows.
int Parser::fontSlot(int number) const
{
    // An entry of -1 in m_fontIndex marks a number no font uses. The hash is only searched if some
    // font number was too large for the vector.
    if (number >= 0 && number < int(m_fontIndex.size()) && m_fontIndex[size_t(number)] >= 0)
        return m_fontIndex[size_t(number)];
    if (m_fontOverflow.empty())
        return -1;
    const auto it = m_fontOverflow.find(number);
    return it == m_fontOverflow.end() ? -1 : it->second;
}

const FontEntry *Parser::font(int number) const
{
    // A negative number stands for the default font that \deff named.
    if (number < 0)
        number = m_deff;
    const int i = fontSlot(number);
    return i >= 0 ? &m_fontList[size_t(i)] : nullptr;
}

QString Parser::fontName(const FontEntry &f) const
{
    // Bytes of the font's code page, with \uN characters between \x01 marks.
    QString name;
    const QByteArrayView raw = QByteArrayView(m_fontNames).sliced(f.nameStart, f.nameLength);
    qsizetype at = 0;
    for (bool unicode = false;; unicode = !unicode) {
        qsizetype end = raw.indexOf('\x01', at);
        if (end < 0)
            end = raw.size();
        const QByteArrayView part = raw.sliced(at, end - at);
        if (unicode)
            name += QString::fromUtf8(QByteArray::fromHex(part.toByteArray()));
        else
            m_decoders.append(f.nameCodePage, part, name);
        if (end == raw.size())
            break;
        at = end + 1;
    }
    return name.trimmed();
}

// This finds or adds the font with this number. A number goes into the vector if it is below 4096
// or below twice the number of fonts read. Example: with 3000 fonts, number 5000 resizes the
// vector to 5001; with 10 fonts it goes into the hash. The returned reference is only valid until
// the next font is added, since emplace_back() may move m_fontList.
FontEntry &Parser::fontEntry(int number)
{
    if (const int i = fontSlot(number); i >= 0)
        return m_fontList[size_t(i)];
    const int i = int(m_fontList.size());
    if (number >= 0 && (number < 4096 || size_t(number) < 2 * m_fontList.size())) {
        if (number >= int(m_fontIndex.size()))
            m_fontIndex.resize(size_t(number) + 1, -1);
        m_fontIndex[size_t(number)] = i;
    } else {
        m_fontOverflow.emplace(number, i);
    }
    return m_fontList.emplace_back();
}

// A colour index outside the table gives a default-constructed, invalid QColor.
QColor Parser::color(int index) const
{
    if (index < 0 || index >= int(m_colors.size()))
        return {};
    return m_colors[size_t(index)];
}

// The first override of a number and the first list of an id count, as when searched from the
// start of their tables; their indexes follow the one entry that can change, the last.
void Parser::indexLast(std::unordered_map<int, int> &index, int oldKey, int newKey, int last)
{
    // index maps a key to an entry number, and only the last entry's key changes. Its old mapping
    // is removed only if it still points at that entry. try_emplace() does not replace an earlier
    // entry that already has newKey. Example: list 0 has id 7 and list 1 was mapped under id 0.
    // When list 1 reads \listid7, key 0 is erased, but 7 still maps to list 0.
    if (const auto it = index.find(oldKey); it != index.end() && it->second == last)
        index.erase(it);
    index.try_emplace(newKey, last);
}

ListKind Parser::listKind(const ParaState &p) const
{
    // A paragraph without \ls uses the kind its old-style \pn group set. Otherwise the path is:
    // \ls, its override, the override's list id, that list, then the level at \ilvl. The level is
    // clamped to the levels the list has, so \ilvl5 on a three-level list uses level 2. A missing
    // override, list or level gives a bullet. \levelnfc codes 0 to 4 give the numbered kinds, 23 a
    // bullet, 255 no marker, and any other code decimal numbers.
    if (p.ls <= 0)
        return ListKind(p.pnKind);
    const auto o = m_overrideByLs.find(p.ls);
    if (o == m_overrideByLs.end())
        return ListBullet;
    const auto l = m_listById.find(m_overrides[size_t(o->second)].listId);
    if (l == m_listById.end())
        return ListBullet;
    const ListDef &list = m_lists[size_t(l->second)];
    if (list.levels.empty())
        return ListBullet;
    const int nfc = list.levels[size_t(clampInt(p.ilvl, 0, int(list.levels.size()) - 1))];
    switch (nfc) {
    case 0: return ListDecimal;
    case 1: return ListUpperRoman;
    case 2: return ListLowerRoman;
    case 3: return ListUpperAlpha;
    case 4: return ListLowerAlpha;
    case 23: return ListBullet;
    case 255: return ListNone;
    default: return ListDecimal;
    }
}

int Parser::charsetCodePage(int charset) const
{
    // In a \mac document, charset 0 means Mac Roman rather than the ANSI code page.
    if (charset == 0 && m_mac)
        return 10000;
    return cp::codePageForCharset(charset, m_ansiCodePage);
}

// A font's \cpg wins over its \fcharset, and an unknown font uses the document's ANSI code page.
// This must run whenever the font, \deff, the ANSI page or the font table changes. Bytes are
// decoded with g.codePage as it stood when they were read.
void Parser::updateCodePage(Group &g)
{
    const FontEntry *f = font(g.chr.font);
    if (!f)
        g.codePage = m_ansiCodePage;
    else if (f->codePage > 0)
        g.codePage = f->codePage;
    else
        g.codePage = charsetCodePage(f->charset);
}

bool Parser::skipping()
{
    if (m_skip > 0) {
        --m_skip;
        return true;
    }
    return false;
}

// The pending bytes are decoded with the code page they were collected under. Clearing the lead
// flag keeps a half character from spilling into the next batch.
void Parser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    m_decoders.append(m_bytesCodePage, m_bytes, m_text);
    m_bytes.clear();
    m_leadPending = false;
}

// A double-byte character does not reach across a group's brace: a lead byte still
// waiting for its second byte when a group opens or closes is dropped.
void Parser::dropPendingLead()
{
    // Example: in code page 932, a lead byte followed by "{" loses the lead byte, and the first
    // byte inside the group starts a new character.
    if (m_leadPending) {
        m_bytes.chop(1);
        m_leadPending = false;
    }
}

// While a note is captured, its text goes to m_noteText instead of the sink. m_content counts each
// piece given to the sink. destinationWord() compares it with a group's contentMark to tell
// whether the group already holds text.
void Parser::flushText()
{
    flushBytes();
    if (m_text.isEmpty())
        return;
    if (m_capture == Capture::Note) {
        m_noteText += m_text;
        m_text.clear();
        return;
    }
    ++m_content;
    m_sink->text(m_text, m_textChar, m_textPara);
    m_text.clear();
}

// Breaks inside a note only separate its words.
void Parser::endParagraph(const Group &g)
{
    // Every break counts as content, even an empty paragraph, so a destination after it is no
    // longer the first thing in its group.
    flushText();
    ++m_content;
    if (m_capture == Capture::Note)
        m_noteText += u' ';
    else
        m_sink->paragraph(g.chr, g.para);
}

void Parser::endCell(const Group &g)
{
    flushText();
    ++m_content;
    if (m_capture == Capture::Note)
        m_noteText += u' ';
    else
        m_sink->cell(g.chr, g.para);
}

void Parser::endRow()
{
    flushText();
    ++m_content;
    if (m_capture == Capture::Note)
        m_noteText += u' ';
    else
        m_sink->row();
}

// Makes the current run carry the current state before text is added to it.
#define PREPARE_RUN()                                                             \
    do {                                                                          \
        const Group &g_ = m_stack.back();                                         \
        if (!(g_.chr == m_textChar) || !(g_.para == m_textPara)) {                \
            flushText();                                                          \
            m_textChar = g_.chr;                                                  \
            m_textPara = g_.para;                                                 \
        }                                                                         \
    } while (0)

// ASCII is appended directly only while no bytes are pending. Otherwise it joins m_bytes, which
// keeps the order and keeps a trail byte in the ASCII range (as in Shift_JIS) with its lead byte.
// Control bytes end the pending bytes: a tab is kept and the rest, CR and LF included, are not
// text in RTF.
void Parser::appendText(QByteArrayView bytes)
{
    ++m_content;
    PREPARE_RUN();
    const Group &g = m_stack.back();
    // A change of code page between runs decodes the earlier bytes with their own page first.
    if (!m_bytes.isEmpty() && m_bytesCodePage != g.codePage)
        flushBytes();
    const bool doubleByte = cp::isDoubleByte(g.codePage);
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    while (p < end) {
        if (m_bytes.isEmpty()) {
            // Fast path: printable ASCII.
            const char *s = p;
            while (p < end && uchar(*p) >= 0x20 && uchar(*p) < 0x80)
                ++p;
            if (p > s)
                m_text.append(QLatin1String(s, p - s));
            if (p == end)
                break;
        }
        const uchar c = uchar(*p++);
        if (c < 0x20) {
            flushBytes();
            if (c == '\t')
                m_text.append(u'\t');
            continue; // other control characters are not text
        }
        m_bytesCodePage = g.codePage;
        m_bytes.append(char(c));
        // The byte after a lead byte is its trail, so the flag is only set by a lead byte that
        // does not already complete a pair.
        if (doubleByte)
            m_leadPending = !m_leadPending && cp::isLeadByte(g.codePage, c);
    }
}

void Parser::appendByte(uint8_t b)
{
    // A hex byte below 0x20 is text only as the trail byte of a double-byte character. Otherwise
    // only a tab counts; \'09 becomes a tab.
    if (b < 0x20 && !m_leadPending) {
        if (b == '\t')
            appendChar(u'\t');
        return;
    }
    ++m_content;
    PREPARE_RUN();
    const Group &g = m_stack.back();
    if (!m_bytes.isEmpty() && m_bytesCodePage != g.codePage)
        flushBytes();
    m_bytesCodePage = g.codePage;
    m_bytes.append(char(b));
    if (cp::isDoubleByte(g.codePage))
        m_leadPending = !m_leadPending && cp::isLeadByte(g.codePage, b);
}

// flushBytes() runs first so that the character lands after the bytes read before it.
void Parser::appendChar(char16_t c)
{
    if (c < 0x20 && c != u'\t')
        return; // control characters are not text
    ++m_content;
    PREPARE_RUN();
    flushBytes();
    m_text.append(QChar(c));
}

// Reads tokens until the tokenizer reaches offset until, or to the end of the input. It returns
// true once the document is finished, and after that every call returns true at once. The order of
// the checks matters: a too-deep group, then anything before the document's group, then braces,
// then the group's destination.
bool Parser::run(qsizetype until)
{
    if (m_done)
        return true;
    for (;;) {
        // The token at until has not been taken yet, so the next call starts with it.
        if (m_tok.pos() >= until)
            return false; // the caller reads on later, from this very token
        const Token t = m_tok.next();
        if (t.type == TokenType::End)
            break;
        if (m_deepSkip > 0) {
            // Inside a group nested too deep: only its end counts.
            if (t.type == TokenType::Open)
                ++m_deepSkip;
            else if (t.type == TokenType::Close)
                --m_deepSkip;
            continue;
        }
        // A stack of one means the document's "{" has not been seen yet.
        if (m_stack.size() == 1 && t.type != TokenType::Open)
            continue; // nothing counts before the document's group
        if (t.type == TokenType::Open) {
            m_skip = m_fontSkip = 0;
            m_star = false;
            dropPendingLead();
            // m_deepSkip counts the braces open inside the skipped group, starting with its own.
            // The tokens of that group are dropped until the count is zero again.
            if (int(m_stack.size()) > MaxDepth) {
                // Deeper than the limit: the group is skipped whole (no writer nests text this
                // deep; following it would take memory and time without end), and reading goes
                // on after it.
                m_skippedDeepGroups = true;
                m_deepSkip = 1;
                continue;
            }
            // The new group starts as a copy of its parent. start keeps the brace's offset for a
            // raw capture, and contentMark the content count at the time it opened.
            Group g = m_stack.back();
            g.start = t.pos;
            g.contentMark = m_content;
            m_stack.push_back(g);
            continue;
        }
        if (t.type == TokenType::Close) {
            m_skip = m_fontSkip = 0;
            m_star = false;
            closeGroup(t.pos);
            // Anything after the document's closing brace is not read.
            if (m_stack.size() <= 1)
                break; // the document's outermost group is closed
            continue;
        }
        Group &g = m_stack.back();
        // Opaque and Skip groups ignore everything but braces, which are counted above through the
        // stack. Font, colour, picture, field and list groups are handled here. Text groups fall
        // through to the switch below.
        switch (g.dest) {
        case Dest::Opaque:
        case Dest::Skip:
            continue;
        case Dest::Text:
            break;
        default:
            if (t.type == TokenType::Word) {
                word(t);
            } else if (t.type == TokenType::Text || t.type == TokenType::Hex || t.type == TokenType::Binary) {
                QByteArrayView bytes = t.text;
                char one;
                // A hex token carries its single byte in t.ch, not in t.text.
                if (t.type == TokenType::Hex) {
                    one = char(t.ch);
                    bytes = QByteArrayView(&one, 1);
                }
                if (g.dest == Dest::FontTable)
                    fontTableText(bytes);
                else if (g.dest == Dest::ColorTable)
                    colorTableText(bytes);
                else if (g.dest == Dest::Pict)
                    pictText(t.type == TokenType::Text ? bytes : QByteArrayView());
                else if (g.dest == Dest::FieldInst && g.fieldIndex >= 0) {
                    if (t.type == TokenType::Hex) {
                        QString s;
                        m_decoders.append(g.codePage, bytes, s);
                        m_fields[size_t(g.fieldIndex)].instruction += s;
                    } else if (t.type == TokenType::Text) {
                        // Text is taken as Latin-1, while hex bytes go through the group's code
                        // page.
                        m_fields[size_t(g.fieldIndex)].instruction += QLatin1String(bytes.data(), bytes.size());
                    }
                }
                if (g.dest == Dest::Pict && t.type == TokenType::Binary)
                    m_pict.bytes.append(t.text.data(), t.text.size());
            } else if (t.type == TokenType::Symbol) {
                // A \* marks the next control word, which may then start a destination.
                if (t.ch == '*')
                    m_star = true;
                else if (g.dest == Dest::FieldInst && g.fieldIndex >= 0
                         && (t.ch == '\\' || t.ch == '{' || t.ch == '}'))
                    m_fields[size_t(g.fieldIndex)].instruction += QChar(char16_t(t.ch));
            }
            continue;
        }
        // Text destination.
        switch (t.type) {
        case TokenType::Text:
            if (m_skip > 0) {
                const qsizetype n = std::min<qsizetype>(m_skip, t.text.size());
                m_skip -= int(n);
                if (n < t.text.size())
                    appendText(t.text.sliced(n));
            } else {
                appendText(t.text);
            }
            break;
        case TokenType::Hex:
            if (!skipping())
                appendByte(t.ch);
            break;
        case TokenType::Binary:
            // A \binN in text counts as one replacement character and is otherwise dropped.
            skipping(); // binary data in text is not text
            break;
        case TokenType::Symbol:
            if (t.ch == '*') {
                m_star = true;
                break;
            }
            if (skipping())
                break;
            switch (t.ch) {
            case '\\': case '{': case '}': appendChar(t.ch); break;
            case '~': appendChar(0x00A0); break;
            case '-': appendChar(0x00AD); break;
            case '_': appendChar(0x2011); break;
            // A backslash before CR or LF ends the paragraph, like \par.
            case '\r': case '\n': endParagraph(g); break;
            case '\t': appendChar(u'\t'); break;
            default: break;
            }
            break;
        case TokenType::Word:
            word(t);
            break;
        default:
            break;
        }
    }
    // End of input: close what the input left open (a group skipped as too deep included, so
    // that a group kept as read is whole).
    if (m_captureDepth >= 1 && m_captureDepth < int(m_stack.size())) {
        // The capture is still open at the end of the input. Its missing braces are the groups
        // open from the capture's group inward, plus those of a too-deep group it contains.
        // Example: capture at depth 3 with 5 groups on the stack and none skipped gives "}}". The
        // stack is then cut below the capture's group.
        const int depth = m_captureDepth;
        finishCapture(m_data.size(), int(m_stack.size() - size_t(depth) + size_t(m_deepSkip)));
        m_stack.resize(size_t(depth));
    }
    m_deepSkip = 0;
    // The last run is flushed, and finish() gets the state of the innermost group still open.
    flushText();
    const Group &g = m_stack.back();
    m_sink->finish(g.chr, g.para);
    m_done = true;
    return true;
}

// A group's depth is its index on the stack. When the captured group closes, the capture takes its
// bytes up to and including the "}" at closePos.
void Parser::closeGroup(qsizetype closePos)
{
    if (m_stack.size() <= 1)
        return;
    dropPendingLead();
    const int depth = int(m_stack.size()) - 1;
    if (depth == m_captureDepth)
        finishCapture(closePos + 1, 0);
    Group closing = std::move(m_stack.back());
    m_stack.pop_back();
    Group &parent = m_stack.back();
    switch (closing.dest) {
    case Dest::FontTable:
        // The table's last font is stored even when its name is not ended by a ";".
        if (m_curFont >= 0 && !m_fontName.isEmpty())
            fontTableText(";");
        // Each font of a table usually sits in a group of its own inside the table. Only the end
        // of the whole table sets the code page of the group around it.
        if (parent.dest != Dest::FontTable)
            updateCodePage(parent);
        ++m_tablesRevision;
        break;
    case Dest::ColorTable:
        ++m_tablesRevision;
        break;
    case Dest::Pn:
        // Only the \pn group's list kind and start number pass to the text group around it. The
        // rest of its state is dropped with it.
        if (parent.dest == Dest::Text || parent.dest == Dest::Pn) {
            parent.para.pnKind = closing.para.pnKind;
            parent.para.pnStart = closing.para.pnStart;
        }
        break;
    default:
        break;
    }
}

// From here run() ignores the group's tokens until its closing brace. finishOpaque() then takes
// the group's bytes from m_data.
void Parser::startOpaque()
{
    flushText();
    Group &g = m_stack.back();
    g.dest = Dest::Opaque;
    m_capture = Capture::Opaque;
    m_captureDepth = int(m_stack.size()) - 1;
}

// The note's group stays a text group; its text is collected instead of given to the sink.
void Parser::startNote()
{
    flushText();
    m_capture = Capture::Note;
    m_captureDepth = int(m_stack.size()) - 1;
    m_noteText.clear();
}

// The capture state is reset in every case, None included.
void Parser::finishCapture(qsizetype end, int missingBraces)
{
    switch (m_capture) {
    case Capture::Opaque: finishOpaque(end, missingBraces); break;
    case Capture::Picture: finishPicture(end, missingBraces); break;
    case Capture::Note: finishNote(end, missingBraces); break;
    case Capture::None: break;
    }
    m_capture = Capture::None;
    m_captureDepth = -1;
}

namespace {

// The raw group made safe to store in line-oriented files: \binN data becomes hex
// digits (equivalent RTF), bytes above 0x7F outside binary data become \'hh.
QByteArray sanitizeRaw(QByteArrayView raw)
{
    // Nothing is copied twice: bytes between the tokens that change are copied from raw as they
    // are, tracked by last. With no 8-bit byte, no NUL and no "\bin", the group is returned
    // unchanged. Example: \bin2 followed by the bytes 0x01 0xFF becomes " 01ff", and a text byte
    // 0xE9 becomes \'e9.
    bool clean = true;
    for (char c : raw) {
        if (uchar(c) >= 0x80 || c == 0) {
            clean = false;
            break;
        }
    }
    if (clean && !raw.contains(QByteArrayView("\\bin")))
        return raw.toByteArray();
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(raw.size() + 16);
    Tokenizer tok(raw);
    qsizetype last = 0;
    for (;;) {
        const Token t = tok.next();
        if (t.type == TokenType::End)
            break;
        if (t.type == TokenType::Binary) {
            out.append(raw.data() + last, t.pos - last);
            out.append(' ');
            for (qsizetype i = 0; i < t.text.size(); ++i) {
                const uchar b = uchar(t.text[i]);
                out.append(hex[b >> 4]);
                out.append(hex[b & 15]);
            }
            last = tok.pos();
        } else if (t.type == TokenType::Symbol && (t.ch >= 0x80 || t.ch == 0)) {
            // A control symbol made of an 8-bit byte or NUL means nothing: an empty group
            // takes its place, which keeps the words around it apart.
            out.append(raw.data() + last, t.pos - last);
            // The empty group stands in for the symbol and keeps the words on either side of it
            // apart.
            out.append("{}", 2);
            last = tok.pos();
        } else if (t.type == TokenType::Text) {
            out.append(raw.data() + last, t.pos - last);
            for (char c : t.text) {
                if (uchar(c) >= 0x80) {
                    out.append("\\'", 2);
                    out.append(hex[uchar(c) >> 4]);
                    out.append(hex[uchar(c) & 15]);
                } else {
                    out.append(c);
                }
            }
            last = tok.pos();
        }
    }
    out.append(raw.data() + last, raw.size() - last);
    // NUL bytes end words without being text; an empty group does the same.
    out.replace(QByteArrayView("\0", 1), QByteArrayView("{}"));
    return out;
}

QString objectLabel(QByteArrayView raw)
{
    // The tests are plain substring searches, so a word that merely starts with one of these names
    // also matches.
    auto word = [&](QByteArrayView w) { return raw.indexOf(w) >= 0; };
    const qsizetype cls = raw.indexOf(QByteArrayView("\\objclass"));
    if (cls >= 0) {
        // The class name is read from after "\objclass" and its spaces, up to a brace, a backslash
        // or 64 bytes. Example: "\objclass Equation}" gives "Object: Equation". An empty name
        // falls through to the tests below.
        qsizetype a = cls + 9;
        while (a < raw.size() && raw[a] == ' ')
            ++a;
        qsizetype b = a;
        while (b < raw.size() && b - a < 64 && raw[b] != '}' && raw[b] != '{' && raw[b] != '\\')
            ++b;
        const QString name = QString::fromLatin1(raw.data() + a, b - a).trimmed();
        if (!name.isEmpty())
            return QStringLiteral("Object: %1").arg(name);
    }
    if (word("\\object"))
        return QStringLiteral("Object");
    if (word("\\pict"))
        return QStringLiteral("Picture");
    if (word("\\shp") || word("\\do"))
        return QStringLiteral("Drawing");
    return QStringLiteral("Embedded data");
}

} // namespace

void Parser::finishOpaque(qsizetype end, int missingBraces)
{
    // The captured group is still on the stack: closeGroup() calls this before it pops, and run()
    // before it cuts the stack. The object takes its parent's formats, since the group itself may
    // have changed them.
    const Group &g = m_stack[size_t(m_captureDepth)];
    m_captureDepth = -1;
    QByteArray raw = sanitizeRaw(m_data.sliced(g.start, end - g.start));
    raw.append(QByteArray(missingBraces, '}'));
    const Group &parent = m_stack[size_t(std::max(0, int(&g - m_stack.data()) - 1))];
    ++m_content;
    m_sink->object(raw, objectLabel(raw), parent.chr, parent.para);
}

void Parser::finishNote(qsizetype end, int missingBraces)
{
    flushText(); // the note's last words
    m_capture = Capture::None;
    const Group &g = m_stack[size_t(m_captureDepth)];
    const Group &parent = m_stack[size_t(std::max(0, m_captureDepth - 1))];
    // simplified() turns the spaces that stand for the note's breaks, and any runs of blanks, into
    // single spaces. A note without visible text gives the sink nothing.
    const QString text = m_noteText.simplified();
    m_noteText.clear();
    if (text.isEmpty())
        return;
    QByteArray raw = sanitizeRaw(m_data.sliced(g.start, end - g.start));
    raw.append(QByteArray(missingBraces, '}'));
    ++m_content;
    m_sink->note(raw, u'[' + text + u']', parent.chr, parent.para);
}

void Parser::finishPicture(qsizetype end, int missingBraces)
{
    const Group &g = m_stack[size_t(m_captureDepth)];
    m_captureDepth = -1;
    const Group &parent = m_stack[size_t(std::max(0, int(&g - m_stack.data()) - 1))];
    // An odd number of hex digits leaves half a byte; it is padded with a zero low nibble.
    // Example: "abc" gives the bytes 0xAB and 0xC0.
    if (m_hexNibble >= 0) {
        m_pict.bytes.append(char(m_hexNibble << 4));
        m_hexNibble = -1;
    }
    ++m_content;
    // A picture is given to the sink only when its parent is a text group. One that cannot be
    // decoded is kept as an opaque object with its raw bytes, so it is written back as read.
    if (parent.dest == Dest::Text) {
        const QImage image = decodePicture(m_pict);
        if (!image.isNull()) {
            m_sink->picture(m_pict, image, parent.chr, parent.para);
        } else {
            QByteArray raw = sanitizeRaw(m_data.sliced(g.start, end - g.start));
            raw.append(QByteArray(missingBraces, '}'));
            m_sink->object(raw, QStringLiteral("Picture"), parent.chr, parent.para);
        }
    }
    m_pict = PictureData();
}

void Parser::fontTableText(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (m_fontSkip > 0) {
            --m_fontSkip;
            continue;
        }
        if (uchar(c) < 0x20)
            continue;
        if (c == ';') {
            if (m_curFont >= 0 || !m_fontName.isEmpty()) {
                // The name waits as read until a format asks for it (fontName()): most fonts
                // of a large table are never used.
                FontEntry &f = fontEntry(m_curFont >= 0 ? m_curFont : 0);
                // The name's code page is fixed here, from the \cpg or \fcharset read before the
                // ";".
                f.nameCodePage = uint16_t(clampInt(f.codePage > 0 ? f.codePage : charsetCodePage(f.charset), 0, 65535));
                f.nameStart = m_fontNames.size();
                f.nameLength = uint16_t(m_fontName.size());
                m_fontNames += m_fontName;
            }
            m_fontName.clear();
            m_curFont = -1;
        } else if (m_fontName.size() < 256) {
            m_fontName.append(c);
        }
    }
}

// Each ";" ends one colour. An entry with no component, like the usual leading ";", is an invalid
// QColor; a missing component counts as 0. Example: "\red255;" gives (255, 0, 0). The table stops
// at 65536 entries, which matches the highest index \cf and \cb keep.
void Parser::colorTableText(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (c != ';')
            continue;
        if (m_colors.size() >= 65536)
            continue;
        if (m_red < 0 && m_green < 0 && m_blue < 0)
            m_colors.emplace_back();
        else
            m_colors.emplace_back(std::max(0, m_red), std::max(0, m_green), std::max(0, m_blue));
        m_red = m_green = m_blue = -1;
    }
}

// Characters that are not hex digits, such as blanks and line breaks, are skipped. A half byte
// waits in m_hexNibble across tokens.
void Parser::pictText(QByteArrayView bytes)
{
    for (char c : bytes) {
        const int v = kHex[uchar(c)];
        if (v < 0)
            continue;
        if (m_hexNibble < 0) {
            m_hexNibble = v;
        } else {
            m_pict.bytes.append(char((m_hexNibble << 4) | v));
            m_hexNibble = -1;
        }
    }
}

void Parser::destinationWord(int kw, const Token &t, bool starred)
{
    Group &g = m_stack.back();
    // Example: in "{\b bold\pict ...}" the \pict comes after text in its group, so the word is
    // ignored and the group stays a text group.
    const bool inText = g.dest == Dest::Text;
    // In text, a destination starts a group of its own: not the document's group,
    // and not a group that already holds text.
    if (inText && (m_stack.size() <= 2 || g.contentMark != m_content)
        && (kw == KwPict || kw == KwObject || kw == KwShp || kw == KwOpaqueDest || kw == KwNoteDest
            || kw == KwField || (starred && kw == KwUnknown)))
        return;
    switch (kw) {
    case KwFonttbl: g.dest = Dest::FontTable; m_curFont = -1; m_fontName.clear(); return;
    case KwColortbl: g.dest = Dest::ColorTable; m_red = m_green = m_blue = -1; return;
    case KwPict:
        // Only one capture runs at a time. A picture inside an object, a note or another picture
        // is skipped with its group.
        if (m_captureDepth >= 0) {
            g.dest = Dest::Skip;
            return;
        }
        flushText();
        g.dest = Dest::Pict;
        m_pict = PictureData();
        m_hexNibble = -1;
        m_capture = Capture::Picture;
        m_captureDepth = int(m_stack.size()) - 1;
        return;
    case KwObject:
    case KwShp:
    case KwOpaqueDest:
        // A group outside text, or inside another capture, is skipped whole.
        if (inText && m_captureDepth < 0)
            startOpaque();
        else
            g.dest = Dest::Skip;
        return;
    case KwNoteDest:
        if (inText && m_captureDepth < 0)
            startNote();
        else
            g.dest = Dest::Skip;
        return;
    case KwNesttableprops:
        // Word keeps the row definitions of nested tables here, some writers their
        // cells too: the text is read, the definitions do not touch the outer table.
        if (inText)
            g.nestTableProps = true;
        else
            g.dest = Dest::Skip;
        return;
    // The group changes nothing, so its \pict is read. The alternative in \nonshppict is skipped,
    // so the picture is read once.
    case KwShppict: return; // holds the \pict to show
    case KwNonshppict: g.dest = Dest::Skip; return;
    // Each field gets an entry in m_fields, and its child groups find it through the copied
    // fieldIndex.
    case KwField:
        if (!inText)
            return;
        flushText();
        m_fields.emplace_back();
        g.fieldIndex = int(m_fields.size()) - 1;
        g.dest = Dest::Field;
        return;
    case KwFldinst:
        // An instruction counts only directly inside a field's group.
        g.dest = g.fieldIndex >= 0 && (g.dest == Dest::Field) ? Dest::FieldInst : Dest::Skip;
        return;
    case KwFldrslt:
        // The result is read as text whose runs carry the field's index, which ties them to its
        // instruction.
        if (g.dest == Dest::Field && g.fieldIndex >= 0) {
            g.dest = Dest::Text;
            g.chr.field = g.fieldIndex;
        } else if (!inText) {
            g.dest = Dest::Skip;
        }
        return;
    case KwPntext:
    // These groups are skipped. A paragraph's list kind comes from \pn or \ls instead.
    case KwListtext: g.dest = Dest::Skip; return;
    case KwPn: g.dest = inText ? Dest::Pn : Dest::Skip; return;
    case KwListtable: g.dest = Dest::ListTable; return;
    // Lists, levels and overrides past the number kept are skipped whole: their words must
    // not change the last one kept.
    case KwList:
        if (g.dest == Dest::ListTable) {
            if (m_lists.size() < MaxListEntries) {
                g.dest = Dest::List;
                m_lists.emplace_back();
                // A new list is findable under id 0 until its \listid moves it through
                // indexLast().
                m_listById.try_emplace(0, int(m_lists.size()) - 1);
            } else {
                g.dest = Dest::Skip;
            }
        }
        return;
    case KwListlevel:
        if (g.dest == Dest::List) {
            if (!m_lists.empty() && m_lists.back().levels.size() < MaxListLevels) {
                g.dest = Dest::ListLevel;
                m_lists.back().levels.push_back(0);
            } else {
                g.dest = Dest::Skip;
            }
        }
        return;
    case KwListoverridetable: g.dest = Dest::ListOverrideTable; return;
    case KwListoverride:
        if (g.dest == Dest::ListOverrideTable) {
            if (m_overrides.size() < MaxListEntries) {
                g.dest = Dest::ListOverride;
                m_overrides.emplace_back();
            } else {
                g.dest = Dest::Skip;
            }
        }
        return;
    case KwSkipDest: g.dest = Dest::Skip; return;
    case KwUpr: g.uprDest = g.dest; g.dest = Dest::Skip; return;
    case KwUd: g.dest = g.uprDest; return;
    default:
        // An unknown destination marked ignorable is skipped, as the format asks.
        if (starred)
            g.dest = Dest::Skip;
        Q_UNUSED(t);
        return;
    }
}

void Parser::word(const Token &t)
{
    // m_star only applies to the word right after the \*, so it is cleared here.
    const int kw = lookup(t.text);
    const bool starred = m_star;
    m_star = false;
    Group &g = m_stack.back();
    const int p = t.param;
    // A word without a parameter, or with one other than 0, turns its property on. "\b" and "\b1"
    // switch bold on, "\b0" switches it off.
    const bool on = !t.hasParam || p != 0;

    // Destination words are handled whatever the group's destination is, so a table or picture can
    // start inside any group.
    if ((kw >= KwFonttbl && kw <= KwSkipDest) || kw == KwUpr || kw == KwUd || (starred && kw == KwUnknown)) {
        destinationWord(kw, t, starred);
        return;
    }

    switch (g.dest) {
    case Dest::Text:
        break;
    case Dest::FontTable:
        switch (kw) {
        // \fN starts font N's entry and creates it even if the entry gets no name.
        case KwF: m_curFont = p; fontEntry(p); return;
        case KwFnil: case KwFroman: case KwFswiss: case KwFmodern: case KwFscript: case KwFdecor:
        case KwFtech: case KwFbidi:
            if (m_curFont >= 0)
                fontEntry(m_curFont).kind = uint8_t(kw - KwFnil);
            return;
        case KwFcharset: if (m_curFont >= 0) fontEntry(m_curFont).charset = int16_t(clampInt(p, 0, 255)); return;
        case KwFprq: if (m_curFont >= 0) fontEntry(m_curFont).pitch = uint8_t(clampInt(p, 0, 15)); return;
        case KwCpg: if (m_curFont >= 0) fontEntry(m_curFont).codePage = uint16_t(clampInt(p, 0, 65535)); return;
        case KwU: {
            // A character of the name; its replacement bytes follow.
            const int v = p < 0 ? p + 65536 : p;
            if (v > 0 && v < 65536 && m_fontName.size() < 256) {
                const QByteArray utf8 = QString(QChar(char16_t(v))).toUtf8();
                m_fontName += '\x01' + utf8.toHex() + '\x01';
            }
            m_fontSkip = g.uc;
            return;
        }
        case KwUc: g.uc = uint8_t(clampInt(p, 0, MaxUnicodeSkip)); return;
        default: return;
        }
    case Dest::ColorTable:
        switch (kw) {
        case KwRed: m_red = clampInt(p, 0, 255); return;
        case KwGreen: m_green = clampInt(p, 0, 255); return;
        case KwBlue: m_blue = clampInt(p, 0, 255); return;
        default: return;
        }
    case Dest::Pict:
        switch (kw) {
        case KwPngblip: m_pict.kind = PicturePng; return;
        case KwJpegblip: m_pict.kind = PictureJpeg; return;
        case KwDibitmap: m_pict.kind = PictureDib; return;
        case KwWmetafile: m_pict.kind = PictureWmf; m_pict.metaMode = clampInt(p, 0, 100); return;
        case KwEmfblip: m_pict.kind = PictureEmf; return;
        case KwWbitmap: case KwMacpict: case KwPmmetafile: m_pict.kind = PictureNone; return;
        case KwPicw: m_pict.picw = clampInt(p, 0, 1 << 24); return;
        case KwPich: m_pict.pich = clampInt(p, 0, 1 << 24); return;
        case KwPicwgoal: m_pict.goalw = clampInt(p, 0, 1 << 24); return;
        case KwPichgoal: m_pict.goalh = clampInt(p, 0, 1 << 24); return;
        case KwPicscalex: m_pict.scalex = clampInt(p, 1, 10000); return;
        case KwPicscaley: m_pict.scaley = clampInt(p, 1, 10000); return;
        default: return;
        }
    case Dest::Pn:
        switch (kw) {
        case KwPnlvlblt: g.para.pnKind = ListBullet; return;
        // \pnlvlbody and \pnlvl turn a bullet or no marker into decimal numbers. An earlier
        // numbering style is kept.
        case KwPnlvlbody: case KwPnlvl: if (g.para.pnKind == ListNone || g.para.pnKind == ListBullet) g.para.pnKind = ListDecimal; return;
        case KwPnlvlcont: g.para.pnKind = ListNone; return;
        // Once \pnlvlblt has made a bullet, a numbering style word does not change it.
        case KwPndec: if (g.para.pnKind != ListBullet) g.para.pnKind = ListDecimal; return;
        case KwPnucltr: if (g.para.pnKind != ListBullet) g.para.pnKind = ListUpperAlpha; return;
        case KwPnlcltr: if (g.para.pnKind != ListBullet) g.para.pnKind = ListLowerAlpha; return;
        case KwPnucrm: if (g.para.pnKind != ListBullet) g.para.pnKind = ListUpperRoman; return;
        case KwPnlcrm: if (g.para.pnKind != ListBullet) g.para.pnKind = ListLowerRoman; return;
        case KwPnstart: g.para.pnStart = clampInt(p, 0, 32767); return;
        // The text before or after the number sits in its own group, which is dropped.
        case KwPntxtb: case KwPntxta: g.dest = Dest::Skip; return;
        default: return;
        }
    case Dest::List:
        if (kw == KwListid && !m_lists.empty()) {
            // The list's index moves from its old id to the new one, and an earlier list with the
            // same id stays first.
            indexLast(m_listById, m_lists.back().id, p, int(m_lists.size()) - 1);
            m_lists.back().id = p;
        }
        return;
    case Dest::ListLevel:
        // The level kept is the last one added to the last list. Both are skipped whole once the
        // limits are reached, so the last ones kept never change.
        if (kw == KwLevelnfc && !m_lists.empty() && !m_lists.back().levels.empty())
            m_lists.back().levels.back() = p;
        return;
    case Dest::ListOverride:
        if (m_overrides.empty())
            return;
        if (kw == KwListid) {
            m_overrides.back().listId = p;
        } else if (kw == KwLs) {
            indexLast(m_overrideByLs, m_overrides.back().ls, p, int(m_overrides.size()) - 1);
            m_overrides.back().ls = p;
        }
        return;
    default:
        return;
    }

    // Text destination.
    if (m_skip > 0) {
        // A control word counts as one character of the \uN replacement, except
        // those that change the state.
        if (kw != KwU) {
            --m_skip;
            return;
        }
    }
    switch (kw) {
    // These set the document's code page for bytes without a font code page. The current group's
    // page is refreshed at once, since its font may use the ANSI page.
    case KwAnsi: m_ansiCodePage = 1252; m_mac = false; updateCodePage(g); return;
    case KwMac: m_ansiCodePage = 10000; m_mac = true; updateCodePage(g); return;
    case KwPc: m_ansiCodePage = 437; m_mac = false; updateCodePage(g); return;
    case KwPca: m_ansiCodePage = 850; m_mac = false; updateCodePage(g); return;
    case KwAnsicpg: m_ansiCodePage = clampInt(p, 0, 65535); updateCodePage(g); return;
    case KwDeff: m_deff = p; updateCodePage(g); return;
    case KwUc: g.uc = uint8_t(clampInt(p, 0, MaxUnicodeSkip)); return;
    case KwU: {
        const int v = p < 0 ? p + 65536 : p;
        if (v > 0 && v < 65536)
            appendChar(char16_t(v));
        // After the character come g.uc characters of replacement for readers without Unicode.
        // They are dropped by skipping().
        m_skip = g.uc;
        return;
    }
    // \pard resets the whole paragraph state, list and table flags included.
    case KwPard: g.para = ParaState(); return;
    case KwPar:
    case KwSect:
    case KwPage: endParagraph(g); return;
    // U+2028 is QTextDocument's line separator, a break inside the paragraph.
    case KwLine: appendChar(0x2028); return;
    case KwTab: appendChar(u'\t'); return;
    case KwQl: g.para.align = 0; return;
    case KwQc: g.para.align = 1; return;
    case KwQr: g.para.align = 2; return;
    case KwQj: case KwQd: g.para.align = 3; return;
    // ±31680 twips is ±22 inches (1440 twips to the inch).
    case KwLi: case KwLin: g.para.li = clampInt(p, -31680, 31680); return;
    case KwRi: case KwRin: g.para.ri = clampInt(p, -31680, 31680); return;
    case KwFi: g.para.fi = clampInt(p, -31680, 31680); return;
    case KwSb: g.para.sb = clampInt(p, 0, 31680); return;
    case KwSa: g.para.sa = clampInt(p, 0, 31680); return;
    case KwSl: g.para.sl = clampInt(p, -31680, 31680); return;
    case KwSlmult: g.para.slmult = on; return;
    case KwIntbl: g.para.intbl = on; return;
    case KwTrowd:
        // \trowd starts a new set of cell boundaries. A row definition inside \nesttableprops
        // leaves the outer table's set alone.
        if (!g.nestTableProps)
            m_cellx.clear();
        return;
    case KwCellx:
        if (!g.nestTableProps && int(m_cellx.size()) < MaxColumns)
            m_cellx.push_back(clampInt(p, -31680, 31680 * 4));
        return;
    case KwCell: endCell(g); return;
    case KwRow: endRow(); return;
    // Nested tables are flattened into their cell: cells end with a tab, rows with a paragraph.
    case KwNestcell: appendChar(u'\t'); return;
    case KwNestrow: endParagraph(g); return;
    case KwLs: g.para.ls = clampInt(p, 0, 1 << 20); return;
    case KwIlvl: g.para.ilvl = clampInt(p, 0, 8); return;

    case KwPlain: {
        // \plain resets the character state but keeps the field marking, so a field's result stays
        // tied to its instruction.
        const int field = g.chr.field;
        g.chr = CharState();
        g.chr.field = field;
        updateCodePage(g);
        return;
    }
    case KwB: g.chr.bold = on; return;
    case KwI: g.chr.italic = on; return;
    case KwUl: g.chr.underline = on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline; return;
    case KwUlnone: g.chr.underline = QTextCharFormat::NoUnderline; return;
    case KwUld: g.chr.underline = on ? QTextCharFormat::DotLine : QTextCharFormat::NoUnderline; return;
    case KwUldash: g.chr.underline = on ? QTextCharFormat::DashUnderline : QTextCharFormat::NoUnderline; return;
    case KwUldashd: g.chr.underline = on ? QTextCharFormat::DashDotLine : QTextCharFormat::NoUnderline; return;
    case KwUlwave: g.chr.underline = on ? QTextCharFormat::WaveUnderline : QTextCharFormat::NoUnderline; return;
    case KwUlOther: g.chr.underline = on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline; return;
    case KwStrike: case KwStriked: g.chr.strike = on; return;
    case KwF: g.chr.font = p; updateCodePage(g); return;
    // \fs is in half points, so a bare \fs gives 24, which is 12 pt. The clamp keeps sizes from 1
    // pt to 1638 pt.
    case KwFs: g.chr.size = clampInt(t.hasParam ? p : 24, 2, 3276); return;
    // \cf0 or a bare \cf gives -1, the automatic colour. The same holds for the background words
    // below.
    case KwCf: g.chr.fg = t.hasParam && p > 0 ? clampInt(p, 0, 65535) : -1; return;
    case KwCb: case KwHighlight: case KwChcbpat:
        g.chr.bg = t.hasParam && p > 0 ? clampInt(p, 0, 65535) : -1;
        return;
    case KwProtect: g.chr.protect = on; return;
    case KwV: g.chr.hidden = on; return;
    // The position is +1 raised, -1 lowered or 0 normal. Switching one off returns to normal,
    // whichever was on.
    case KwSuper: g.chr.vertical = on ? 1 : 0; return;
    case KwSub: g.chr.vertical = on ? -1 : 0; return;
    case KwNosupersub: g.chr.vertical = 0; return;
    case KwCaps: g.chr.caps = on; return;
    case KwScaps: g.chr.smallCaps = on; return;

    case KwEmdash: appendChar(0x2014); return;
    case KwEndash: appendChar(0x2013); return;
    case KwEmspace: appendChar(0x2003); return;
    case KwEnspace: appendChar(0x2002); return;
    case KwQmspace: appendChar(0x2005); return;
    case KwBullet: appendChar(0x2022); return;
    case KwLquote: appendChar(0x2018); return;
    case KwRquote: appendChar(0x2019); return;
    case KwLdblquote: appendChar(0x201C); return;
    case KwRdblquote: appendChar(0x201D); return;
    case KwZwj: appendChar(0x200D); return;
    case KwZwnj: appendChar(0x200C); return;
    case KwLtrmark: appendChar(0x200E); return;
    case KwRtlmark: appendChar(0x200F); return;
    default: return;
    }
}

} // namespace rtf
