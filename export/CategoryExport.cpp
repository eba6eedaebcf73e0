/*
 * Converts a category, made of pages of fields whose content is RTF, into HTML, Markdown or plain
 * text, returned as UTF-8 bytes. exportCategory writes the headings for the category name, each
 * page, visible page titles and field descriptions. It then reads each non-empty field into a
 * fresh QTextDocument with rtf::readInto and hands it to documentToHtml, documentToMarkdown or
 * documentToText. All three converters use walkFrame to visit blocks and tables in document order,
 * piecesOf to split each block into text runs, pictures, objects and breaks, and a per-format
 * inline writer. List state lives in each converter's closures between consecutive blocks, so
 * blocks must arrive in document order.
 */
#include "export/CategoryExport.h"

#include "editing/rtf/RtfCodec.h"
#include "export/LinkTargets.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <functional>

namespace exporter {

namespace {

// ------------------------------------------------------------------ shared helpers

QString pageHeading(const storage::CategoryPage &page, int number)
{
    // Callers pass a 1-based page number. An empty caption or a lone "-" falls back to a numbered
    // heading, so page 3 captioned "-" becomes "Page 3".
    const QString caption = page.caption.trimmed();
    if (caption.isEmpty() || caption == QLatin1String("-"))
        return QStringLiteral("Page %1").arg(number);
    return caption;
}

bool isBlank(const QString &s)
{
    return s.trimmed().isEmpty();
}

bool hasForeground(const QTextCharFormat &f)
{
    // Only a foreground brush set explicitly on the format counts. A black brush or NoBrush is
    // treated as plain text, so default text gets no colour style.
    if (!f.hasProperty(QTextFormat::ForegroundBrush))
        return false;
    const QBrush b = f.foreground();
    return b.style() != Qt::NoBrush && b.color() != QColor(Qt::black);
}

bool hasBackground(const QTextCharFormat &f)
{
    // A background that is unset, NoBrush, fully transparent (alpha 0) or white counts as no
    // background.
    if (!f.hasProperty(QTextFormat::BackgroundBrush))
        return false;
    const QBrush b = f.background();
    return b.style() != Qt::NoBrush && b.color().alpha() != 0 && b.color() != QColor(Qt::white);
}

bool isColoured(storage::TColorValue v, storage::TColorValue plain)
{
    // Any value with a bit set in its top byte is never treated as coloured, whatever plain is.
    return v != plain && (v >> 24) == 0; // system colours have no fixed value
}

QString pictureDataUri(const QTextDocument &doc, const QTextImageFormat &f)
{
    // Original PNG or JPEG bytes kept on the format by the RTF codec are embedded unchanged.
    // Otherwise the image resource named by the format is fetched from the document and re-encoded
    // as PNG.
    const int kind = f.intProperty(rtf::PictureKindProperty);
    const QByteArray bytes = f.property(rtf::PictureBytesProperty).toByteArray();
    if (kind == rtf::PicturePng && !bytes.isEmpty())
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
    if (kind == rtf::PictureJpeg && !bytes.isEmpty())
        return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
    const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
    // An empty result means no picture could be produced, and callers then write a placeholder
    // instead.
    if (image.isNull())
        return {};
    QByteArray png;
    // The buffer writes straight into png, so the saved bytes end up there.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString objectLabel(const QTextCharFormat &f)
{
    const QString label = f.stringProperty(rtf::ObjectLabelProperty).trimmed();
    // A label of "  Chart " gives "[Chart]", and a blank label gives "[embedded object]".
    return label.isEmpty() ? QStringLiteral("[embedded object]") : u'[' + label + u']';
}

bool isOrdered(const QTextList *list)
{
    // Decimal, alphabetic and roman styles count as ordered; any other style is unordered. The
    // list must not be null.
    switch (list->format().style()) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        return true;
    default:
        return false;
    }
}

// The target of a link that the document may carry as a live link (see liveLinkTarget); the
// text of any other link is written without it.
std::optional<QString> liveLink(const QTextCharFormat &f)
{
    // Non-anchors and anchors with an empty href give nothing. Otherwise liveLinkTarget decides.
    if (!f.isAnchor() || f.anchorHref().isEmpty())
        return std::nullopt;
    return liveLinkTarget(f.anchorHref());
}

// A piece of a block: text of one format, or one picture or object.
struct Piece {
    // Break and Picture pieces carry no text. format is the character format of the fragment the
    // piece came from, and pictures read their image properties from it.
    enum Kind { Text, Picture, Object, Break } kind = Text;
    QString text;
    QTextCharFormat format;
};

// The pieces of a block in order; line separators become Break pieces.
QList<Piece> piecesOf(const QTextBlock &block)
{
    QList<Piece> pieces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const QTextCharFormat f = frag.charFormat();
        const QString text = frag.text();
        // run gathers consecutive ordinary characters of one fragment, and flush turns them into a
        // Text piece with that fragment's format.
        QString run;
        auto flush = [&] {
            if (!run.isEmpty())
                pieces.append({Piece::Text, run, f});
            run.clear();
        };
        for (QChar c : text) {
            if (c == QChar::ObjectReplacementCharacter) {
                // Flushing first keeps the text before the object ahead of it. An object character
                // whose format is neither an image nor an opaque object is dropped.
                flush();
                if (f.isImageFormat())
                    pieces.append({Piece::Picture, {}, f});
                else if (f.objectType() == rtf::OpaqueObjectType)
                    pieces.append({Piece::Object, {}, f});
            } else if (c == QChar::LineSeparator || c == u'\n' || c == QChar(0x000B)) {
                // For example, a fragment "ab", line separator, "c" yields Text "ab", Break, Text
                // "c".
                flush();
                pieces.append({Piece::Break, {}, f});
            } else {
                run += c;
            }
        }
        // Pieces never span fragments, so two adjacent fragments with equal formats still give two
        // Text pieces.
        flush();
    }
    return pieces;
}

// Walks the top-level blocks and tables of a document.
void walkFrame(QTextFrame *frame, const std::function<void(const QTextBlock &)> &onBlock,
               const std::function<void(QTextTable *)> &onTable)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        // A table is reported whole through onTable and is not descended into. Any other child
        // frame is recursed into, so its blocks come out in order.
        if (QTextFrame *child = it.currentFrame()) {
            if (auto *table = qobject_cast<QTextTable *>(child))
                onTable(table);
            else
                walkFrame(child, onBlock, onTable);
        } else if (it.currentBlock().isValid()) {
            onBlock(it.currentBlock());
        }
    }
}

