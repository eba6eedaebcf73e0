#include "platform/RichEdit.h"
#include "editing/clipboard/RichTextTransfer.h"
#include "editing/links/LinkHighlighter.h"
#include "platform/EditMenu.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMenu>
#include <QMimeData>
#include <QPaintDevice>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextList>

// Paint device through which the field's document is laid out: it reports the widget's
// resolution scaled by the zoom, so point-sized fonts grow or shrink on screen while the
// sizes stored in the text stay untouched.
class ZoomDevice : public QPaintDevice
{
public:
    ZoomDevice(const QWidget *widget, int percent) : m_widget(widget), m_percent(percent) {}
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_widget->width();
        case PdmHeight: return m_widget->height();
        case PdmWidthMM: return m_widget->widthMM();
        case PdmHeightMM: return m_widget->heightMM();
        case PdmNumColors: return m_widget->colorCount();
        case PdmDepth: return m_widget->depth();
        case PdmDpiX:
        case PdmPhysicalDpiX: return scaled(m_widget->physicalDpiX());
        case PdmDpiY:
        case PdmPhysicalDpiY: return scaled(m_widget->physicalDpiY());
        case PdmDevicePixelRatio: return int(m_widget->devicePixelRatio());
        case PdmDevicePixelRatioScaled: return int(m_widget->devicePixelRatio() * devicePixelRatioFScale());
        default: break;
        }
        if (m == PdmDpiX || m == PdmPhysicalDpiX)
            return scaled(m_widget->logicalDpiX());
        return QPaintDevice::metric(m);
    }

private:
    int scaled(int dpi) const { return std::max(1, dpi * m_percent / 100); }
    const QWidget *m_widget;
    int m_percent;
};

namespace {

bool isEditingKey(const QKeyEvent *event)
{
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste))
        return true;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        break;
    }
    return EditMenu::typesText(event);
}

} // namespace

RichEdit::RichEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setTabChangesFocus(false);
    // Always shown: a bar that appears once the text is laid out would narrow the field and
    // lay the whole text out a second time.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Box);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setMouseTracking(true);
    // Notes are black on their field's own background (white unless the note set another),
    // whatever the desktop's colours: a dark theme's light text would vanish on them. A
    // disabled field (freeform mode) keeps the theme's greyed text.
    QPalette notePalette = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        notePalette.setColor(group, QPalette::Text, Qt::black);
        notePalette.setColor(group, QPalette::Base, Qt::white);
    }
    setPalette(notePalette);
    connect(this, &QTextEdit::textChanged, this, &RichEdit::changed);
    QTextDocument *doc = QTextEdit::document();
    rtf::registerObjectHandlers(doc);
    // Any change that reaches the document's watchers makes the field differ from the data it
    // was loaded from (the reading itself tells them nothing).
    connect(doc, &QTextDocument::contentsChange, this, [this] {
        m_loaded.clear();
        m_unshown.clear();
    });
    // Dragging or clicking the scroll bar moves through the whole text.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { finishReading(); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { finishReading(); });
}

QByteArray RichEdit::saveContent() const
{
    // What the field does not show is lost in what it would write: it gives what it was
    // loaded from while it has not been changed.
    if (!m_unshown.isEmpty())
        return m_unshown;
    return rtf::write(document());
}

void RichEdit::loadContent(const QByteArray &data)
{
    takePendingSize();
    QTextDocument *doc = QTextEdit::document();
    {
        // The editor follows every single insertion through the document's signals; while
        // the whole text is replaced, it only needs to hear about the result.
        const QSignalBlocker blockEditor(this);
        const QSignalBlocker blockDocument(doc);
        // Nor does the editor's cursor ride along: pushed to the end of the new text it
        // would make the editor lay out the whole text at once to repaint where it was.
        // The text is then laid out from the top, a step at a time, as it is shown.
        setTextCursor(QTextCursor());
        // A field with the focus (or the one its window gives the focus to once active) is
        // typed into next: it gets its whole text now. So does a short text: reading it in
        // steps would not show its field sooner, only complete it later.
        if (hasFocus() || window()->focusWidget() == this || data.size() <= kReadAtOnceBytes)
            rtf::readInto(data, doc);
        else
            rtf::readIntoInSteps(data, doc, charactersShown());
        doc->clearUndoRedoStacks();
    }
    m_loaded = rtf::isRtf(data) ? data : QByteArray();
    m_unshown = rtf::nestsTooDeep(data) ? data : QByteArray();
    m_loadedFont = doc->defaultFont();
    QTextCursor start(doc);
    setTextCursor(start);
    viewport()->update();
}

