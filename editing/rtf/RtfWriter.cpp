/*
 * Writes a QTextDocument as 7-bit RTF text. Writer walks the root frame depth first. It writes
 * paragraphs, tables, pictures, fields, notes and kept raw groups into m_body, and it gathers the
 * fonts and colours they use as it goes. run() then puts a header with those tables in front of
 * the body and protects line starts. m_run and m_para hold the character state and paragraph key
 * last written, so only changes are emitted. A field group stays open across fragments that share
 * one instruction. write() builds a fresh Writer for each call.
 */
#include "editing/rtf/RtfCodePages.h"
#include "editing/rtf/RtfCodec.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <cmath>

namespace rtf {

namespace {

// Lower-case digits, used both for \'hh escapes and for picture hex data.
constexpr char kHexDigits[] = "0123456789abcdef";

// fg and bg 0 mean no colour: colour table entry 0 is the empty one. m_run starts with font and
// size at -1, so the first writeRun() always writes \f and \fs.
struct RunState {
    int font = -1;
    int size = -1; // half-points
    int fg = 0, bg = 0;
    uint8_t underline = 0;
    int8_t vertical = 0;
    bool bold = false, italic = false, strike = false, protect = false, hidden = false;
    bool caps = false, smallCaps = false;
    bool operator==(const RunState &) const = default;
};

// Compared as a whole to decide whether a paragraph needs a new \pard.
struct ParaKey {
    int align = 0, li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slmult = false;
    int list = 0; // ListKind-like: 0 none, 1 bullet, 2 decimal, ...
    bool intbl = false;
    bool operator==(const ParaKey &) const = default;
};

// The same family with a different charset, pitch or kind gets its own font table entry.
struct FontKey {
    QString name;
    int charset = 0, pitch = 0, kind = 0;
    bool operator==(const FontKey &) const = default;
};
size_t qHash(const FontKey &k, size_t seed = 0) { return qHashMulti(seed, k.name, k.charset, k.pitch, k.kind); }

// Lengths are written at 15 twips per unit: 12.4 gives 186.
int twips(qreal px) { return int(std::lround(px * 15.0)); }

class Writer
{
public:
    explicit Writer(const QTextDocument *doc) : m_doc(doc)
    {
        const QFont def = doc->defaultFont();
        m_defaultFamily = def.family();
        if (m_defaultFamily.isEmpty())
            m_defaultFamily = QStringLiteral("Arial");
        // Half-points: 10.5 pt gives 21. A font without a point size (pointSizeF() <= 0) gives 20.
        m_defaultSize = def.pointSizeF() > 0 ? int(std::lround(def.pointSizeF() * 2)) : 20;
        m_body.reserve(doc->characterCount() + 1024);
    }

    QByteArray run()
    {
        // The body goes first, so the header's font and colour tables hold every entry the body
        // refers to.
        writeFrame(m_doc->rootFrame());
        closeField();
        // Keeps \deff0 pointing at a real entry, even for a document without text.
        if (m_fonts.empty())
            fontIndex(FontKey{m_defaultFamily, 0, 0, 0});
        QByteArray out;
        out.reserve(m_body.size() + 512);
        out += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (qsizetype i = 0; i < qsizetype(m_fonts.size()); ++i) {
            const FontKey &f = m_fonts[size_t(i)];
            static const char *const kinds[] = {"fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech", "fbidi"};
            // The index into kinds is the stored kind; any value outside 0..7 is written as \fnil.
            out += "{\\f" + QByteArray::number(i) + '\\' + kinds[f.kind >= 0 && f.kind < 8 ? f.kind : 0];
            if (f.pitch)
                out += "\\fprq" + QByteArray::number(f.pitch);
            out += "\\fcharset" + QByteArray::number(f.charset) + ' ';
            QString name = f.name;
            // A ';' ends a font entry, so it cannot stay inside the name.
            name.remove(u';');
            escapeText(out, name, false, cp::codePageForCharset(f.charset, 1252) == 1252);
            out += ";}";
        }
        out += "}\r\n";
        if (!m_colors.empty()) {
            // The leading ';' is the empty entry 0 (automatic colour), which is why colorIndex()
            // numbers from 1.
            out += "{\\colortbl ;";
            for (QRgb c : m_colors) {
                out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c))
                    + "\\blue" + QByteArray::number(qBlue(c)) + ';';
            }
            out += "}\r\n";
        }
        out += "\\viewkind4\\uc1";
        out += m_body;
        out += "}\r\n";
        // Runs over the whole output, header included.
        protectLineStarts(out);
        return out;
    }

private:
    // --- tables of the header ---
    int fontIndex(const FontKey &k)
    {
        // A font's index is its place in m_fonts, which is its \fN number in the table.
        const auto it = m_fontIndex.constFind(k);
        if (it != m_fontIndex.constEnd())
            return it.value();
        const int i = int(m_fonts.size());
        m_fonts.push_back(k);
        m_fontIndex.insert(k, i);
        return i;
    }
    int colorIndex(const QColor &c)
    {
        // Alpha is dropped, so colours that differ only in transparency share one entry.
        const QRgb rgb = c.rgb() & 0xFFFFFF;
        const auto it = m_colorIndex.constFind(rgb);
        if (it != m_colorIndex.constEnd())
            return it.value();
        m_colors.push_back(rgb);
        // The index is taken after push_back: the first colour is 1, matching the empty entry 0 of
        // \colortbl.
        const int i = int(m_colors.size());
        m_colorIndex.insert(rgb, i);
        return i;
    }

