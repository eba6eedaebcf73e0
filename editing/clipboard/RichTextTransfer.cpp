#include "editing/clipboard/RichTextTransfer.h"

#include "export/LinkTargets.h"

#include <QBuffer>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace richtransfer {

namespace {

const QString kOdfMime = QStringLiteral("application/vnd.oasis.opendocument.text");
const QString kMarkdownMime = QStringLiteral("text/markdown");
const QString kQtRichTextMime = QStringLiteral("application/x-qrichtext");

// A resource that pasted text may bring: one carried inline (data:).
bool isInlineResource(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
}

// A character range of a document and the format it gets.
struct FormatChange {
    int start;
    int end;
    QTextCharFormat format;
};

// Calls visit for every text fragment of the document, table cells included.
void forEachFragment(const QTextDocument &doc, const std::function<void(const QTextFragment &)> &visit)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().isValid())
                visit(it.fragment());
        }
    }
}

void applyCharFormats(QTextDocument &doc, const std::vector<FormatChange> &changes)
{
    QTextCursor c(&doc);
    for (const FormatChange &change : changes) {
        c.setPosition(change.start);
        c.setPosition(change.end, QTextCursor::KeepAnchor);
        c.setCharFormat(change.format);
    }
}

// Every frame of the document below root, tables included.
void collectFrames(QTextFrame *frame, std::vector<QTextFrame *> &frames)
{
    frames.push_back(frame);
    for (QTextFrame *child : frame->childFrames())
        collectFrames(child, frames);
}

// Drops a background picture that is not carried inline from a format. True when it did.
bool dropExternalBackground(QTextFormat &format)
{
    if (!format.hasProperty(QTextFormat::BackgroundImageUrl))
        return false;
    if (isInlineResource(QUrl(format.stringProperty(QTextFormat::BackgroundImageUrl))))
        return false;
    format.clearProperty(QTextFormat::BackgroundImageUrl);
    return true;
}

// Removes from the document every picture and background that is not carried inline. True when
// anything went.
bool dropExternalResources(QTextDocument &doc)
{
    // Pictures become their alternative text (from the back, so positions stay valid).
    struct Picture {
        int position;
        QString alt;
        QTextCharFormat format;
    };
    std::vector<Picture> pictures;
    std::vector<FormatChange> backgrounds;
    forEachFragment(doc, [&](const QTextFragment &fragment) {
        QTextCharFormat f = fragment.charFormat();
        if (f.isImageFormat() && !isInlineResource(QUrl(f.toImageFormat().name()))) {
            QTextCharFormat plain = f;
            for (int property : {int(QTextFormat::ImageName), int(QTextFormat::ImageTitle), int(QTextFormat::ImageAltText),
                                 int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight),
                                 int(QTextFormat::ImageQuality), int(QTextFormat::ObjectType)})
                plain.clearProperty(property);
            dropExternalBackground(plain);
            // One object character per picture; a fragment may hold several alike.
            for (int i = fragment.length() - 1; i >= 0; --i)
                pictures.push_back({fragment.position() + i, f.stringProperty(QTextFormat::ImageAltText), plain});
            return;
        }
        if (dropExternalBackground(f))
            backgrounds.push_back({fragment.position(), fragment.position() + fragment.length(), f});
    });
    applyCharFormats(doc, backgrounds);
    bool changed = !backgrounds.empty();
    std::sort(pictures.begin(), pictures.end(), [](const Picture &a, const Picture &b) { return a.position > b.position; });
    for (const Picture &p : pictures) {
        QTextCursor c(&doc);
        c.setPosition(p.position);
        c.setPosition(p.position + 1, QTextCursor::KeepAnchor);
        c.insertText(p.alt, p.format);
        changed = true;
    }
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        if (dropExternalBackground(f)) {
            QTextCursor(b).setBlockFormat(f);
            changed = true;
        }
    }
    std::vector<QTextFrame *> frames;
    collectFrames(doc.rootFrame(), frames);
    for (QTextFrame *frame : frames) {
        QTextFrameFormat f = frame->frameFormat();
        if (dropExternalBackground(f)) {
            frame->setFrameFormat(f);
            changed = true;
        }
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            for (int r = 0; r < table->rows(); ++r) {
                for (int col = 0; col < table->columns(); ++col) {
                    QTextTableCell cell = table->cellAt(r, col);
                    if (cell.row() != r || cell.column() != col)
                        continue;
                    QTextCharFormat f = cell.format();
                    if (dropExternalBackground(f)) {
                        cell.setFormat(f);
                        changed = true;
                    }
                }
            }
        }
    }
    return changed;
}

