#include "editing/rtf/RtfCodec.h"
#include "editing/rtf/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringDecoder>
#include <QThread>
#include <QTimerEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace rtf {

namespace {

// Cells a document may get from tables (Qt adds table rows in time that grows with
// the table, so this also bounds the time); rows beyond it are read as plain paragraphs
// (cells separated by tabs), so that a few bytes of "\row" cannot demand unbounded memory.
constexpr qint64 MaxTableCells = 20000;

// Where the next content goes with respect to tables; shared by both sinks so that
// the plain text and the document agree.
struct TableTracker {
    bool inTable = false;
    bool rowEnded = false;
    bool moveToCell = false; // a \cell ended the previous cell
    int row = 0, col = 0, columns = 0;
    qint64 cells = 0;
    bool disabled = false;

    bool canStartTable(int cols) const { return !disabled && cells + cols <= MaxTableCells; }

    // What entering table content means for the sink; the bookkeeping is already done.
    enum class Step {
        Refused,   // no table may start (too many cells): the content is no table content
        Started,   // a new table of `columns` columns; the cursor goes to cell 0, 0
        Overflow,  // the next row would pass the cell limit: leave the table, no table content
        NewRow,    // a row was appended; the cursor goes to its first cell
        NewColumn, // a column was appended; the cursor goes to cell row, col
        NextCell,  // the cursor goes to cell row, col
        LastCell,  // no further column is possible: the content stays in the last cell
        SameCell,  // the content continues where it is
    };

    Step enter(int wanted)
    {
        if (!inTable) {
            if (!canStartTable(wanted)) {
                disabled = true;
                return Step::Refused;
            }
            inTable = true;
            row = col = 0;
            columns = wanted;
            cells += wanted;
            rowEnded = moveToCell = false;
            return Step::Started;
        }
        if (rowEnded) {
            if (cells + columns > MaxTableCells) {
                disabled = true;
                return Step::Overflow;
            }
            cells += columns;
            ++row;
            col = 0;
            rowEnded = moveToCell = false;
            return Step::NewRow;
        }
        if (moveToCell) {
            moveToCell = false;
            if (col < columns)
                return Step::NextCell;
            if (columns < Parser::MaxColumns && cells + row + 1 <= MaxTableCells) {
                cells += row + 1;
                ++columns;
                return Step::NewColumn;
            }
            col = columns - 1;
            return Step::LastCell;
        }
        return Step::SameCell;
    }
};

QString hyperlinkTarget(const QString &instruction)
{
    // HYPERLINK "url" [\l "anchor"] [other switches]
    QStringList parts;
    QString cur;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < instruction.size(); ++i) {
        const QChar c = instruction.at(i);
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < instruction.size()
                       && (instruction.at(i + 1) == u'\\' || instruction.at(i + 1) == u'"')) {
                cur += instruction.at(++i);
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c.isSpace()) {
            if (any || !cur.isEmpty())
                parts << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    if (any || !cur.isEmpty())
        parts << cur;
    if (parts.isEmpty() || parts.first().compare(u"HYPERLINK", Qt::CaseInsensitive) != 0)
        return {};
    QString url, anchor;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &p = parts.at(i);
        if (p.startsWith(u'\\')) {
            if (p.compare(u"\\l", Qt::CaseInsensitive) == 0 && i + 1 < parts.size())
                anchor = parts.at(++i);
            else if (p.size() == 2 && QStringView(u"mnot").contains(p.at(1).toLower()) && i + 1 < parts.size()
                     && p.at(1).toLower() != u'h')
                ++i; // switch with an argument
        } else if (url.isEmpty()) {
            url = p;
        }
    }
    if (!anchor.isEmpty())
        return url + u'#' + anchor;
    return url;
}

class DocumentSink final : public Sink
{
public:
    explicit DocumentSink(QTextDocument *doc) : m_doc(doc), m_cur(doc) {}
    void setParser(const Parser *p) { m_parser = p; }
    QTextCursor &cursor() { return m_cur; }