void RichEdit::takePendingSize()
{
    // A field placed while its page is hidden takes its size only when it is shown: its text
    // would be laid out for the size it had before and again once shown. It takes its size
    // now, as showing it would, so the text is laid out once, at that size.
    // The editor places its viewport when it hears of its own size; the text follows the
    // viewport's size.
    for (QWidget *w : {static_cast<QWidget *>(this), viewport()}) {
        if (!w->testAttribute(Qt::WA_PendingResizeEvent))
            continue;
        QResizeEvent resize(w->size(), QSize());
        QCoreApplication::sendEvent(w, &resize);
        w->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
}

int RichEdit::charactersShown() const
{
    const QFontMetricsF metrics(QTextEdit::document()->defaultFont());
    const double scale = m_zoom / 100.0;
    const double width = std::max(1.0, metrics.averageCharWidth() * scale);
    const double height = std::max(1.0, metrics.lineSpacing() * scale);
    const QSize area = viewport()->size();
    // Twice the lines and columns of the field's own font: text in smaller print fills as much.
    const double lines = area.height() / height + 1;
    const double columns = area.width() / width + 1;
    return int(std::clamp(2 * lines * columns, 200.0, 20000.0));
}

bool RichEdit::isReading() const
{
    return rtf::isReading(QTextEdit::document());
}

void RichEdit::finishReading() const
{
    QTextDocument *doc = QTextEdit::document();
    if (!rtf::isReading(doc))
        return;
    // The editor's cursor stays where it is: a text read anew from its start would push it
    // along to the end, as loadContent explains.
    auto *self = const_cast<RichEdit *>(this);
    const QTextCursor before = QTextEdit::textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    const QSignalBlocker quiet(self);
    self->QTextEdit::setTextCursor(QTextCursor());
    rtf::finishReading(doc);
    QTextCursor restored(doc);
    restored.setPosition(anchor);
    restored.setPosition(position, QTextCursor::KeepAnchor);
    self->QTextEdit::setTextCursor(restored);
}

QByteArray RichEdit::contentAsLoaded() const
{
    if (m_loaded.isEmpty() || QTextEdit::document()->defaultFont() != m_loadedFont)
        return {};
    return m_loaded;
}

bool RichEdit::isBlank() const
{
    if (!m_unshown.isEmpty())
        return false; // what it does not show may be anything
    // As the plain text has it: line and paragraph separators are line ends, a no-break space
    // a space; pictures and objects are characters of their own (U+FFFC).
    auto blank = [](const QTextDocument *doc) {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QString text = b.text();
            for (const QChar c : text) {
                const char16_t u = c.unicode();
                if (u > 0x20 && u != 0x00A0 && u != 0x2028 && u != 0x2029 && u != 0xFDD0 && u != 0xFDD1)
                    return false;
            }
        }
        return true;
    };
    // What was read stays in the text: a character there decides without the rest.
    if (isReading() && !blank(QTextEdit::document()))
        return false;
    return blank(document());
}

QTextDocument *RichEdit::document() const
{
    finishReading();
    return QTextEdit::document();
}

QTextCursor RichEdit::textCursor() const
{
    finishReading();
    return QTextEdit::textCursor();
}

QString RichEdit::toPlainText() const
{
    finishReading();
    return QTextEdit::toPlainText();
}

QString RichEdit::toHtml() const
{
    finishReading();
    return QTextEdit::toHtml();
}