    const RunState &runState(const QTextCharFormat &cf, int formatIndex)
    {
        // Cached by the document's format index, so each distinct char format is converted once.
        const auto it = m_runCache.constFind(formatIndex);
        if (it != m_runCache.constEnd())
            return it.value();
        RunState r;
        FontKey fk;
        const QStringList families = cf.fontFamilies().toStringList();
        fk.name = families.isEmpty() ? m_defaultFamily : families.first();
        if (fk.name.isEmpty())
            fk.name = m_defaultFamily;
        // These properties are absent unless they were set by reading; then they read as 0.
        fk.charset = cf.intProperty(FontCharsetProperty);
        fk.pitch = cf.intProperty(FontPitchProperty);
        fk.kind = cf.intProperty(FontKindProperty);
        r.font = fontIndex(fk);
        const qreal pt = cf.fontPointSize();
        // Half-points again: 11 pt gives 22. An unset size falls back to the document default, and
        // sizes below 1 become 1.
        r.size = pt > 0 ? int(std::lround(pt * 2)) : m_defaultSize;
        if (r.size < 1)
            r.size = 1;
        r.bold = cf.fontWeight() >= QFont::DemiBold;
        r.italic = cf.fontItalic();
        r.underline = uint8_t(cf.underlineStyle());
        // Spell-check underlining is not written.
        if (r.underline == QTextCharFormat::SpellCheckUnderline)
            r.underline = 0;
        r.strike = cf.fontStrikeOut();
        // A colour entry is made only for a brush that is set and has a style; otherwise the run
        // keeps 0.
        if (cf.hasProperty(QTextFormat::ForegroundBrush) && cf.foreground().style() != Qt::NoBrush)
            r.fg = colorIndex(cf.foreground().color());
        if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() != Qt::NoBrush)
            r.bg = colorIndex(cf.background().color());
        r.protect = cf.boolProperty(ProtectedProperty);
        r.hidden = cf.boolProperty(HiddenProperty);
        if (cf.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            r.vertical = 1;
        else if (cf.verticalAlignment() == QTextCharFormat::AlignSubScript)
            r.vertical = -1;
        // Caps and small caps are taken only from an explicitly set capitalization.
        if (cf.hasProperty(QTextFormat::FontCapitalization)) {
            r.caps = cf.fontCapitalization() == QFont::AllUppercase;
            r.smallCaps = cf.fontCapitalization() == QFont::SmallCaps;
        }
        return *m_runCache.insert(formatIndex, r);
    }

    // --- output helpers ---
    void word(const char *w)
    {
        // m_delim marks that a control word was just written: the next printable character needs a
        // space first, or "\b" followed by "old" would read as "\bold".
        m_body += w;
        m_delim = true;
    }
    void word(const char *w, int n)
    {
        m_body += w;
        m_body += QByteArray::number(n);
        m_delim = true;
    }