    void text(const QString &s, const CharState &c, const ParaState &p) override { insertRun(s, charFormat(c), p); }
    void note(const QByteArray &raw, const QString &shown, const CharState &c, const ParaState &p) override
    {
        QTextCharFormat f = charFormat(c);
        f.setProperty(NoteRtfProperty, raw);
        f.setProperty(NoteTextProperty, shown);
        insertRun(shown, f, p);
    }
    void paragraph(const CharState &c, const ParaState &p) override
    {
        place(p);
        applyBlock(c, p);
        m_pending = true;
        m_dirty = false;
    }
    void picture(const PictureData &pict, const QImage &image, const CharState &c, const ParaState &p) override
    {
        place(p);
        const QByteArray hash = QCryptographicHash::hash(pict.bytes, QCryptographicHash::Sha1).toHex().left(20);
        const QString name = QStringLiteral("rtfpict:%1").arg(QString::fromLatin1(hash));
        const QUrl url(name);
        if (!m_doc->resource(QTextDocument::ImageResource, url).isValid())
            m_doc->addResource(QTextDocument::ImageResource, url, image);
        QTextImageFormat f;
        f.merge(charFormat(c));
        f.setName(name);
        const QSizeF size = pictureDisplaySize(pict, image);
        f.setWidth(size.width());
        f.setHeight(size.height());
        f.setProperty(PictureBytesProperty, pict.bytes);
        f.setProperty(PictureKindProperty, pict.kind);
        f.setProperty(PictureWidthProperty, pict.picw);
        f.setProperty(PictureHeightProperty, pict.pich);
        if (pict.kind == PictureWmf)
            f.setProperty(PictureMetaModeProperty, pict.metaMode);
        m_cur.insertImage(f);
        m_dirty = true;
    }
    void object(const QByteArray &raw, const QString &label, const CharState &c, const ParaState &p) override
    {
        place(p);
        QTextCharFormat f = charFormat(c);
        f.setObjectType(OpaqueObjectType);
        f.setProperty(RawRtfProperty, raw);
        f.setProperty(ObjectLabelProperty, label);
        m_cur.insertText(QString(QChar::ObjectReplacementCharacter), f);
        m_dirty = true;
    }
    void cell(const CharState &c, const ParaState &p) override
    {
        ParaState inCell = p;
        inCell.intbl = true;
        if (!enterCell(inCell)) {
            text(QStringLiteral("\t"), c, p);
            return;
        }
        applyBlock(c, inCell);
        m_t.moveToCell = true;
        ++m_t.col;
        m_dirty = false;
    }
    void row() override
    {
        if (m_t.inTable) {
            m_t.rowEnded = true;
            m_t.moveToCell = false;
        } else if (m_t.disabled) {
            CharState c;
            ParaState p;
            paragraph(c, p);
        }
    }
    void finish(const CharState &c, const ParaState &p) override
    {
        if (m_dirty && !m_pending)
            applyBlock(c, p);
    }

private:
    // readInto() holds one edit block for the whole read: an insertion neither lays
    // out nor measures anything, and inserting each run with its own format costs less
    // than inserting a paragraph's runs together and formatting them afterwards.
    void insertRun(const QString &s, const QTextCharFormat &f, const ParaState &p)
    {
        place(p);
        m_cur.insertText(s, f);
        m_dirty = true;
    }

    void place(const ParaState &p)
    {
        if (p.intbl && enterCell(p))
            return;
        if (m_t.inTable)
            leaveTable();
        if (m_pending) {
            m_cur.insertBlock(QTextBlockFormat(), m_cur.blockCharFormat());
            m_pending = false;
        }
    }

    // Puts the cursor into the cell where table content goes; false if tables are
    // no longer possible.
    bool enterCell(const ParaState &)
    {
        using Step = TableTracker::Step;
        switch (m_t.enter(std::max(1, int(m_parser->cellBoundaries().size())))) {
        case Step::Refused:
            return false;
        case Step::Overflow:
            leaveTable();
            return false;
        case Step::Started: {
            // The table ends the paragraph in progress (Qt keeps a block before
            // every table; an empty one stands for no paragraph).
            QTextTableFormat tf;
            tf.setBorder(1);
            tf.setBorderCollapse(true);
            tf.setCellPadding(2);
            tf.setCellSpacing(0);
            QList<QTextLength> widths;
            int left = 0;
            for (int x : m_parser->cellBoundaries()) {
                widths << QTextLength(QTextLength::FixedLength, std::max(1, x - left) / 15.0);
                left = x;
            }
            if (!widths.isEmpty())
                tf.setColumnWidthConstraints(widths);
            m_table = m_cur.insertTable(1, m_t.columns, tf);
            m_cur = m_table->cellAt(0, 0).firstCursorPosition();
            m_pending = false;
            return true;
        }
        case Step::NewRow:
            m_table->appendRows(1);
            m_cur = m_table->cellAt(m_t.row, 0).firstCursorPosition();
            m_pending = false;
            return true;
        case Step::NewColumn:
            m_table->appendColumns(1);
            [[fallthrough]];
        case Step::NextCell:
            m_cur = m_table->cellAt(m_t.row, m_t.col).firstCursorPosition();
            m_pending = false;
            return true;
        case Step::LastCell:
            m_cur = m_table->cellAt(m_t.row, m_t.col).lastCursorPosition();
            m_pending = true;
            return true;
        case Step::SameCell:
            break;
        }
        if (m_pending) {
            m_cur.insertBlock(QTextBlockFormat(), m_cur.blockCharFormat());
            m_pending = false;
        }
        return true;
    }