// The blocks of a table cell (tables inside it contribute their blocks too).
QList<QTextBlock> cellBlocks(const QTextTableCell &cell)
{
    QList<QTextBlock> blocks;
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            // For a nested frame, the blocks from its first cursor position up to its last
            // position are appended flat, so a nested table loses its rows and columns.
            for (QTextBlock b = child->firstCursorPosition().block();
                 b.isValid() && b.position() < child->lastPosition(); b = b.next())
                blocks.append(b);
        } else if (it.currentBlock().isValid()) {
            blocks.append(it.currentBlock());
        }
    }
    return blocks;
}

// ------------------------------------------------------------------ HTML

QString htmlStyleOf(const QTextCharFormat &f)
{
    // Returns an empty string when neither colour applies, or for example
    // "color:#ff0000;background-color:#ffff00".
    QStringList style;
    if (hasForeground(f))
        style << QStringLiteral("color:") + f.foreground().color().name();
    if (hasBackground(f))
        style << QStringLiteral("background-color:") + f.background().color().name();
    return style.join(u';');
}

QString htmlInline(const QTextDocument &doc, const QList<Piece> &pieces)
{
    QString out;
    for (const Piece &p : pieces) {
        switch (p.kind) {
        case Piece::Break:
            out += QStringLiteral("<br>");
            break;
        case Piece::Picture: {
            const QTextImageFormat img = p.format.toImageFormat();
            const QString uri = pictureDataUri(doc, img);
            if (uri.isEmpty()) {
                out += QStringLiteral("<em>[picture]</em>");
            } else {
                out += QStringLiteral("<img src=\"%1\" alt=\"\"").arg(uri);
                // Size attributes are written only when both width and height are positive,
                // rounded to whole pixels.
                if (img.width() > 0 && img.height() > 0)
                    out += QStringLiteral(" width=\"%1\" height=\"%2\"").arg(qRound(img.width())).arg(qRound(img.height()));
                out += u'>';
            }
            break;
        }
        case Piece::Object:
            out += QStringLiteral("<em>") + objectLabel(p.format).toHtmlEscaped() + QStringLiteral("</em>");
            break;
        case Piece::Text: {
            const QTextCharFormat &f = p.format;
            QString open, close;
            // Each call appends an opening tag and prepends the closing one, so the tags nest
            // properly. The link is outermost, then span, b, i, u, s and sup or sub; bold italic
            // text gives "<b><i>x</i></b>".
            auto wrap = [&](const QString &tag, const QString &attributes = {}) {
                open += u'<' + tag + attributes + u'>';
                close.prepend(QStringLiteral("</") + tag + u'>');
            };
            if (const auto target = liveLink(f))
                wrap(QStringLiteral("a"), QStringLiteral(" href=\"") + target->toHtmlEscaped() + u'"');
            const QString style = htmlStyleOf(f);
            if (!style.isEmpty())
                wrap(QStringLiteral("span"), QStringLiteral(" style=\"") + style + u'"');
            // Any weight from DemiBold upward counts as bold.
            if (f.fontWeight() >= QFont::DemiBold)
                wrap(QStringLiteral("b"));
            if (f.fontItalic())
                wrap(QStringLiteral("i"));
            if (f.fontUnderline())
                wrap(QStringLiteral("u"));
            if (f.fontStrikeOut())
                wrap(QStringLiteral("s"));
            if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                wrap(QStringLiteral("sup"));
            else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
                wrap(QStringLiteral("sub"));
            // Only the text is escaped. The tags built above are written as they are.
            out += open + p.text.toHtmlEscaped() + close;
            break;
        }
        }
    }
    return out;
}