    // Appends text as 7-bit RTF: \'hh for Windows-1252, \uN? for the rest.
    void escapeText(QByteArray &out, QStringView text, bool body, bool hex1252)
    {
        // With body false (font names, field instructions), no delimiter space is inserted before
        // printable characters.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c >= 0x20 && c < 0x7F) {
                // Only printable characters need the pending space; escapes start with a
                // backslash, so they clear m_delim without one.
                if (body && m_delim) {
                    out += ' ';
                    m_delim = false;
                }
                if (c == u'\\' || c == u'{' || c == u'}')
                    out += '\\';
                out += char(c);
                continue;
            }
            const char *special = nullptr;
            switch (c) {
            case u'\t': special = "\\tab"; break;
            case 0x2028: special = "\\line"; break;
            // A paragraph separator or line break inside a fragment is written as \line, not as a
            // paragraph end.
            case 0x2029: case u'\n': case u'\r': special = "\\line"; break;
            case 0x00A0: out += "\\~"; m_delim = false; continue;
            case 0x00AD: out += "\\-"; m_delim = false; continue;
            case 0x2011: out += "\\_"; m_delim = false; continue;
            // Dropped: objects and pictures are written from their fragments' formats, not from
            // their text.
            case QChar::ObjectReplacementCharacter: continue;
            default: break;
            }
            if (special) {
                out += special;
                m_delim = body;
                continue;
            }
            // Other control characters are dropped.
            if (c < 0x20)
                continue;
            const int b = hex1252 ? cp::encode1252(c) : -1;
            if (b >= 0x80) {
                out += "\\'";
                out += kHexDigits[b >> 4];
                out += kHexDigits[b & 15];
                m_delim = false;
            } else {
                out += "\\u";
                out += QByteArray::number(c > 32767 ? int(c) - 65536 : int(c));
                out += '?';
                m_delim = false;
            }
        }
    }

    void writeRun(const RunState &r)
    {
        // Writes only the properties that differ from m_run, so unchanged runs add nothing.
        if (r == m_run)
            return;
        if (r.font != m_run.font) {
            // r.font is an index into m_fonts, assigned by fontIndex() in runState().
            word("\\f", r.font);
            // \'hh is read in the code page of the font's character set.
            m_run1252 = cp::codePageForCharset(m_fonts[size_t(r.font)].charset, 1252) == 1252;
        }
        if (r.size != m_run.size)
            word("\\fs", r.size);
        if (r.bold != m_run.bold)
            word(r.bold ? "\\b" : "\\b0");
        if (r.italic != m_run.italic)
            word(r.italic ? "\\i" : "\\i0");
        if (r.underline != m_run.underline) {
            switch (r.underline) {
            case QTextCharFormat::NoUnderline: word("\\ulnone"); break;
            case QTextCharFormat::DotLine: word("\\uld"); break;
            case QTextCharFormat::DashUnderline: word("\\uldash"); break;
            case QTextCharFormat::DashDotLine: word("\\uldashd"); break;
            case QTextCharFormat::DashDotDotLine: word("\\uldashdd"); break;
            case QTextCharFormat::WaveUnderline: word("\\ulwave"); break;
            default: word("\\ul"); break;
            }
        }
        if (r.strike != m_run.strike)
            word(r.strike ? "\\strike" : "\\strike0");
        if (r.fg != m_run.fg)
            word("\\cf", r.fg);
        if (r.bg != m_run.bg)
            word("\\highlight", r.bg);
        if (r.protect != m_run.protect)
            word(r.protect ? "\\protect" : "\\protect0");
        if (r.hidden != m_run.hidden)
            word(r.hidden ? "\\v" : "\\v0");
        if (r.vertical != m_run.vertical)
            word(r.vertical > 0 ? "\\super" : (r.vertical < 0 ? "\\sub" : "\\nosupersub"));
        if (r.caps != m_run.caps)
            word(r.caps ? "\\caps" : "\\caps0");
        if (r.smallCaps != m_run.smallCaps)
            word(r.smallCaps ? "\\scaps" : "\\scaps0");
        m_run = r;
    }

    // These numbers match ParaKey::list and the styles table in writeParagraphStart(); every other
    // list style counts as a bullet (1).
    static int listKind(const QTextList *list)
    {
        if (!list)
            return 0;
        switch (list->format().style()) {
        case QTextListFormat::ListDecimal: return 2;
        case QTextListFormat::ListLowerAlpha: return 3;
        case QTextListFormat::ListUpperAlpha: return 4;
        case QTextListFormat::ListLowerRoman: return 5;
        case QTextListFormat::ListUpperRoman: return 6;
        default: return 1;
        }
    }

    void writeParagraphStart(const QTextBlock &block, bool intbl)
    {
        const QTextBlockFormat bf = block.blockFormat();
        const QTextList *list = block.textList();
        ParaKey k;
        // Only horizontal flags count. Centre is checked first, and left or no flag gives 0.
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            k.align = 1;
        else if (a & Qt::AlignRight)
            k.align = 2;
        else if (a & Qt::AlignJustify)
            k.align = 3;
        // Block and list indent levels are multiplied by the document's indentWidth and added to
        // the left margin.
        qreal left = bf.leftMargin() + bf.indent() * m_doc->indentWidth();
        if (list)
            left += list->format().indent() * m_doc->indentWidth();
        k.li = twips(left);
        k.ri = twips(bf.rightMargin());
        k.fi = twips(bf.textIndent());
        if (list)
            k.fi += bf.intProperty(ListHangingIndentProperty);
        k.sb = twips(bf.topMargin());
        k.sa = twips(bf.bottomMargin());
        switch (bf.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // 100% is the default and writes nothing; 150% gives \sl360 with \slmult1.
            if (std::lround(bf.lineHeight()) != 100) {
                k.sl = int(std::lround(bf.lineHeight() * 240.0 / 100.0));
                k.slmult = true;
            }
            break;
        // A negative \sl means exactly this height; a positive one means at least this height.
        case QTextBlockFormat::FixedHeight: k.sl = -twips(bf.lineHeight()); break;
        case QTextBlockFormat::MinimumHeight: k.sl = twips(bf.lineHeight()); break;
        default: break;
        }
        k.list = listKind(list);
        k.intbl = intbl;
        // \pard resets every paragraph property, so when anything changes, every non-default value
        // is written again.
        if (!m_paraValid || !(k == m_para)) {
            word("\\pard");
            if (intbl)
                word("\\intbl");
            if (k.list == 1) {
                // Bullets are glyph 0xB7 in a Symbol font with charset 2, added to the font table
                // on first use.
                const int sym = fontIndex(FontKey{QStringLiteral("Symbol"), 2, 0, 0});
                m_body += "{\\*\\pn\\pnlvlblt\\pnf" + QByteArray::number(sym) + "\\pnindent0{\\pntxtb\\'b7}}";
                m_delim = false;
            } else if (k.list > 1) {
                static const char *const styles[] = {"", "", "\\pndec", "\\pnlcltr", "\\pnucltr", "\\pnlcrm", "\\pnucrm"};
                // Numbers use font 0 and start at 1, followed by a period.
                m_body += QByteArray("{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1") + styles[k.list] + "{\\pntxta.}}";
                m_delim = false;
            }
            if (k.sb)
                word("\\sb", k.sb);
            if (k.sa)
                word("\\sa", k.sa);
            if (k.sl) {
                word("\\sl", k.sl);
                word(k.slmult ? "\\slmult1" : "\\slmult0");
            }
            if (k.fi)
                word("\\fi", k.fi);
            if (k.li)
                word("\\li", k.li);
            if (k.ri)
                word("\\ri", k.ri);
            static const char *const aligns[] = {nullptr, "\\qc", "\\qr", "\\qj"};
            if (k.align)
                word(aligns[k.align]);
            m_para = k;
            m_paraValid = true;
        }
        // Written for each list paragraph, even when no \pard was needed.
        if (k.list) {
            // The list text for readers that do not know \pn.
            m_body += "{\\pntext\\f";
            if (k.list == 1) {
                m_body += QByteArray::number(fontIndex(FontKey{QStringLiteral("Symbol"), 2, 0, 0})) + "\\'b7\\tab}";
            } else {
                // The number as Qt's list gives it for this block, such as "3.".
                m_body += "0 " + (list ? list->itemText(block).toLatin1() : QByteArray()) + "\\tab}";
            }
            m_delim = false;
        }
    }

    // Closes the fldrslt inner group, fldrslt and field (three braces). A reader drops the state
    // set inside a group when it closes, so m_run and m_run1252 go back to their values from
    // before the field.
    void closeField()
    {
        if (m_fieldOpen) {
            m_body += "}}}";
            m_fieldOpen = false;
            m_field.clear();
            m_run = m_runBeforeField;
            m_run1252 = m_run1252BeforeField;
            m_delim = false;
        }
    }

    void openField(const QString &instruction)
    {
        m_runBeforeField = m_run;
        m_run1252BeforeField = m_run1252;
        // The instruction uses body false, so no delimiter space is added inside it.
        m_body += "{\\field{\\*\\fldinst{";
        m_delim = false;
        escapeText(m_body, instruction, false, m_run1252);
        // The result group stays open; fragment text follows until closeField().
        m_body += "}}{\\fldrslt{";
        m_fieldOpen = true;
        m_field = instruction;
    }

    // Length of the note text that starts `offset` characters into the fragment at
    // `it`: the note's group is written in its place if the fragments of the same note
    // go on with the text the note was read as; 0 if the note was edited (its text is
    // then written as text).
    static qsizetype noteAt(QTextBlock::iterator it, qsizetype offset, const QByteArray &raw, const QString &shown)
    {
        if (shown.isEmpty())
            return 0;
        QString text;
        // Gathers text from consecutive fragments that carry the same raw note bytes, starting
        // `offset` characters into the first, until it is at least as long as shown.
        for (; !it.atEnd() && text.size() < shown.size(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid() || f.charFormat().property(NoteRtfProperty).toByteArray() != raw)
                break;
            text += QStringView(f.text()).sliced(offset);
            offset = 0;
        }
        // For shown "[1]" and fragments "[1" and "]ab" with the same raw bytes, the text is
        // "[1]ab", so the result is 3.
        return text.startsWith(shown) ? shown.size() : 0;
    }

    void writeBlock(const QTextBlock &block, bool intbl, const char *end)
    {
        writeParagraphStart(block, intbl);
        // An empty block writes its own char format below, so the empty paragraph keeps its font
        // and size.
        bool empty = true;
        qsizetype noteLeft = 0; // characters of a note written as its group, still to pass
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            empty = false;
            const QTextCharFormat cf = frag.charFormat();
            QString inst = cf.stringProperty(FieldInstructionProperty);
            // A link without a field instruction becomes a HYPERLINK field. Backslashes and quotes
            // are escaped: a"b gives HYPERLINK "a\"b".
            if (inst.isEmpty() && cf.isAnchor() && !cf.anchorHref().isEmpty()) {
                QString href = cf.anchorHref();
                href.replace(u'\\', QStringLiteral("\\\\"));
                href.replace(u'"', QStringLiteral("\\\""));
                inst = QStringLiteral("HYPERLINK \"%1\"").arg(href);
            }
            // Consecutive fragments with the same instruction stay in one field; a change closes
            // it and, if needed, opens the new one.
            if (inst != m_field) {
                closeField();
                if (!inst.isEmpty())
                    openField(inst);
            }
            // Each character of the fragment stands for one copy of the kept raw group.
            if (cf.objectType() == OpaqueObjectType) {
                writeRun(runState(cf, frag.charFormatIndex()));
                const QByteArray raw = cf.property(RawRtfProperty).toByteArray();
                for (int i = 0; i < frag.length(); ++i)
                    m_body += raw;
                m_delim = false;
                continue;
            }
            if (cf.isImageFormat()) {
                writeRun(runState(cf, frag.charFormatIndex()));
                for (int i = 0; i < frag.length(); ++i)
                    writePicture(cf.toImageFormat());
                continue;
            }
            writeRun(runState(cf, frag.charFormatIndex()));
            const QString text = frag.text();
            QStringView rest(text);
            // noteLeft carries a note that spans fragments into the next fragment, where those
            // characters are skipped without writing the group again.
            while (!rest.isEmpty() && (noteLeft > 0 || cf.hasProperty(NoteRtfProperty))) {
                if (noteLeft == 0) {
                    // A note starts here (or again, after the text typed behind it).
                    const QByteArray raw = cf.property(NoteRtfProperty).toByteArray();
                    // The note starts at the characters of this fragment already passed.
                    noteLeft = noteAt(it, text.size() - rest.size(), raw, cf.stringProperty(NoteTextProperty));
                    // The note was edited: the rest of the fragment is written as plain text.
                    if (noteLeft == 0)
                        break;
                    m_body += raw;
                    m_delim = false;
                }
                const qsizetype n = std::min(noteLeft, rest.size());
                rest = rest.sliced(n);
                noteLeft -= n;
            }
            escapeText(m_body, rest, true, m_run1252);
        }
        // A field never spans paragraphs; it is closed before the paragraph end.
        closeField();
        if (empty)
            writeRun(runState(block.charFormat(), block.charFormatIndex()));
        m_body += end;
        m_body += "\r\n";
        m_delim = false;
    }

    void writePicture(const QTextImageFormat &f)
    {
        // Stored picture bytes are written back as they were read. Without them, the image
        // resource is encoded as PNG.
        QByteArray bytes = f.property(PictureBytesProperty).toByteArray();
        int kind = f.intProperty(PictureKindProperty);
        int picw = f.intProperty(PictureWidthProperty);
        int pich = f.intProperty(PictureHeightProperty);
        QImage image;
        if (bytes.isEmpty() || kind == PictureNone) {
            const QVariant res = m_doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
            if (res.userType() == QMetaType::QImage)
                image = res.value<QImage>();
            else if (res.userType() == QMetaType::QPixmap)
                image = res.value<QPixmap>().toImage();
            else if (res.userType() == QMetaType::QByteArray)
                image.loadFromData(res.toByteArray());
            // Nothing is written when no image can be found for the name.
            if (image.isNull())
                return;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            image.save(&buf, "PNG");
            kind = PicturePng;
            picw = image.width();
            pich = image.height();
        }
        m_body += "{\\pict";
        switch (kind) {
        case PicturePng: m_body += "\\pngblip"; break;
        case PictureJpeg: m_body += "\\jpegblip"; break;
        case PictureDib: m_body += "\\dibitmap0"; break;
        case PictureWmf: m_body += "\\wmetafile" + QByteArray::number(f.intProperty(PictureMetaModeProperty)); break;
        case PictureEmf: m_body += "\\emfblip"; break;
        default: break;
        }
        m_body += "\\picw" + QByteArray::number(picw) + "\\pich" + QByteArray::number(pich);
        if (f.width() > 0)
            m_body += "\\picwgoal" + QByteArray::number(twips(f.width()));
        if (f.height() > 0)
            m_body += "\\pichgoal" + QByteArray::number(twips(f.height()));
        m_body += "\r\n";
        const qsizetype start = m_body.size();
        // Room for two hex digits per byte plus CRLF after every 64 bytes, with spare space. 128
        // bytes reserve 262 and use 260, and the resize below trims the rest.
        m_body.resize(start + bytes.size() * 2 + (bytes.size() / 64 + 1) * 2);
        char *o = m_body.data() + start;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar b = uchar(bytes[i]);
            *o++ = kHexDigits[b >> 4];
            *o++ = kHexDigits[b & 15];
            if ((i & 63) == 63) {
                *o++ = '\r';
                *o++ = '\n';
            }
        }
        m_body.resize(o - m_body.data());
        m_body += '}';
        m_delim = false;
    }

    void writeTable(QTextTable *table)
    {
        const QTextTableFormat tf = table->format();
        const QList<QTextLength> widths = tf.columnWidthConstraints();
        const int cols = table->columns();
        for (int r = 0; r < table->rows(); ++r) {
            // Each row restates its own row definition.
            m_body += "\\trowd\\trgaph108\\trleft0";
            int x = 0;
            for (int c = 0; c < cols; ++c) {
                // Columns without a fixed width share 9000 twips: 3 columns get 3000 each. \cellx
                // is the cumulative right edge, so 3000, 6000, 9000.
                int w = 9000 / std::max(1, cols);
                if (c < widths.size() && widths[c].type() == QTextLength::FixedLength)
                    w = std::max(1, twips(widths[c].rawValue()));
                x += w;
                m_body += "\\cellx" + QByteArray::number(x);
            }
            // The last thing written is a \cellx number, so following text needs a delimiter.
            m_delim = true;
            // Forces the first cell paragraph to write \pard\intbl.
            m_paraValid = false;
            for (int c = 0; c < cols; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // A position covered by a spanning cell gets an empty cell, so each row writes
                // cols cells.
                if (!cell.isValid() || cell.row() != r || cell.column() != c) {
                    word("\\pard");
                    word("\\intbl");
                    word("\\cell");
                    m_paraValid = false;
                    continue;
                }
                // Blocks of the cell (nested frames are written as their paragraphs).
                std::vector<QTextBlock> blocks;
                // Every block from the cell's first to last position, including blocks of frames
                // nested in it.
                for (QTextBlock b = m_doc->findBlock(cell.firstPosition());
                     b.isValid() && b.position() <= cell.lastPosition(); b = b.next())
                    blocks.push_back(b);
                if (blocks.empty()) {
                    word("\\pard");
                    word("\\intbl");
                    word("\\cell");
                    continue;
                }
                // The last block ends the cell; the others end with \par.
                for (size_t i = 0; i < blocks.size(); ++i)
                    writeBlock(blocks[i], true, i + 1 == blocks.size() ? "\\cell" : "\\par");
            }
            m_body += "\\row\r\n";
            m_delim = false;
        }
        // The paragraph after the table must restate its properties, without \intbl.
        m_paraValid = false;
    }

    void writeFrame(QTextFrame *frame)
    {
        bool atStart = true;
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                if (auto *table = qobject_cast<QTextTable *>(child))
                    writeTable(table);
                else
                    writeFrame(child);
                atStart = false;
                continue;
            }
            const QTextBlock b = it.currentBlock();
            if (!b.isValid())
                continue;
            // Qt keeps a block before every table; an empty one at the start of the
            // frame, right before its first table, is no paragraph of its own. Between
            // two tables every block is written: RTF needs a paragraph there to keep
            // the tables apart, and reads it back as this one block.
            auto next = it;
            ++next;
            // True when a frame or table comes right after this block.
            const bool beforeFrame = !next.atEnd() && next.currentFrame();
            if (!(atStart && beforeFrame && b.length() <= 1))
                writeBlock(b, false, "\\par");
            atStart = false;
        }
    }

    // No line may start with blanks followed by "<" (see RtfCodec.h). The text is copied once
    // if any does: replaced in place, every "<" would move the whole rest of the text.
    static void protectLineStarts(QByteArray &out)
    {
        QByteArray safe;
        qsizetype copied = 0; // bytes of out up to here are in safe
        qsizetype at = 0;
        for (;;) {
            // Leading spaces of each line are skipped; a '<' right after them becomes \'3c. " <x"
            // gives " \'3cx".
            qsizetype i = at;
            while (i < out.size() && out[i] == ' ')
                ++i;
            if (i < out.size() && out[i] == '<') {
                if (safe.isEmpty())
                    safe.reserve(out.size() + out.size() / 16 + 16);
                safe.append(out.constData() + copied, i - copied);
                safe.append("\\'3c");
                copied = i + 1;
            }
            // The search starts after the spaces; the next line begins after the '\n'.
            const qsizetype nl = out.indexOf('\n', i);
            if (nl < 0)
                break;
            at = nl + 1;
        }
        // copied stays 0 only when nothing was replaced, and then out is left as it is.
        if (copied == 0)
            return;
        safe.append(out.constData() + copied, out.size() - copied);
        out = std::move(safe);
    }

    const QTextDocument *m_doc;
    QByteArray m_body;
    QString m_defaultFamily;
    int m_defaultSize = 20;
    std::vector<FontKey> m_fonts;
    QHash<FontKey, int> m_fontIndex;
    std::vector<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
    QHash<int, RunState> m_runCache;
    RunState m_run;
    RunState m_runBeforeField;
    ParaKey m_para;
    bool m_paraValid = false;
    // True after a control word, when printable text needs a separating space first.
    bool m_delim = false;
    bool m_run1252 = true;
    bool m_run1252BeforeField = true;
    bool m_fieldOpen = false;
    // Instruction of the open field; empty when none is open.
    QString m_field;
};

} // namespace

QByteArray write(const QTextDocument *doc)
{
    // Without a document, an RTF text with one empty paragraph is returned.
    if (!doc)
        return QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 ;}}\r\n\\viewkind4\\uc1\\pard\\par\r\n}\r\n");
    return Writer(doc).run();
}

} // namespace rtf