    void leaveTable()
    {
        m_cur.setPosition(m_table->lastPosition() + 1);
        m_table = nullptr;
        m_t.inTable = false;
        m_pending = false;
        m_list = nullptr;
    }

    void applyBlock(const CharState &c, const ParaState &p)
    {
        QTextBlockFormat bf;
        switch (p.align) {
        case 1: bf.setAlignment(Qt::AlignHCenter); break;
        case 2: bf.setAlignment(Qt::AlignRight); break;
        case 3: bf.setAlignment(Qt::AlignJustify); break;
        default: bf.setAlignment(Qt::AlignLeft); break;
        }
        if (p.li)
            bf.setLeftMargin(p.li / 15.0);
        if (p.ri)
            bf.setRightMargin(p.ri / 15.0);
        // A list item's negative first-line indent is where its marker hangs: the text of
        // every line starts at the left indent. Drawn as a first-line indent, the text would
        // start in the marker's place and the marker left of the field's edge.
        const ListKind kind = m_parser->listKind(p);
        if (kind != ListNone && p.fi < 0)
            bf.setProperty(ListHangingIndentProperty, p.fi);
        else if (p.fi)
            bf.setTextIndent(p.fi / 15.0);
        if (p.sb)
            bf.setTopMargin(p.sb / 15.0);
        if (p.sa)
            bf.setBottomMargin(p.sa / 15.0);
        if (p.sl != 0) {
            if (p.slmult)
                bf.setLineHeight(std::abs(p.sl) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
            else if (p.sl > 0)
                bf.setLineHeight(p.sl / 15.0, QTextBlockFormat::MinimumHeight);
            else
                bf.setLineHeight(-p.sl / 15.0, QTextBlockFormat::FixedHeight);
        }
        m_cur.setBlockFormat(bf);
        if (m_cur.block().length() <= 1)
            m_cur.setBlockCharFormat(charFormat(c));
        if (kind == ListNone) {
            m_list = nullptr;
            return;
        }
        QTextListFormat::Style style = QTextListFormat::ListDisc;
        switch (kind) {
        case ListDecimal: style = QTextListFormat::ListDecimal; break;
        case ListLowerAlpha: style = QTextListFormat::ListLowerAlpha; break;
        case ListUpperAlpha: style = QTextListFormat::ListUpperAlpha; break;
        case ListLowerRoman: style = QTextListFormat::ListLowerRoman; break;
        case ListUpperRoman: style = QTextListFormat::ListUpperRoman; break;
        default: break;
        }
        if (m_list && m_list->format().style() == style && m_listLs == p.ls) {
            m_list->add(m_cur.block());
            return;
        }
        QTextListFormat lf;
        lf.setStyle(style);
        lf.setIndent(0);
        m_list = m_cur.createList(lf);
        m_listLs = p.ls;
    }

    // The format of a character state; formats are kept per state, since text often
    // goes back and forth between a few states (formatted groups nest and close).
    const QTextCharFormat &charFormat(const CharState &c)
    {
        if (m_tablesRevision != m_parser->tablesRevision()) {
            // A font or colour table arrived after text: formats made before are stale.
            m_tablesRevision = m_parser->tablesRevision();
            m_formats.clear();
            m_lastFormat = nullptr;
        }
        if (m_lastFormat && c == m_lastState)
            return *m_lastFormat;
        auto it = m_formats.find(c);
        if (it == m_formats.end()) {
            if (m_formats.size() >= 256)
                m_formats.clear();
            it = m_formats.emplace(c, makeCharFormat(c)).first;
        }
        m_lastState = c;
        m_lastFormat = &it->second;
        return it->second;
    }

    QTextCharFormat makeCharFormat(const CharState &c) const
    {
        QTextCharFormat f;
        if (const FontEntry *fe = m_parser->font(c.font)) {
            // The family is given as one string, which Qt reads as the list of one family it
            // is (QVariant::toStringList()): Qt hashes a format's list of families by its type
            // alone, so formats that differ only in their family would all share one hash, and
            // each new one would be compared with every other. A text in thousands of fonts
            // would take time that grows with the square of their number.
            if (const QString name = m_parser->fontName(*fe); !name.isEmpty())
                f.setProperty(QTextFormat::FontFamilies, name);
            if (fe->charset > 0)
                f.setProperty(FontCharsetProperty, fe->charset);
            if (fe->pitch)
                f.setProperty(FontPitchProperty, fe->pitch);
            if (fe->kind)
                f.setProperty(FontKindProperty, fe->kind);
        }
        f.setFontPointSize(c.size / 2.0);
        if (c.bold)
            f.setFontWeight(QFont::Bold);
        if (c.italic)
            f.setFontItalic(true);
        if (c.underline)
            f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(c.underline));
        if (c.strike)
            f.setFontStrikeOut(true);
        if (c.fg >= 0) {
            const QColor col = m_parser->color(c.fg);
            if (col.isValid())
                f.setForeground(col);
        }
        if (c.bg >= 0) {
            const QColor col = m_parser->color(c.bg);
            if (col.isValid())
                f.setBackground(col);
        }
        if (c.protect)
            f.setProperty(ProtectedProperty, true);
        if (c.hidden)
            f.setProperty(HiddenProperty, true);
        if (c.vertical > 0)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (c.vertical < 0)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (c.caps)
            f.setFontCapitalization(QFont::AllUppercase);
        else if (c.smallCaps)
            f.setFontCapitalization(QFont::SmallCaps);
        if (c.field >= 0 && c.field < int(m_parser->fields().size())) {
            const QString inst = m_parser->fields()[size_t(c.field)].instruction.trimmed();
            if (!inst.isEmpty()) {
                f.setProperty(FieldInstructionProperty, inst);
                const QString href = hyperlinkTarget(inst);
                if (!href.isEmpty()) {
                    f.setAnchor(true);
                    f.setAnchorHref(href);
                }
            }
        }
        return f;
    }