QString htmlAlignment(const QTextBlock &block)
{
    const Qt::Alignment a = block.blockFormat().alignment();
    // Centre is tested first, then right, then justify. Left or default alignment adds no
    // attribute.
    if (a & Qt::AlignHCenter)
        return QStringLiteral(" style=\"text-align:center\"");
    if (a & Qt::AlignRight)
        return QStringLiteral(" style=\"text-align:right\"");
    if (a & Qt::AlignJustify)
        return QStringLiteral(" style=\"text-align:justify\"");
    return {};
}

// ------------------------------------------------------------------ Markdown

bool isMarkdownNeighbour(QChar c)
{
    // Characters beside which "**" and "*" still open and close emphasis.
    return c.isNull() || c.isSpace() || (c.isPunct() && c != u'*' && c != u'_' && c != u'\\');
}

// A link target between "<" and ">". CommonMark reads entities and backslash escapes there:
// ampersands and backslashes are written so that they stand for themselves.
QString markdownLinkTarget(const QString &href)
{
    // QUrl percent-encodes what it can. If encoding yields nothing, the raw href is used.
    QString target = QString::fromUtf8(QUrl(href).toEncoded());
    if (target.isEmpty())
        target = href;
    // A raw "<", ">" or space would end or break a destination written between angle brackets.
    target.replace(u'<', QLatin1String("%3C")).replace(u'>', QLatin1String("%3E")).replace(u' ', QLatin1String("%20"));
    // Line breaks are removed because a destination between angle brackets must stay on one line.
    target.replace(u'\n', QString()).replace(u'\r', QString());
    target.replace(u'\\', QLatin1String("\\\\")).replace(u'&', QLatin1String("&amp;"));
    return u'<' + target + u'>';
}