// A document that loads nothing but inline data. Given to the HTML reader as the one to ask for
// resources, it keeps the reader from fetching the style sheets and backgrounds a text names:
// without one, the reader asks a document of its own, which reads any file it is given.
class ClosedDocument final : public QTextDocument
{
protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (isInlineResource(name))
            return QTextDocument::loadResource(type, name);
        return QVariant(QByteArray()); // an empty answer: the document looks no further
    }
};

} // namespace

void limitCopiedLinks(QMimeData *mime, const QTextCursor &selection)
{
    if (!mime || !selection.hasSelection())
        return;
    const QTextDocumentFragment fragment(selection);
    QTextDocument doc;
    QTextCursor(&doc).insertFragment(fragment);
    std::vector<FormatChange> changes;
    forEachFragment(doc, [&](const QTextFragment &piece) {
        QTextCharFormat f = piece.charFormat();
        const QString href = f.anchorHref();
        if (href.isEmpty())
            return;
        const std::optional<QString> target = exporter::liveLinkTarget(href);
        if (target && *target == href)
            return;
        if (target) {
            f.setAnchorHref(*target);
        } else {
            f.clearProperty(QTextFormat::AnchorHref);
            f.setAnchor(!f.anchorNames().isEmpty());
        }
        changes.push_back({piece.position(), piece.position() + piece.length(), f});
    });
    if (changes.empty())
        return;
    applyCharFormats(doc, changes);
    // The pictures of the selection, for the formats that carry them.
    const QTextDocument *source = selection.document();
    forEachFragment(doc, [&](const QTextFragment &piece) {
        const QTextCharFormat f = piece.charFormat();
        if (!f.isImageFormat())
            return;
        const QUrl name(f.toImageFormat().name());
        const QVariant picture = source->resource(QTextDocument::ImageResource, name);
        if (picture.isValid())
            doc.addResource(QTextDocument::ImageResource, name, picture);
    });
    const QTextDocumentFragment limited(&doc);
    if (mime->hasHtml())
        mime->setHtml(limited.toHtml());
    if (mime->hasFormat(kMarkdownMime))
        mime->setData(kMarkdownMime, limited.toMarkdown().toUtf8());
    if (mime->hasFormat(kOdfMime)) {
        QBuffer buffer;
        QTextDocumentWriter writer(&buffer, "ODF");
        mime->setData(kOdfMime, writer.write(limited) ? buffer.data() : QByteArray());
    }
}

std::optional<QTextDocumentFragment> pastedRichText(const QMimeData *source)
{
    if (!source)
        return std::nullopt;
    // The reader asks doc for what the text names, and the text is looked at in doc: nothing is
    // loaded either way.
    ClosedDocument doc;
    QTextDocumentFragment fragment;
    const QStringList formats = source->formats();
    if (!formats.isEmpty() && formats.first() == kMarkdownMime)
        fragment = QTextDocumentFragment::fromMarkdown(QString::fromUtf8(source->data(kMarkdownMime)));
    else if (source->hasFormat(kQtRichTextMime))
        fragment = QTextDocumentFragment::fromHtml(QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />")
                                                       + QString::fromUtf8(source->data(kQtRichTextMime)),
                                                   &doc);
    else if (source->hasHtml())
        fragment = QTextDocumentFragment::fromHtml(source->html(), &doc);
    else
        return std::nullopt;
    QTextCursor(&doc).insertFragment(fragment);
    if (!dropExternalResources(doc))
        return fragment;
    return QTextDocumentFragment(&doc);
}

} // namespace richtransfer