    struct CharStateHash {
        size_t operator()(const CharState &c) const noexcept
        {
            const unsigned flags = unsigned(c.bold) | unsigned(c.italic) << 1 | unsigned(c.strike) << 2
                | unsigned(c.protect) << 3 | unsigned(c.hidden) << 4 | unsigned(c.caps) << 5
                | unsigned(c.smallCaps) << 6 | unsigned(c.underline) << 7 | unsigned(uint8_t(c.vertical)) << 15;
            return qHashMulti(0, c.font, c.size, c.fg, c.bg, c.field, flags);
        }
    };

    QTextDocument *m_doc;
    QTextCursor m_cur;
    const Parser *m_parser = nullptr;
    bool m_pending = false;
    bool m_dirty = false;
    TableTracker m_t;
    QTextTable *m_table = nullptr;
    QTextList *m_list = nullptr;
    int m_listLs = 0;
    std::unordered_map<CharState, QTextCharFormat, CharStateHash> m_formats;
    CharState m_lastState;
    const QTextCharFormat *m_lastFormat = nullptr;
    int m_tablesRevision = 0;
};

// Collects the text as QTextDocument::toPlainText() would give it for the document
// DocumentSink builds.
class PlainSink final : public Sink
{
public:
    QString out;
    void setParser(const Parser *p) { m_parser = p; }

    void text(const QString &s, const CharState &, const ParaState &p) override
    {
        QString &dst = place(p);
        const qsizetype at = dst.size();
        dst += s;
        for (qsizetype i = at; i < dst.size(); ++i) {
            const char16_t c = dst.at(i).unicode();
            if (c == 0x2028 || c == 0x2029)
                dst[i] = u'\n';
            else if (c == 0x00A0)
                dst[i] = u' ';
        }
    }
    void paragraph(const CharState &, const ParaState &p) override
    {
        place(p);
        m_pending = true;
    }
    void picture(const PictureData &, const QImage &, const CharState &, const ParaState &p) override
    {
        place(p) += QChar::ObjectReplacementCharacter;
    }
    void object(const QByteArray &, const QString &, const CharState &c, const ParaState &p) override
    {
        place(p) += QChar::ObjectReplacementCharacter;
        Q_UNUSED(c);
    }
    void note(const QByteArray &, const QString &shown, const CharState &c, const ParaState &p) override
    {
        text(shown, c, p);
    }
    void cell(const CharState &c, const ParaState &p) override
    {
        if (!enterCell()) {
            text(QStringLiteral("\t"), c, p);
            return;
        }
        m_t.moveToCell = true;
        ++m_t.col;
    }
    void row() override
    {
        if (m_t.inTable) {
            m_t.rowEnded = true;
            m_t.moveToCell = false;
        } else if (m_t.disabled) {
            paragraph(CharState(), ParaState());
        }
    }
    void finish(const CharState &, const ParaState &) override
    {
        if (m_t.inTable)
            leaveTable();
    }

private:
    QString &place(const ParaState &p)
    {
        if (p.intbl && enterCell())
            return cellText();
        if (m_t.inTable)
            leaveTable();
        if (m_pending) {
            out += u'\n';
            m_pending = false;
        }
        return out;
    }