// Inline Markdown of a block's pieces. lineBreak is written for a line break inside the block
// (it carries the indentation of list items).
QString markdownInline(const QTextDocument &doc, const QList<Piece> &pieces, const QString &lineBreak,
                       bool inTable)
{
    // The plain text around each piece decides whether emphasis can use "*" delimiters.
    QString plain;
    // plain is the block's text with each non-text piece counted as one space, and starts[i] is
    // where piece i begins in it. This lets emphasis look at the characters on either side across
    // piece boundaries. For example, pieces "foo " and bold "bar" have starts 0 and 4, so "bar"
    // sees a space before it.
    QList<int> starts;
    for (const Piece &p : pieces) {
        starts << int(plain.size());
        plain += p.kind == Piece::Text ? p.text : QStringLiteral(" ");
    }
    QString out;
    // lineStart is true at the block start and after each break. It decides line-start escaping
    // and whether leading blanks must be encoded.
    bool lineStart = true;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece &p = pieces[i];
        switch (p.kind) {
        case Piece::Break:
            // Inside a table a row must stay on one line, so breaks become <br> there.
            out += inTable ? QStringLiteral("<br>") : lineBreak;
            lineStart = true;
            continue;
        case Piece::Picture: {
            const QString uri = pictureDataUri(doc, p.format.toImageFormat());
            // When no picture data is available, an escaped "[picture]" is written so the brackets
            // are not read as a link.
            out += uri.isEmpty() ? QStringLiteral("\\[picture\\]") : QStringLiteral("![](") + uri + u')';
            lineStart = false;
            continue;
        }
        case Piece::Object:
            out += escapeMarkdown(objectLabel(p.format), lineStart);
            lineStart = false;
            continue;
        case Piece::Text:
            break;
        }
        const QTextCharFormat &f = p.format;
        // Blanks at the ends stay outside the formatting.
        const QString &t = p.text;
        // a and b trim blanks from both ends: " hi " gives lead " ", core "hi", trail " ".
        qsizetype a = 0, b = t.size();
        while (a < b && t[a].isSpace())
            ++a;
        while (b > a && t[b - 1].isSpace())
            --b;
        const QString lead = t.left(a), core = t.mid(a, b - a), trail = t.mid(b);
        auto blanks = [&](const QString &s) {
            if (s.isEmpty())
                return QString();
            if (lineStart) // leading blanks would start a code block or vanish
                return QString(s).replace(u' ', QLatin1String("&#32;")).replace(u'\t', QLatin1String("&#9;"));
            return s;
        };
        out += blanks(lead);
        if (core.isEmpty()) {
            // A blank-only piece keeps lineStart only if it wrote nothing.
            lineStart = lineStart && lead.isEmpty();
            continue;
        }
        // Line-start escaping applies only when no leading blanks were written before the core.
        QString body = escapeMarkdown(core, lineStart && lead.isEmpty());
        const bool bold = f.fontWeight() >= QFont::DemiBold;
        const bool italic = f.fontItalic();
        const qsizetype begin = starts[i] + a, end = starts[i] + b;
        const QChar before = begin > 0 ? plain[begin - 1] : QChar();
        const QChar after = end < plain.size() ? plain[end] : QChar();
        // "*" delimiters are used only when the core begins and ends with a letter or digit and
        // has a blank, punctuation or block edge on each side. Otherwise HTML tags are used, so
        // bold "ab" inside "xaby" gets <strong>.
        const bool delimiters = core.front().isLetterOrNumber() && core.back().isLetterOrNumber()
            && isMarkdownNeighbour(before) && isMarkdownNeighbour(after);
        // The wrappers nest with the link innermost, then del, u, span, em, and strong outermost.
        if (const auto target = liveLink(f))
            body = u'[' + body + QStringLiteral("](") + markdownLinkTarget(*target) + u')';
        if (f.fontStrikeOut())
            body = QStringLiteral("<del>") + body + QStringLiteral("</del>");
        // Underline is not written on anchor text, whether or not the link is live.
        if (f.fontUnderline() && !f.isAnchor())
            body = QStringLiteral("<u>") + body + QStringLiteral("</u>");
        const QString style = htmlStyleOf(f);
        if (!style.isEmpty())
            body = QStringLiteral("<span style=\"") + style + QStringLiteral("\">") + body + QStringLiteral("</span>");
        if (italic)
            body = delimiters ? QString(u'*' + body + u'*') : QString(QStringLiteral("<em>") + body + QStringLiteral("</em>"));
        if (bold)
            body = delimiters ? QString(QStringLiteral("**") + body + QStringLiteral("**"))
                              : QString(QStringLiteral("<strong>") + body + QStringLiteral("</strong>"));
        out += body;
        // The trailing blanks are written unencoded, because lineStart is already false once the
        // core has been written.
        out += trail;
        lineStart = false;
    }
    return out;
}