QString RichEdit::toMarkdown(QTextDocument::MarkdownFeatures features) const
{
    finishReading();
    return QTextEdit::toMarkdown(features);
}

bool RichEdit::find(const QString &exp, QTextDocument::FindFlags options)
{
    finishReading();
    return QTextEdit::find(exp, options);
}

bool RichEdit::find(const QRegularExpression &exp, QTextDocument::FindFlags options)
{
    finishReading();
    return QTextEdit::find(exp, options);
}

void RichEdit::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode)
{
    finishReading();
    QTextEdit::moveCursor(operation, mode);
}

void RichEdit::clear()
{
    rtf::stopReading(QTextEdit::document());
    m_unshown.clear(); // replaced
    QTextEdit::clear();
}

void RichEdit::setPlainText(const QString &text)
{
    rtf::stopReading(QTextEdit::document());
    m_unshown.clear(); // replaced
    QTextEdit::setPlainText(text);
}

void RichEdit::setHtml(const QString &text)
{
    rtf::stopReading(QTextEdit::document());
    m_unshown.clear(); // replaced
    QTextEdit::setHtml(text);
}

void RichEdit::setMarkdown(const QString &markdown)
{
    rtf::stopReading(QTextEdit::document());
    m_unshown.clear(); // replaced
    QTextEdit::setMarkdown(markdown);
}

void RichEdit::setText(const QString &text)
{
    rtf::stopReading(QTextEdit::document());
    m_unshown.clear(); // replaced
    QTextEdit::setText(text);
}

void RichEdit::selectAll()
{
    finishReading();
    QTextEdit::selectAll();
}

void RichEdit::append(const QString &text)
{
    finishReading();
    QTextEdit::append(text);
}

void RichEdit::insertPlainText(const QString &text)
{
    finishReading();
    QTextEdit::insertPlainText(text);
}

void RichEdit::insertHtml(const QString &text)
{
    finishReading();
    QTextEdit::insertHtml(text);
}

void RichEdit::undo()
{
    finishReading();
    QTextEdit::undo();
}

void RichEdit::redo()
{
    finishReading();
    QTextEdit::redo();
}

void RichEdit::cut()
{
    finishReading();
    QTextEdit::cut();
}

void RichEdit::copy()
{
    finishReading();
    QTextEdit::copy();
}

void RichEdit::paste()
{
    finishReading();
    QTextEdit::paste();
}

RichEdit::~RichEdit()
{
    // The layout keeps a pointer to the zoom device; detach before it goes.
    QTextDocument *doc = QTextEdit::document();
    if (m_zoomDevice && doc->documentLayout())
        doc->documentLayout()->setPaintDevice(nullptr);
}

void RichEdit::clearContent()
{
    clear();
}

QString RichEdit::plainText() const
{
    return toPlainText();
}

int RichEdit::textLength() const
{
    return std::max(0, document()->characterCount() - 1);
}

int RichEdit::lineCount() const
{
    document()->documentLayout()->documentSize(); // a long text may not be laid out to its end yet
    int count = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        count += (layout && layout->lineCount() > 0) ? layout->lineCount() : 1;
    }
    return count;
}

QString RichEdit::lineText(int line) const
{
    if (line < 0)
        return {};
    document()->documentLayout()->documentSize(); // a long text may not be laid out to its end yet
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        const int lines = (layout && layout->lineCount() > 0) ? layout->lineCount() : 1;
        if (line < lines) {
            if (!layout || layout->lineCount() == 0)
                return b.text();
            const QTextLine l = layout->lineAt(line);
            return b.text().mid(l.textStart(), l.textLength());
        }
        line -= lines;
    }
    return {};
}