    QString &cellText() { return m_grid[size_t(m_t.row)][size_t(m_t.col)]; }

    bool enterCell()
    {
        using Step = TableTracker::Step;
        switch (m_t.enter(std::max(1, int(m_parser->cellBoundaries().size())))) {
        case Step::Refused:
            return false;
        case Step::Overflow:
            leaveTable();
            return false;
        case Step::Started:
            m_grid.assign(1, std::vector<QString>(size_t(m_t.columns)));
            m_pending = false;
            return true;
        case Step::NewRow:
            m_grid.emplace_back(size_t(m_t.columns));
            m_pending = false;
            return true;
        case Step::NewColumn:
            for (auto &r : m_grid)
                r.emplace_back();
            break;
        case Step::NextCell:
            break;
        case Step::LastCell:
            m_pending = true;
            break;
        case Step::SameCell:
            break;
        }
        if (m_pending) {
            cellText() += u'\n';
            m_pending = false;
        }
        return true;
    }

    void leaveTable()
    {
        out += u'\n'; // the beginning of the table ends the paragraph before it
        bool first = true;
        for (const auto &r : m_grid) {
            for (const QString &c : r) {
                if (!first)
                    out += u'\n';
                out += c;
                first = false;
            }
        }
        out += u'\n'; // end of the table frame
        m_grid.clear();
        m_t.inTable = false;
        m_pending = false;
    }

    const Parser *m_parser = nullptr;
    bool m_pending = false;
    TableTracker m_t;
    std::vector<std::vector<QString>> m_grid;
};

// The time the pacers below (layout and reading) take from the event loop. One pass of the
// loop may fire their timers more than once, right after each other: slices that follow each
// other without a pause count as one pass, which gets kPassNs in all. After that a pacer rests
// for kRestMs, so that input, painting and the rest of the program have their turn.
class PacingBudget
{
public:
    static constexpr int kRestMs = 1;

    // What the next slice may take, in nanoseconds; 0 if the pacer has to rest first.
    static qint64 available()
    {
        if (clock().nsecsElapsed() - s_lastEnd >= kPauseNs)
            s_inRow = 0; // something else had its turn (or the loop slept): a new pass
        return std::max<qint64>(0, kPassNs - s_inRow);
    }

    static void spent(qint64 ns)
    {
        s_inRow += ns;
        s_lastEnd = clock().nsecsElapsed();
    }

    // Keeps a pacer's timer firing as soon as possible, or after a rest when the pass is used up.
    // False if the pacer rests now.
    static bool mayRun(QBasicTimer &timer, bool &resting, QObject *pacer)
    {
        if (available() <= 0) {
            timer.start(kRestMs, pacer);
            resting = true;
            return false;
        }
        if (resting) {
            timer.start(0, pacer);
            resting = false;
        }
        return true;
    }

private:
    static constexpr qint64 kPassNs = 8'000'000;
    static constexpr qint64 kPauseNs = 1'000'000;

    static QElapsedTimer &clock()
    {
        static QElapsedTimer c = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return c;
    }
    static inline qint64 s_inRow = 0;
    static inline qint64 s_lastEnd = std::numeric_limits<qint64>::min() / 2;
};

