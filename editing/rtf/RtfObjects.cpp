// Opaque objects on screen, and RTF on the clipboard.
#include "editing/rtf/RtfCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextObjectInterface>
#include <QUrl>

namespace rtf {

namespace {

// Draws each opaque object as a grey box with a dashed frame and its label centred in it.
// registerObjectHandlers() gives the layout as parent, so the handler is deleted with the layout
// it serves.
class OpaqueObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    // The object takes the label's width plus 12 px (6 on each side) and the font's height plus 6
    // px. The document's default font is used, not the character's own format, so every object of
    // a document scales the same way. Example: a label 60 px wide in a font 16 px high gives a 72
    // × 22 box.
    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        const QFontMetricsF fm(doc->defaultFont());
        const QString label = format.stringProperty(ObjectLabelProperty);
        return {fm.horizontalAdvance(label) + 12.0, fm.height() + 6.0};
    }

    // The rectangle is pulled in by half a pixel so that the 1 px pen falls on pixel centres
    // inside the object's rect. save() and restore() return the painter's pen, brush and font to
    // the layout for the text drawn after the object.
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int, const QTextFormat &format) override
    {
        painter->save();
        painter->setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DashLine));
        painter->setBrush(QColor(0xF0, 0xF0, 0xF0));
        painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->setPen(QColor(0x40, 0x40, 0x40));
        painter->setFont(doc->defaultFont());
        painter->drawText(rect, Qt::AlignCenter, format.stringProperty(ObjectLabelProperty));
        painter->restore();
    }
};

// mimeDataRtf() tries these types in this order and takes the first that is not empty. Only the
// first two are ever written by addRtfToMimeData().
const char *const kRtfMimeTypes[] = {"text/rtf", "application/rtf", "text/richtext"};

// Copies the image resources the pictures of `pictures` refer to from one document
// to another.
void copyImageResources(const QTextDocument *pictures, const QTextDocument *from, QTextDocument *to)
{
    // Every fragment of every block is visited. An image format's name is the URL of its resource.
    // A resource the target already holds is never overwritten, and a name the source does not
    // know is left alone.
    for (QTextBlock b = pictures->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            if (!cf.isImageFormat())
                continue;
            const QUrl url(cf.toImageFormat().name());
            if (to->resource(QTextDocument::ImageResource, url).isValid())
                continue;
            const QVariant v = from->resource(QTextDocument::ImageResource, url);
            if (v.isValid())
                to->addResource(QTextDocument::ImageResource, url, v);
        }
    }
}

} // namespace

// A new layout set with QTextDocument::setDocumentLayout() starts without this handler. The check
// keeps a second call from registering, and leaking, a second handler on the same layout.
void registerObjectHandlers(QTextDocument *doc)
{
    if (!doc)
        return;
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    if (layout->handlerForObject(OpaqueObjectType))
        return;
    layout->registerHandler(OpaqueObjectType, new OpaqueObjectHandler(layout));
}

// The data are read into a scratch document that has the target's default font, so the runs read
// there get the same base font. The image resources are copied before the insert because the
// fragment carries only the pictures' names. A cursor without a document inserts nothing.
void insertRtf(QTextCursor &cursor, QByteArrayView data)
{
    QTextDocument *target = cursor.document();
    if (!target)
        return;
    QTextDocument tmp;
    tmp.setDefaultFont(target->defaultFont());
    readInto(data, &tmp);
    copyImageResources(&tmp, &tmp, target);
    cursor.insertFragment(QTextDocumentFragment(&tmp));
}

// The selection is copied into a scratch document so that write() sees only the selected text. The
// pictures' resources are then copied in from the selection's document, since the fragment holds
// only their names. A cursor without a document gives the RTF of an empty selection in Qt's
// default font.
QByteArray selectionToRtf(const QTextCursor &selection)
{
    QTextDocument tmp;
    if (const QTextDocument *src = selection.document())
        tmp.setDefaultFont(src->defaultFont());
    QTextCursor(&tmp).insertFragment(selection.selection());
    if (const QTextDocument *src = selection.document())
        copyImageResources(&tmp, src, &tmp);
    return write(&tmp);
}

void addRtfToMimeData(const QTextCursor &selection, QMimeData *mime)
{
    if (!mime)
        return;
    const QByteArray data = selectionToRtf(selection);
    mime->setData(QStringLiteral("text/rtf"), data);
    mime->setData(QStringLiteral("application/rtf"), data);
}

// Unlike the cursor overload, this one has no source document, so the scratch document keeps Qt's
// default font and gets no image resources.
void addRtfToMimeData(const QTextDocumentFragment &fragment, QMimeData *mime)
{
    if (!mime)
        return;
    QTextDocument tmp;
    QTextCursor(&tmp).insertFragment(fragment);
    const QByteArray data = write(&tmp);
    mime->setData(QStringLiteral("text/rtf"), data);
    mime->setData(QStringLiteral("application/rtf"), data);
}

// This returns true as soon as any of the three types is present, even if its data are empty.
bool mimeDataHasRtf(const QMimeData *mime)
{
    if (!mime)
        return false;
    for (const char *type : kRtfMimeTypes) {
        if (mime->hasFormat(QLatin1String(type)))
            return true;
    }
    return false;
}

// A type that is present but empty does not end the search. The next type in kRtfMimeTypes is
// tried, and an empty array comes back only if none has data.
QByteArray mimeDataRtf(const QMimeData *mime)
{
    if (!mime)
        return {};
    for (const char *type : kRtfMimeTypes) {
        const QString t = QLatin1String(type);
        if (mime->hasFormat(t)) {
            const QByteArray data = mime->data(t);
            if (!data.isEmpty())
                return data;
        }
    }
    return {};
}

// Data that do not start with "{\rtf" are refused here, although insertRtf() itself would take
// them as plain text. The caller can then fall back to Qt's own handling of the mime data.
bool insertFromMimeData(QTextCursor &cursor, const QMimeData *mime)
{
    const QByteArray data = mimeDataRtf(mime);
    if (data.isEmpty() || !isRtf(data))
        return false;
    insertRtf(cursor, data);
    return true;
}

} // namespace rtf

#include "RtfObjects.moc"