QString markdownHeadingText(const QString &text)
{
    // simplified collapses all whitespace, including newlines, so the heading stays on one line.
    // "#" is escaped everywhere because escapeMarkdown without line-start handling leaves it
    // alone, and a trailing "#" could close the heading.
    QString s = escapeMarkdown(text.simplified(), false);
    s.replace(u'#', QLatin1String("\\#"));
    return s;
}

QString markdownTable(const QTextDocument &doc, QTextTable *table)
{
    QString out;
    // The first row becomes the header row, and the separator row follows it.
    for (int r = 0; r < table->rows(); ++r) {
        out += u'|';
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            QStringList parts;
            // A cell covered by a merged cell is written empty, so every row has table->columns()
            // cells.
            if (cell.row() == r && cell.column() == c) {
                for (const QTextBlock &b : cellBlocks(cell))
                    parts << markdownInline(doc, piecesOf(b), {}, true);
            }
            QString text = parts.join(QStringLiteral("<br>"));
            // An empty cell still gets a space, so it shows as "|   |".
            out += u' ' + (text.isEmpty() ? QStringLiteral(" ") : text) + QStringLiteral(" |");
        }
        out += u'\n';
        if (r == 0) {
            out += u'|';
            for (int c = 0; c < table->columns(); ++c)
                out += QStringLiteral(" --- |");
            out += u'\n';
        }
    }
    return out;
}

// ------------------------------------------------------------------ plain text

QString textInline(const QList<Piece> &pieces, const QString &lineBreak)
{
    // Pictures become "[picture]" and objects their bracketed label. Text is written unescaped.
    QString out;
    for (const Piece &p : pieces) {
        switch (p.kind) {
        case Piece::Text:
            out += p.text;
            break;
        case Piece::Break:
            out += lineBreak;
            break;
        case Piece::Picture:
            out += QStringLiteral("[picture]");
            break;
        case Piece::Object:
            out += objectLabel(p.format);
            break;
        }
    }
    return out;
}

QString listMarker(const QTextBlock &block, bool markdown)
{
    const QTextList *list = block.textList();
    if (!isOrdered(list))
        return markdown ? QStringLiteral("- ") : QStringLiteral("\u2022 ");
    // itemNumber is zero-based, so the third item gets "3. ".
    return QString::number(list->itemNumber(block) + 1) + QStringLiteral(". ");
}

int listLevel(const QTextBlock &block)
{
    // The block must be in a list. Indent 0 or 1 gives level 0, and indent 3 gives level 2.
    return qMax(0, block.textList()->format().indent() - 1);
}

} // namespace

// ------------------------------------------------------------------ public

std::optional<Format> formatFromName(QStringView name)
{
    // Matching ignores case, so "MD" gives Markdown. Unknown names give nullopt.
    const QString n = name.toString().toLower();
    if (n == QLatin1String("html") || n == QLatin1String("htm"))
        return Format::Html;
    if (n == QLatin1String("markdown") || n == QLatin1String("md"))
        return Format::Markdown;
    if (n == QLatin1String("text") || n == QLatin1String("txt"))
        return Format::Text;
    return std::nullopt;
}

QString fileExtension(Format format)
{
    switch (format) {
    case Format::Html:
        return QStringLiteral("html");
    case Format::Markdown:
        return QStringLiteral("md");
    case Format::Text:
        break;
    }
    // Text falls through to here, as does any value not listed in the switch.
    return QStringLiteral("txt");
}

QString escapeMarkdown(const QString &text, bool atLineStart)
{
    // These characters are escaped wherever they appear.
    static const QString always = QStringLiteral("\\`*_[]<>|~");
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (always.contains(c)
            || (c == u'&' && i + 1 < text.size() && (text[i + 1].isLetter() || text[i + 1] == u'#'))) {
            out += u'\\';
        } else if (atLineStart) {
            // What opens a heading, a list item, a block quote or a thematic break.
            if (i == 0 && (c == u'#' || c == u'+' || c == u'-' || c == u'=')) {
                // Only the first character can open a heading, list item, block quote or thematic
                // break.
                out += u'\\';
            } else if ((c == u'.' || c == u')') && i > 0 && i <= 9
                       && (i + 1 == text.size() || text[i + 1] == u' ' || text[i + 1] == u'\t')) {
                // This handles an ordered-list marker: one to nine ASCII digits followed by "." or
                // ")" and then a blank or the end of the text. For example, "12. x" becomes "12\.
                // x", while "a. x" is left unchanged.
                bool digits = true;
                for (qsizetype k = 0; k < i && digits; ++k)
                    digits = text[k].isDigit() && text[k].unicode() < 128;
                if (digits)
                    out += u'\\';
            }
        }
        out += c;
    }
    return out;
}