// Lays out the text of documents that were read for an editor on screen, a slice at a time
// from the event loop. The layout itself lays out what is shown at once and the rest in steps
// that double in size, every document on its own timer: after a page of long fields those
// steps would keep the event loop, and the keys typed meanwhile, waiting for a long time. Its
// steps are held back while the document is here; every pass of the event loop lays out a
// few thousand characters of each document in turn, for a few milliseconds in all. What asks
// for more (painting, the cursor, the document's size) still gets it laid out at once.
class LayoutPacer final : public QObject
{
public:
    static void add(QTextDocument *doc)
    {
        // Only a document laid out at a width, in a program that shows text: a document
        // nobody lays out keeps without a layout (and without fonts).
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        if (!doc || !app || !(doc->pageSize().width() > 0) || doc->thread() != QThread::currentThread()
            || app->thread() != QThread::currentThread())
            return;
        QAbstractTextDocumentLayout *layout = doc->documentLayout();
        if (!layout || doc->characterCount() <= kStep)
            return;
        if (doc->characterCount() <= kAtOnce) {
            // A short text is laid out to its end now, for less than a step or two of a long
            // one: its editor shows it whole, scroll bar included (the layout reports the new
            // size as it finishes), from the first paint.
            layout->documentSize();
            return;
        }
        static QPointer<LayoutPacer> pacer;
        if (!pacer)
            pacer = new LayoutPacer(app);
        pacer->track(doc, layout);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the layout's own timers reach here: its steps and its size reports, which
        // follow once its document is laid out.
        return event->type() == QEvent::Timer && isTracked(watched);
    }

    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer.timerId())
            return QObject::timerEvent(event);
        if (!PacingBudget::mayRun(m_timer, m_resting, this))
            return;
        const qint64 budget = std::min(kBudgetNs, PacingBudget::available());
        QElapsedTimer spent;
        spent.start();
        while (!m_docs.empty() && spent.nsecsElapsed() < budget) {
            m_next %= m_docs.size();
            Entry &e = m_docs[m_next];
            if (!e.doc || !e.layout || e.doc->documentLayout() != e.layout) {
                release(m_next);
                continue;
            }
            e.position += kStep;
            if (e.position >= e.doc->characterCount() - 1) {
                e.layout->documentSize(); // lays out what is left and reports the size
                release(m_next);
                continue;
            }
            e.layout->blockBoundingRect(e.doc->findBlock(e.position));
            ++m_next;
        }
        PacingBudget::spent(spent.nsecsElapsed());
        if (m_docs.empty())
            m_timer.stop();
    }

private:
    static constexpr int kStep = 1000;               // characters of one document at a time
    static constexpr int kAtOnce = 8000;             // a document no longer is laid out at once
    static constexpr qint64 kBudgetNs = 4'000'000;   // per pass of the event loop

    struct Entry {
        QPointer<QTextDocument> doc;
        QPointer<QAbstractTextDocumentLayout> layout;
        int position = 0;
    };

    explicit LayoutPacer(QObject *parent) : QObject(parent) {}

    bool isTracked(const QObject *layout) const
    {
        for (const Entry &e : m_docs)
            if (e.layout == layout)
                return true;
        return false;
    }

    void track(QTextDocument *doc, QAbstractTextDocumentLayout *layout)
    {
        for (Entry &e : m_docs) {
            if (e.doc == doc && e.layout == layout) {
                e.position = 0; // read anew: laid out from the top again
                return;
            }
        }
        m_docs.push_back({doc, layout, 0});
        layout->installEventFilter(this);
        if (!m_timer.isActive())
            m_timer.start(0, this);
    }

    void release(size_t i)
    {
        if (m_docs[i].layout)
            m_docs[i].layout->removeEventFilter(this);
        m_docs.erase(m_docs.begin() + qsizetype(i));
    }

    std::vector<Entry> m_docs;
    size_t m_next = 0;
    QBasicTimer m_timer;
    bool m_resting = false;
};

// A read of RTF into a document that goes on from the event loop: the bytes, the parser and
// the sink that builds the document, kept together until the read is done. It is a child of
// its document, so it ends with it.
class SteppedRead final : public QObject
{
public:
    SteppedRead(QTextDocument *doc, QByteArray data)
        : QObject(doc), m_doc(doc), m_data(std::move(data)), m_sink(doc), m_parser(m_data, &m_sink)
    {
        m_sink.setParser(&m_parser);
        delete of(doc); // a read of the same document in progress is over
        registry()[doc] = this;
    }

    ~SteppedRead() override
    {
        auto it = registry().find(m_doc);
        if (it != registry().end() && it->second == this)
            registry().erase(it);
    }

    static int count() { return int(registry().size()); }

    static SteppedRead *of(const QTextDocument *doc)
    {
        auto it = registry().find(doc);
        return it == registry().end() ? nullptr : it->second;
    }

    // The beginning, as readInto() would read it: the document is cleared and gets at least
    // `chars` characters (or everything). True if that was everything.
    bool start(int chars)
    {
        const bool undo = m_doc->isUndoRedoEnabled();
        m_doc->setUndoRedoEnabled(false);
        m_sink.cursor().beginEditBlock();
        m_doc->clear();
        bool done = false;
        while (!done && m_doc->characterCount() <= chars)
            done = m_parser.run(m_parser.position() + kSliceBytes);
        m_sink.cursor().endEditBlock();
        m_doc->setUndoRedoEnabled(undo);
        m_doc->setModified(false);
        m_count = m_doc->characterCount();
        return done;
    }