int RichEdit::caretLine() const
{
    const QTextCursor c = textCursor();
    int line = 0;
    for (QTextBlock b = document()->begin(); b.isValid() && b != c.block(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        line += (layout && layout->lineCount() > 0) ? layout->lineCount() : 1;
    }
    const QTextLayout *layout = c.block().layout();
    if (layout && layout->lineCount() > 0) {
        const QTextLine l = layout->lineForTextPosition(c.positionInBlock());
        if (l.isValid())
            line += l.lineNumber();
    }
    return line;
}

int RichEdit::caretColumn() const
{
    const QTextCursor c = textCursor();
    const QTextLayout *layout = c.block().layout();
    if (layout && layout->lineCount() > 0) {
        const QTextLine l = layout->lineForTextPosition(c.positionInBlock());
        if (l.isValid())
            return c.positionInBlock() - l.textStart();
    }
    return c.positionInBlock();
}

int RichEdit::countEmbeddedObjects() const
{
    return rtf::countEmbeddedObjects(document());
}

void RichEdit::clearUndoBuffer()
{
    QTextEdit::document()->clearUndoRedoStacks();
}

// A field still reading has had no edit: nothing to undo or redo.
bool RichEdit::canUndo() const
{
    return QTextEdit::document()->isUndoAvailable();
}

bool RichEdit::canRedo() const
{
    return QTextEdit::document()->isRedoAvailable();
}

int RichEdit::selStart() const
{
    return textCursor().selectionStart();
}

int RichEdit::selLength() const
{
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void RichEdit::setSelection(int start, int length)
{
    const int len = textLength();
    start = std::clamp(start, 0, len);
    const int end = std::clamp(start + std::max(0, length), 0, len);
    QTextCursor c(document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void RichEdit::replaceSelection(const QString &text)
{
    if (mayDropUnshownContent())
        textCursor().insertText(text);
}

void RichEdit::scrollCaretIntoView()
{
    ensureCursorVisible();
}

int RichEdit::findText(const QString &text, int start, int length) const
{
    if (text.isEmpty() || start < 0)
        return -1;
    const QTextCursor found = document()->find(text, start);
    if (found.isNull())
        return -1;
    if (length >= 0 && found.selectionEnd() > start + length)
        return -1;
    return found.selectionStart();
}

RichEdit::CharFormat RichEdit::selectionCharFormat() const
{
    const QTextCharFormat f = textCursor().charFormat();
    CharFormat r;
    const QFont font = f.font();
    r.name = f.fontFamilies().toStringList().value(0, font.family());
    r.size = f.fontPointSize() > 0 ? f.fontPointSize() : document()->defaultFont().pointSizeF();
    if (r.name.isEmpty())
        r.name = document()->defaultFont().family();
    r.color = f.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : f.foreground().color();
    if (f.background().style() != Qt::NoBrush)
        r.backColor = f.background().color();
    r.charset = f.intProperty(CharsetProperty);
    r.pitch = f.intProperty(PitchProperty);
    if (f.fontWeight() >= QFont::Bold)
        r.style |= Bold;
    if (f.fontItalic())
        r.style |= Italic;
    if (f.fontUnderline())
        r.style |= Underline;
    if (f.fontStrikeOut())
        r.style |= StrikeOut;
    r.isProtected = f.boolProperty(ProtectedProperty);
    return r;
}

void RichEdit::setSelectionCharFormat(const CharFormat &format, int mask)
{
    QTextCharFormat f;
    if (mask & FieldName)
        f.setFontFamilies({format.name});
    if (mask & FieldSize)
        f.setFontPointSize(format.size);
    if (mask & FieldColor)
        f.setForeground(format.color);
    if (mask & FieldBackColor) {
        if (format.backColor)
            f.setBackground(*format.backColor);
        else
            f.setBackground(Qt::NoBrush);
    }
    if (mask & FieldCharset)
        f.setProperty(CharsetProperty, format.charset);
    if (mask & FieldPitch)
        f.setProperty(PitchProperty, format.pitch);
    if (mask & FieldStyle) {
        f.setFontWeight(format.style & Bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(format.style & Italic);
        f.setFontUnderline(format.style & Underline);
        f.setFontStrikeOut(format.style & StrikeOut);
    }
    if (mask & FieldProtected)
        f.setProperty(ProtectedProperty, format.isProtected);
    QTextCursor c = textCursor();
    // Without a selection only what is typed next changes: typing asks then.
    if (c.hasSelection() && !mayDropUnshownContent())
        return;
    if (c.hasSelection())
        c.mergeCharFormat(f);
    else
        mergeCurrentCharFormat(f);
    if ((mask & FieldBackColor) && !format.backColor) {
        // mergeCharFormat cannot remove a property; clear the highlight explicitly.
        QTextCursor cc = textCursor();
        if (cc.hasSelection()) {
            QTextCharFormat clear;
            clear.clearBackground();
            // Walk the fragments of the selection and drop their background.
            const int s = cc.selectionStart(), e = cc.selectionEnd();
            for (QTextBlock b = document()->findBlock(s); b.isValid() && b.position() <= e; b = b.next()) {
                for (auto it = b.begin(); !it.atEnd(); ++it) {
                    const QTextFragment frag = it.fragment();
                    const int fs = std::max(s, frag.position());
                    const int fe = std::min(e, frag.position() + frag.length());
                    if (fs >= fe)
                        continue;
                    QTextCharFormat ff = frag.charFormat();
                    ff.clearBackground();
                    QTextCursor fc(document());
                    fc.setPosition(fs);
                    fc.setPosition(fe, QTextCursor::KeepAnchor);
                    fc.setCharFormat(ff);
                }
            }
        } else {
            QTextCharFormat cf = currentCharFormat();
            cf.clearBackground();
            setCurrentCharFormat(cf);
        }
    }
}

RichEdit::ParaFormat RichEdit::paragraphFormat() const
{
    const QTextCursor c = textCursor();
    const QTextBlockFormat f = c.blockFormat();
    ParaFormat r;
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        r.alignment = Alignment::Center;
    else if (a & Qt::AlignRight)
        r.alignment = Alignment::Right;
    else if (a & Qt::AlignJustify)
        r.alignment = Alignment::Justify;
    r.firstIndent = f.textIndent();
    r.leftIndent = f.leftMargin();
    r.rightIndent = f.rightMargin();
    r.bullets = c.currentList() != nullptr;
    if (f.lineHeightType() == QTextBlockFormat::ProportionalHeight) {
        if (f.lineHeight() >= 200)
            r.lineSpacing = LineSpacing::Double;
        else if (f.lineHeight() >= 150)
            r.lineSpacing = LineSpacing::OneAndHalf;
    }
    return r;
}

void RichEdit::setParagraphFormat(const ParaFormat &format, int mask)
{
    if (!mayDropUnshownContent())
        return;
    QTextCursor c = textCursor();
    c.beginEditBlock();
    QTextBlockFormat f;
    if (mask & FieldAlignment) {
        switch (format.alignment) {
        case Alignment::Left: f.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
        case Alignment::Center: f.setAlignment(Qt::AlignHCenter); break;
        case Alignment::Right: f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
        case Alignment::Justify: f.setAlignment(Qt::AlignJustify); break;
        }
    }
    if (mask & FieldFirstIndent)
        f.setTextIndent(format.firstIndent);
    if (mask & FieldLeftIndent)
        f.setLeftMargin(format.leftIndent);
    if (mask & FieldRightIndent)
        f.setRightMargin(format.rightIndent);
    if (mask & FieldLineSpacing) {
        const int percent = format.lineSpacing == LineSpacing::Double       ? 200
                            : format.lineSpacing == LineSpacing::OneAndHalf ? 150
                                                                            : 100;
        f.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    }
    c.mergeBlockFormat(f);
    if (mask & FieldBullets) {
        QTextList *list = c.currentList();
        if (format.bullets && !list) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            c.createList(lf);
        } else if (!format.bullets && list) {
            const int s = c.selectionStart(), e = c.selectionEnd();
            for (QTextBlock b = document()->findBlock(s); b.isValid() && b.position() <= e; b = b.next()) {
                if (QTextList *l = b.textList())
                    l->remove(b);
                QTextCursor bc(b);
                QTextBlockFormat bf = bc.blockFormat();
                bf.setIndent(0);
                bc.setBlockFormat(bf);
            }
        }
    }
    c.endEditBlock();
}

void RichEdit::setWordWrap(bool on)
{
    setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

bool RichEdit::wordWrap() const
{
    return lineWrapMode() != QTextEdit::NoWrap;
}

void RichEdit::setZoomPercent(int percent)
{
    percent = std::clamp(percent, 10, 500);
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    QTextDocument *doc = QTextEdit::document(); // the display only: a text still reading reads on
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    if (percent == 100) {
        layout->setPaintDevice(nullptr);
        m_zoomDevice.reset();
    } else {
        auto device = std::make_unique<ZoomDevice>(this, percent);
        layout->setPaintDevice(device.get());
        m_zoomDevice = std::move(device);
    }
    doc->markContentsDirty(0, doc->characterCount());
    viewport()->update();
}

bool RichEdit::rangeHasProtectedText(int start, int end) const
{
    if (end <= start)
        return false;
    for (QTextBlock b = document()->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.position() < end && frag.position() + frag.length() > start
                && frag.charFormat().boolProperty(ProtectedProperty))
                return true;
        }
    }
    return false;
}

bool RichEdit::mayDropUnshownContent()
{
    if (m_unshown.isEmpty())
        return true;
    bool allow = true;
    Q_EMIT aboutToDropUnshownContent(&allow);
    if (allow)
        m_unshown.clear(); // the field is what it shows from now on, changed or not
    return allow;
}

bool RichEdit::permitEdit(int start, int end)
{
    if (!mayDropUnshownContent())
        return false;
    bool allow = true;
    Q_EMIT aboutToEdit(&allow);
    if (!allow)
        return false;
    if (rangeHasProtectedText(start, end)) {
        bool allowProtected = false;
        Q_EMIT protectChange(start, end, &allowProtected);
        return allowProtected;
    }
    return true;
}

void RichEdit::keyPressEvent(QKeyEvent *event)
{
    finishReading();
    bool handled = false;
    Q_EMIT keyDown(event, &handled);
    if (handled) {
        event->accept();
        return;
    }
    if (!isReadOnly() && isEditingKey(event)) {
        QTextCursor c = textCursor();
        int start = c.selectionStart();
        int end = c.selectionEnd();
        if (start == end) {
            if (event->key() == Qt::Key_Backspace)
                start = std::max(0, start - 1);
            else if (event->key() == Qt::Key_Delete)
                end = std::min(textLength(), end + 1);
        }
        if (!permitEdit(start, end)) {
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void RichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    finishReading();
    if (!event->commitString().isEmpty()) {
        const QTextCursor c = textCursor();
        if (!permitEdit(c.selectionStart(), c.selectionEnd())) {
            event->accept();
            return;
        }
    }
    QTextEdit::inputMethodEvent(event);
}

void RichEdit::insertFromMimeData(const QMimeData *source)
{
    finishReading();
    const QTextCursor c = textCursor();
    if (!permitEdit(c.selectionStart(), c.selectionEnd()))
        return;
    // Rich text from other programs keeps its formats through the RTF reader.
    QTextCursor cursor = textCursor();
    if (rtf::insertFromMimeData(cursor, source)) {
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    // HTML and Markdown come without the pictures and style sheets they name elsewhere.
    if (acceptRichText()) {
        if (const auto fragment = richtransfer::pastedRichText(source)) {
            cursor.insertFragment(*fragment);
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
    }
    QTextEdit::insertFromMimeData(source);
}

bool RichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return rtf::mimeDataHasRtf(source) || QTextEdit::canInsertFromMimeData(source);
}

QMimeData *RichEdit::createMimeDataFromSelection() const
{
    // Qt's own selection data lists a fixed set of formats; copy them into plain mime data so
    // the RTF added beside them is offered too.
    std::unique_ptr<QMimeData> qtData(QTextEdit::createMimeDataFromSelection());
    auto *mime = new QMimeData;
    const QStringList formats = qtData->formats();
    for (const QString &format : formats)
        mime->setData(format, qtData->data(format));
    richtransfer::limitCopiedLinks(mime, textCursor());
    rtf::addRtfToMimeData(textCursor(), mime);
    return mime;
}

void RichEdit::dropEvent(QDropEvent *event)
{
    finishReading();
    const QTextCursor c = textCursor();
    if (!permitEdit(c.selectionStart(), c.selectionEnd())) {
        event->ignore();
        return;
    }
    QTextEdit::dropEvent(event);
}

void RichEdit::dragEnterEvent(QDragEnterEvent *event)
{
    finishReading(); // the drop goes where the text is whole
    QTextEdit::dragEnterEvent(event);
}

void RichEdit::wheelEvent(QWheelEvent *event)
{
    finishReading();
    QTextEdit::wheelEvent(event);
}

void RichEdit::contextMenuEvent(QContextMenuEvent *event)
{
    finishReading();
    if (isSignalConnected(QMetaMethod::fromSignal(&RichEdit::contextMenuRequested))) {
        event->accept();
        Q_EMIT contextMenuRequested(event->globalPos());
        return;
    }
    // The standard menu, but its editing commands ask before they change the text, as typing
    // does.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    EditMenu::guardActions(menu.get(), this, [] { return true; },
                           {{"edit-undo", [this] { undoEdit(); }},
                            {"edit-redo", [this] { redoEdit(); }},
                            {"edit-cut", [this] { cutEdit(); }},
                            {"edit-paste", [this] { pasteEdit(); }},
                            {"edit-delete", [this] {
                                 const QTextCursor c = textCursor();
                                 if (permitEdit(c.selectionStart(), c.selectionEnd()))
                                     textCursor().removeSelectedText();
                             }}});
    menu->exec(event->globalPos());
}

void RichEdit::undoEdit()
{
    if (permitEdit(0, textLength()))
        undo();
}

void RichEdit::redoEdit()
{
    if (permitEdit(0, textLength()))
        redo();
}

void RichEdit::cutEdit()
{
    const QTextCursor c = textCursor();
    if (c.hasSelection() && permitEdit(c.selectionStart(), c.selectionEnd()))
        cut();
}

void RichEdit::pasteEdit()
{
    // insertFromMimeData asks before it inserts.
    paste();
}

void RichEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    finishReading();
    QTextEdit::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
}

void RichEdit::mousePressEvent(QMouseEvent *event)
{
    finishReading();
    m_pressPos = event->position().toPoint();
    m_pressed = true;
    QTextEdit::mousePressEvent(event);
}

void RichEdit::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        viewport()->setCursor(linkAt(event->position().toPoint()).isEmpty() ? Qt::IBeamCursor
                                                                             : Qt::PointingHandCursor);
}

void RichEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    if (m_pressed && (pos - m_pressPos).manhattanLength() < 4) {
        const QString link = linkAt(pos);
        if (!link.isEmpty())
            Q_EMIT linkClicked(link, event->button());
    }
    m_pressed = false;
}

void RichEdit::focusInEvent(QFocusEvent *event)
{
    finishReading();
    QTextEdit::focusInEvent(event);
    Q_EMIT focusEntered();
}

QString RichEdit::linkAt(const QPoint &viewportPos) const
{
    const QString anchor = anchorAt(viewportPos);
    if (!anchor.isEmpty())
        return anchor;
    const QTextCursor c = cursorForPosition(viewportPos);
    // cursorForPosition snaps to the nearest character: only accept points on the text itself.
    const QRect caret = cursorRect(c);
    if (std::abs(caret.center().y() - viewportPos.y()) > caret.height())
        return {};
    const QTextBlock block = c.block();
    const QString text = block.text();
    const int pos = c.positionInBlock();
    // The links the field shows are the ones a click opens.
    auto it = LinkHighlighter::linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (pos >= m.capturedStart() && pos < m.capturedEnd()) {
            QString link = m.captured();
            while (!link.isEmpty() && QStringLiteral(".,;:!?)]}'").contains(link.back()))
                link.chop(1);
            return link;
        }
    }
    return {};
}