QString documentToHtml(const QTextDocument &doc)
{
    QString out;
    // openList and openLevel describe the list element currently open in out, if any.
    const QTextList *openList = nullptr;
    int openLevel = 0;
    auto closeList = [&] {
        if (openList)
            out += isOrdered(openList) ? QStringLiteral("</ol>\n") : QStringLiteral("</ul>\n");
        openList = nullptr;
    };
    auto onBlock = [&](const QTextBlock &block) {
        const QTextList *list = block.textList();
        const QString content = htmlInline(doc, piecesOf(block));
        if (list) {
            const int level = listLevel(block);
            // A new element is opened whenever the list object or level changes. Nested levels are
            // written as sibling lists indented by 2em per level, so level 2 gets margin-left:4em.
            if (list != openList || level != openLevel) {
                closeList();
                const QString margin = level > 0 ? QStringLiteral(" style=\"margin-left:%1em\"").arg(2 * level) : QString();
                if (isOrdered(list))
                    out += QStringLiteral("<ol start=\"%1\"%2>\n").arg(list->itemNumber(block) + 1).arg(margin);
                else
                    out += QStringLiteral("<ul%1>\n").arg(margin);
                openList = list;
                openLevel = level;
            }
            out += QStringLiteral("<li>") + content + QStringLiteral("</li>\n");
            return;
        }
        // Any block outside a list closes the open list.
        closeList();
        // An empty paragraph is written as <p><br></p> so it keeps its height.
        out += QStringLiteral("<p") + htmlAlignment(block) + u'>' + (content.isEmpty() ? QStringLiteral("<br>") : content)
            + QStringLiteral("</p>\n");
    };
    auto onTable = [&](QTextTable *table) {
        closeList();
        out += QStringLiteral("<table>\n");
        for (int r = 0; r < table->rows(); ++r) {
            out += QStringLiteral("<tr>");
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // Cells covered by a merged cell are skipped. The rowspan and colspan of the
                // covering cell account for them.
                if (cell.row() != r || cell.column() != c)
                    continue; // covered by a merged cell
                out += QStringLiteral("<td");
                if (cell.rowSpan() > 1)
                    out += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
                if (cell.columnSpan() > 1)
                    out += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
                out += u'>';
                QStringList parts;
                for (const QTextBlock &b : cellBlocks(cell))
                    parts << htmlInline(doc, piecesOf(b));
                // The blocks of a cell are joined with <br> inside one td.
                out += parts.join(QStringLiteral("<br>")) + QStringLiteral("</td>");
            }
            out += QStringLiteral("</tr>\n");
        }
        out += QStringLiteral("</table>\n");
    };
    walkFrame(doc.rootFrame(), onBlock, onTable);
    closeList();
    // A field ends with an empty paragraph more often than not.
    while (out.endsWith(QLatin1String("<p><br></p>\n")))
        out.chop(12);
    return out;
}