    // Reads on, about `bytes` bytes of the input or all of it; true once the read is done (or
    // can no longer go on: the document changed in the meantime by other hands).
    bool step(qsizetype bytes)
    {
        if (disturbed())
            return true;
        const QSignalBlocker quiet(m_doc); // nobody is told the text changed while it arrives
        const bool undo = m_doc->isUndoRedoEnabled();
        m_doc->setUndoRedoEnabled(false);
        const bool modified = m_doc->isModified();
        m_sink.cursor().beginEditBlock();
        const qsizetype until = bytes >= m_parser.size() ? m_parser.size() + 1 : m_parser.position() + bytes;
        const bool done = m_parser.run(until);
        m_sink.cursor().endEditBlock();
        m_doc->setUndoRedoEnabled(undo);
        m_doc->setModified(modified);
        m_count = m_doc->characterCount();
        return done;
    }

    QTextDocument *document() const { return m_doc; }
    const QByteArray &data() const { return m_data; }
    qsizetype remaining() const { return m_parser.size() - m_parser.position(); }

    // True if the document's text is no longer what this read wrote: what is left of the read
    // is then dropped rather than added to a text it no longer belongs to.
    bool disturbed() const
    {
        if (m_doc->characterCount() == m_count)
            return false;
        qWarning("rtf: a document changed while its text was still being read; the rest of the read is dropped");
        return true;
    }

private:
    static constexpr qsizetype kSliceBytes = 512; // input read between looks at the length

    static std::unordered_map<const QTextDocument *, SteppedRead *> &registry()
    {
        static std::unordered_map<const QTextDocument *, SteppedRead *> reads;
        return reads;
    }

    QTextDocument *m_doc;
    const QByteArray m_data;
    DocumentSink m_sink;
    Parser m_parser;
    int m_count = 0; // the document's length after the last step
};

// Reads on in the documents that are still reading, from the event loop: every pass reads a
// piece of each in turn, for a few milliseconds in all, so that keys typed meanwhile wait no
// longer than that.
class ReadPacer final : public QObject
{
public:
    static void add(SteppedRead *read)
    {
        static QPointer<ReadPacer> pacer;
        if (!pacer)
            pacer = new ReadPacer(QCoreApplication::instance());
        pacer->m_reads.emplace_back(read);
        if (!pacer->m_timer.isActive())
            pacer->m_timer.start(0, pacer);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer.timerId())
            return QObject::timerEvent(event);
        if (!PacingBudget::mayRun(m_timer, m_resting, this))
            return;
        const qint64 budget = std::min(kBudgetNs, PacingBudget::available());
        QElapsedTimer spent;
        spent.start();
        while (!m_reads.empty() && spent.nsecsElapsed() < budget) {
            m_next %= m_reads.size();
            SteppedRead *read = m_reads[m_next];
            if (!read) {
                m_reads.erase(m_reads.begin() + qsizetype(m_next));
                continue;
            }
            if (readOn(read->document(), kStepBytes)) {
                m_reads.erase(m_reads.begin() + qsizetype(m_next));
                continue;
            }
            ++m_next;
        }
        PacingBudget::spent(spent.nsecsElapsed());
        if (m_reads.empty())
            m_timer.stop();
    }

private:
    static constexpr qsizetype kStepBytes = 2048;  // input of one document at a time
    static constexpr qint64 kBudgetNs = 5'000'000; // per pass of the event loop

    explicit ReadPacer(QObject *parent) : QObject(parent) {}

    std::vector<QPointer<SteppedRead>> m_reads;
    size_t m_next = 0;
    QBasicTimer m_timer;
    bool m_resting = false;
};