QString documentToMarkdown(const QTextDocument &doc)
{
    QStringList blocks; // separated by blank lines
    QString listText;   // the list being written (its items are one block)
    int lastLevel = -1;
    auto closeList = [&] {
        if (!listText.isEmpty())
            blocks << listText;
        listText.clear();
        lastLevel = -1;
    };
    auto onBlock = [&](const QTextBlock &block) {
        const QList<Piece> pieces = piecesOf(block);
        if (block.textList()) {
            int level = listLevel(block);
            // For example, a level 2 item right after a level 0 item becomes level 1, and a list
            // that starts at level 1 is written at level 0.
            level = qMin(level, lastLevel + 1); // an item never hangs deeper than its parent allows
            lastLevel = level;
            // Each level indents by four spaces.
            const QString indent(level * 4, u' ');
            const QString marker = listMarker(block, true);
            // A line break inside an item becomes a backslash hard break followed by the item's
            // indent plus the marker's width in spaces. At level 1 with "- ", that is backslash,
            // newline and six spaces, which keeps the continuation inside the item.
            const QString inner = markdownInline(doc, pieces, QStringLiteral("\\\n") + indent + QString(marker.size(), u' '), false);
            if (!listText.isEmpty())
                listText += u'\n';
            listText += indent + marker + inner;
            return;
        }
        closeList();
        const QString inner = markdownInline(doc, pieces, QStringLiteral("\\\n"), false);
        // Blocks whose Markdown is only whitespace are dropped, so empty paragraphs vanish.
        if (!inner.trimmed().isEmpty())
            blocks << inner;
    };
    auto onTable = [&](QTextTable *table) {
        closeList();
        // The table's final newline is removed because the join adds the separators.
        blocks << markdownTable(doc, table).chopped(1);
    };
    walkFrame(doc.rootFrame(), onBlock, onTable);
    closeList();
    return blocks.join(QStringLiteral("\n\n"));
}

QString documentToText(const QTextDocument &doc)
{
    QStringList lines;
    auto onBlock = [&](const QTextBlock &block) {
        if (block.textList()) {
            // Plain text indents two spaces per level, with no clamping against the previous item.
            const QString indent(listLevel(block) * 2, u' ');
            const QString marker = listMarker(block, false);
            // Continuation lines are aligned under the item's text, past the marker.
            lines << indent + marker + textInline(piecesOf(block), u'\n' + indent + QString(marker.size(), u' '));
            return;
        }
        lines << textInline(piecesOf(block), QStringLiteral("\n"));
    };
    auto onTable = [&](QTextTable *table) {
        // Each table row becomes one line. Cells are separated by tabs, and a cell's blocks and
        // breaks are joined with spaces; covered cells stay empty.
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QStringList parts;
                if (cell.row() == r && cell.column() == c)
                    for (const QTextBlock &b : cellBlocks(cell))
                        parts << textInline(piecesOf(b), QStringLiteral(" "));
                cells << parts.join(u' ');
            }
            lines << cells.join(u'\t');
        }
    };
    walkFrame(doc.rootFrame(), onBlock, onTable);
    // Trailing blank lines are dropped; blank lines elsewhere stay.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