// Plain text input: UTF-8 if valid, otherwise Windows-1252.
QString decodePlain(QByteArrayView data)
{
    QString text;
    bool utf8 = false;
    if (data.startsWith(QByteArrayView("\xEF\xBB\xBF"))) {
        data = data.sliced(3);
        utf8 = true;
    }
    if (!utf8) {
        bool ascii = true;
        for (char c : data) {
            if (uchar(c) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (!ascii) {
            QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            text = dec.decode(data);
            utf8 = !dec.hasError();
        }
    }
    if (utf8) {
        if (text.isEmpty())
            text = QString::fromUtf8(data);
    } else {
        text.clear();
        cp::Decoders d;
        d.append(1252, data, text);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // Control characters other than tab and line end are not text.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\n' && c != u'\t'; });
    return text;
}

} // namespace

bool isRtf(QByteArrayView data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.sliced(i).startsWith(QByteArrayView("{\\rtf"));
}

void readInto(QByteArrayView data, QTextDocument *doc, bool *skippedGroups)
{
    if (skippedGroups)
        *skippedGroups = false;
    if (!doc)
        return;
    stopReading(doc);
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    // One edit block for the clearing and the whole read: cursors then skip layout queries
    // after every insertion, and the layout sees the document as new at the end. It then
    // lays out the beginning at once and the rest in small steps from the event loop,
    // instead of the whole text before the field can be painted.
    // The edit block is held through the cursor that writes: every further cursor on the
    // document is one more to move along with each insertion.
    if (isRtf(data)) {
        DocumentSink sink(doc);
        sink.cursor().beginEditBlock();
        doc->clear();
        Parser parser(data, &sink);
        sink.setParser(&parser);
        parser.run();
        if (skippedGroups)
            *skippedGroups = parser.skippedDeepGroups();
        sink.cursor().endEditBlock();
    } else {
        QTextCursor cur(doc);
        cur.beginEditBlock();
        doc->clear();
        const QString text = decodePlain(data);
        if (!text.isEmpty())
            cur.insertText(text);
        cur.endEditBlock();
    }
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
    LayoutPacer::add(doc);
}

void readIntoInSteps(const QByteArray &data, QTextDocument *doc, int firstChars)
{
    if (!doc)
        return;
    // Only in a program that shows text, for a document of its thread, and for RTF that is
    // longer than the beginning: everything else is read at once.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || doc->thread() != QThread::currentThread() || app->thread() != QThread::currentThread()
        || !isRtf(data) || data.size() <= firstChars) {
        readInto(data, doc);
        return;
    }
    auto *read = new SteppedRead(doc, data);
    if (read->start(std::max(0, firstChars))) {
        delete read;
    } else {
        ReadPacer::add(read);
    }
    LayoutPacer::add(doc);
}

bool isReading(const QTextDocument *doc)
{
    return doc && SteppedRead::of(doc);
}

bool readOn(QTextDocument *doc, qsizetype bytes)
{
    SteppedRead *read = SteppedRead::of(doc);
    if (!read)
        return true;
    if (!read->step(bytes))
        return false;
    delete read;
    LayoutPacer::add(doc); // what the steps left of the layout follows in steps
    return true;
}

int readsInProgress()
{
    return SteppedRead::count();
}

void finishReading(QTextDocument *doc)
{
    SteppedRead *read = SteppedRead::of(doc);
    if (!read)
        return;
    if (!read->disturbed() && read->remaining() * 10 > read->data().size() * 3) {
        // Most of the text is still to come. Added to what is there, all of it would be laid
        // out at once (the layout lays out each addition to a text it has laid out); read anew
        // as a whole, the text is laid out from the top in steps, as after readInto(), for
        // less than the layout of the rest would take.
        const QByteArray data = read->data();
        delete read;
        const QSignalBlocker quiet(doc);
        const bool modified = doc->isModified();
        readInto(data, doc);
        doc->setModified(modified);
        return;
    }
    read->step(std::numeric_limits<qsizetype>::max());
    delete read;
    LayoutPacer::add(doc);
}

void stopReading(QTextDocument *doc)
{
    delete SteppedRead::of(doc);
}

QString plainText(QByteArrayView data, bool *skippedGroups)
{
    if (skippedGroups)
        *skippedGroups = false;
    if (!isRtf(data)) {
        // As QTextDocument::toPlainText() gives it back.
        QString text = decodePlain(data);
        for (QChar &c : text) {
            if (c.unicode() == 0x2028 || c.unicode() == 0x2029)
                c = u'\n';
            else if (c.unicode() == 0x00A0)
                c = u' ';
        }
        return text;
    }
    PlainSink sink;
    Parser parser(data, &sink);
    sink.setParser(&parser);
    parser.run();
    if (skippedGroups)
        *skippedGroups = parser.skippedDeepGroups();
    return std::move(sink.out);
}

bool nestsTooDeep(QByteArrayView data)
{
    if (!isRtf(data))
        return false;
    // Too few braces for it: most data are answered without a look at a single token.
    const qsizetype opens = std::count(data.begin(), data.end(), '{');
    if (opens <= MaxGroupDepth)
        return false;
    // The depth as the reader counts it: from the document's group, which the reader leaves
    // at its end, braces written as \{ or \} and those inside \bin data not counted.
    Tokenizer tok(data);
    int depth = 0;
    for (Token t = tok.next(); t.type != TokenType::End; t = tok.next()) {
        if (t.type == TokenType::Open) {
            if (depth >= MaxGroupDepth)
                return true;
            ++depth;
        } else if (t.type == TokenType::Close && depth > 0) {
            if (--depth == 0)
                return false;
        }
    }
    return false;
}

int countEmbeddedObjects(const QTextDocument *doc)
{
    if (!doc)
        return 0;
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            const QTextCharFormat cf = f.charFormat();
            if (cf.isImageFormat() || cf.objectType() == OpaqueObjectType)
                n += int(f.length());
        }
    }
    return n;
}

} // namespace rtf