QByteArray exportCategory(const storage::Category &category, const QString &name, Format format)
{
    QString out;
    // The information is written only when it is non-blank and differs from the name.
    const QString information = category.information.trimmed();
    auto fieldDocument = [](const storage::CategoryField &field, QTextDocument &doc) {
        // Each field gets a fresh document, and its RTF content is read into it with undo
        // recording off.
        doc.setUndoRedoEnabled(false);
        rtf::readInto(field.content, &doc);
    };

    if (format == Format::Html) {
        // The escaped name serves as both the title and the h1.
        out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                              "<style>\nbody { font-family: sans-serif; max-width: 60em; margin: 2em auto; }\n"
                              ".field { margin: 1em 0; padding: 0.2em 0.8em; }\n"
                              "table { border-collapse: collapse; }\ntd { border: 1px solid #999; padding: 0.2em 0.5em; }\n"
                              "</style>\n</head>\n<body>\n<h1>%1</h1>\n")
                   .arg(name.toHtmlEscaped());
        if (!information.isEmpty() && information != name)
            out += QStringLiteral("<p>") + information.toHtmlEscaped() + QStringLiteral("</p>\n");
        // The text colour and background are written only when isColoured finds them different
        // from black and white respectively.
        auto styled = [](const QString &text, storage::TColorValue fg, storage::TColorValue bg) {
            QStringList style;
            if (isColoured(fg, storage::clBlack))
                style << QStringLiteral("color:") + storage::qColorFromColorValue(fg).name();
            if (isColoured(bg, storage::clWhite))
                style << QStringLiteral("background-color:") + storage::qColorFromColorValue(bg).name();
            const QString t = text.toHtmlEscaped();
            return style.isEmpty() ? t : QStringLiteral("<span style=\"%1\">%2</span>").arg(style.join(u';'), t);
        };
        int number = 0;
        for (const storage::CategoryPage &page : category.pages) {
            ++number;
            out += QStringLiteral("<section>\n<h2>") + pageHeading(page, number).toHtmlEscaped() + QStringLiteral("</h2>\n");
            if (page.titleVisible && !isBlank(page.titleText))
                out += QStringLiteral("<h3>") + styled(page.titleText, page.titleTextColor, page.titleBackgroundColor)
                    + QStringLiteral("</h3>\n");
            for (const storage::CategoryField &field : page.fields) {
                const bool description = field.descriptionVisible && !isBlank(field.descriptionText);
                // A field is skipped only when it has no visible description and no content.
                if (!description && field.isEmpty)
                    continue;
                out += QStringLiteral("<div class=\"field\"");
                // The field's background colour applies to the whole field div.
                if (isColoured(field.backgroundColor, storage::clWhite))
                    out += QStringLiteral(" style=\"background-color:%1\"").arg(storage::qColorFromColorValue(field.backgroundColor).name());
                out += QStringLiteral(">\n");
                if (description)
                    out += QStringLiteral("<h4>")
                        + styled(field.descriptionText, field.descriptionTextColor, field.descriptionBackgroundColor)
                        + QStringLiteral("</h4>\n");
                if (!field.isEmpty) {
                    QTextDocument doc;
                    fieldDocument(field, doc);
                    out += documentToHtml(doc);
                }
                out += QStringLiteral("</div>\n");
            }
            out += QStringLiteral("</section>\n");
        }
        out += QStringLiteral("</body>\n</html>\n");
        return out.toUtf8();
    }

    if (format == Format::Markdown) {
        QStringList blocks;
        // The same heading levels are used as in HTML: # for the name, ## for pages, ### for
        // titles and #### for descriptions.
        blocks << QStringLiteral("# ") + markdownHeadingText(name);
        if (!information.isEmpty() && information != name)
            blocks << escapeMarkdown(information, true);
        int number = 0;
        for (const storage::CategoryPage &page : category.pages) {
            ++number;
            blocks << QStringLiteral("## ") + markdownHeadingText(pageHeading(page, number));
            if (page.titleVisible && !isBlank(page.titleText))
                blocks << QStringLiteral("### ") + markdownHeadingText(page.titleText);
            for (const storage::CategoryField &field : page.fields) {
                if (field.descriptionVisible && !isBlank(field.descriptionText))
                    blocks << QStringLiteral("#### ") + markdownHeadingText(field.descriptionText);
                // A field's description heading is still written when the field itself is empty.
                if (field.isEmpty)
                    continue;
                QTextDocument doc;
                fieldDocument(field, doc);
                const QString text = documentToMarkdown(doc);
                // Fields whose converted Markdown is empty add no block.
                if (!text.isEmpty())
                    blocks << text;
            }
        }
        // Blocks are separated by blank lines and the output ends with a newline.
        return (blocks.join(QStringLiteral("\n\n")) + u'\n').toUtf8();
    }

    QStringList parts;
    // The name is underlined with "=" to its own length, but at least three, so "Notes" gets five
    // and "A" gets three.
    parts << name + u'\n' + QString(qMax<qsizetype>(3, name.size()), u'=');
    if (!information.isEmpty() && information != name)
        parts << information;
    int number = 0;
    for (const storage::CategoryPage &page : category.pages) {
        ++number;
        const QString heading = pageHeading(page, number);
        // Page headings are underlined the same way with "-".
        parts << heading + u'\n' + QString(qMax<qsizetype>(3, heading.size()), u'-');
        if (page.titleVisible && !isBlank(page.titleText))
            parts << page.titleText.trimmed();
        for (const storage::CategoryField &field : page.fields) {
            QString text;
            if (field.descriptionVisible && !isBlank(field.descriptionText))
                text = QStringLiteral("[") + field.descriptionText.trimmed() + QStringLiteral("]");
            if (!field.isEmpty) {
                QTextDocument doc;
                fieldDocument(field, doc);
                const QString body = documentToText(doc);
                if (!body.isEmpty())
                    text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + body;
            }
            // Fields with neither a description nor text add nothing.
            if (!text.isEmpty())
                parts << text;
        }
    }
    return (parts.join(QStringLiteral("\n\n")) + u'\n').toUtf8();
}

} // namespace exporter
