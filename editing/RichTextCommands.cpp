// The element menu and the rich-text commands of the page elements: character and paragraph
// formats, colours, Copy/Paste Format, the clipboard commands and protected text.
#include "app/MainWindow.h"
#include "layout/SpecialModes.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "editing/EditingSession.h"
#include "editing/TextFormatRules.h"
#include "navigation/CategorySearch.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

const QString kPageLimitText = QStringLiteral(
    "It is not possible to insert a new page because\r\nthe maximum of %s pages has been reached.");

// Text from the clipboard as the field takes it: line breaks of any system become the
// field's, other control characters (a NUL from a binary copy, say) are left out.
QString cleanedPlainText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QString out;
    out.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        if (c == u'\n' || c == u'\t' || c.unicode() >= 0x20)
            out.append(c);
    }
    return out;
}

// True when some character in [start, start + length) of the field has another colour than
// color. Characters without a colour of their own show the field's text colour.
bool selectionHasOtherColor(const RichEdit *t, int start, int length, const QColor &color)
{
    const QColor fallback = t->palette().color(QPalette::Text);
    const QTextDocument *doc = t->document();
    const int end = start + length;
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        // The paragraph mark between two blocks is a character of the selection too; it
        // takes the block's own format, which carries no colour of its own.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.position() >= end || frag.position() + frag.length() <= start)
                continue;
            const QBrush fg = frag.charFormat().foreground();
            const QColor c = fg.style() == Qt::NoBrush ? fallback : fg.color();
            if (c.rgb() != color.rgb())
                return true;
        }
    }
    return false;
}

} // namespace

// ------------------------------------------------------------------ element events

void MainWindow::wireEditingEvents(QWidget *element)
{
    if (auto *t = qobject_cast<RichEdit *>(element)) {
        connect(t, &RichEdit::focusEntered, this, [this, t] { fieldEntered(t); });
        connect(t, &RichEdit::protectChange, this, [this, t](int, int, bool *allow) {
            *allow = true;
            fieldProtectChanging(t);
        });
        connect(t, &RichEdit::keyDown, this, [this, t](QKeyEvent *e, bool *handled) {
            const bool consumed = elementKeyPressed(t, e);
            const bool dropped = handleWindowCharacter(e);
            *handled = consumed || dropped;
        });
        connect(t, &RichEdit::contextMenuRequested, this, [this, t](const QPoint &at) { editing().popup(t, at); });
    } else if (auto *l = qobject_cast<SingleLineEdit *>(element)) {
        connect(l, &SingleLineEdit::focusEntered, this, [this, l] { lineEntered(l); });
        connect(l, &SingleLineEdit::keyDown, this, [this, l](QKeyEvent *e, bool *handled) {
            const bool consumed = elementKeyPressed(l, e);
            const bool dropped = handleWindowCharacter(e);
            *handled = consumed || dropped;
        });
        connect(l, &SingleLineEdit::contextMenuRequested, this,
                [this, l](const QPoint &at) { editing().popup(l, at); });
    }
}

void MainWindow::fieldEntered(RichEdit *field)
{
    if (m_editing) // not while the window is taken down
        m_editing->setLastTextField(field);
}

void MainWindow::lineEntered(SingleLineEdit *line)
{
    if (m_editing)
        m_editing->setLastLine(line);
}

void MainWindow::fieldProtectChanging(RichEdit *field)
{
    // The change goes ahead; afterwards no text of the field is protected any more.
    QTextCursor all(field->document());
    all.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setProperty(RichEdit::ProtectedProperty, false);
    all.mergeCharFormat(f);
}

// ------------------------------------------------------------------ the element menu

void MainWindow::updateRichTextMenu()
{
    EditingSession &e = editing();
    QWidget *element = e.popupElement();
    if (!element)
        return;
    auto *field = qobject_cast<RichEdit *>(element);
    auto *line = qobject_cast<SingleLineEdit *>(element);
    auto act = [&e](const char *name) { return e.action(name); };

    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    const bool hasText = mime && mime->hasText();
    act("mnuPaste")->setEnabled(hasText);
    act("mnuPastePlainText")->setEnabled(hasText && !clipboardHoldsPage() && !clipboardHoldsCategory());

    const int selection = field ? field->selLength() : line ? line->selLength() : 0;
    act("mnuCut")->setEnabled(selection > 0);
    act("mnuCopy")->setEnabled(selection > 0);
    act("mnuUndo")->setEnabled(field ? field->canUndo() : line && line->isUndoAvailable());
    act("mnuRedo")->setEnabled(field && field->canRedo());

    const bool isField = field != nullptr;
    act("mnuFormat")->setVisible(isField);
    act("mnuRedo")->setVisible(isField);
    act("mnuCopyFormat")->setVisible(isField);
    act("mnuPasteFormat")->setVisible(isField);
    act("mnuPasteFormat")->setEnabled(e.formatCopied());

    for (const char *name : {"mnuBoldEnglish", "mnuItalicEnglish", "mnuStrikeoutEnglish"})
        act(name)->setVisible(true);
    for (const char *name : {"mnuBoldGerman", "mnuItalicGerman", "mnuStrikeoutGerman"})
        act(name)->setVisible(false);

    QAction *view = act("mnuMaximizeField");
    QAction *shrink = act("mnuMinimizeField");
    if (m_modes->isFreeformActive()) {
        view->setVisible(false);
    } else if (m_modes->isFullPageActive()) {
        view->setVisible(false);
        shrink->setVisible(true);
    } else {
        shrink->setVisible(false);
        const TPageGrid &g = m_pages->scaling().grid;
        const QRect area(g.areaLeft(), g.areaTop(), g.areaWidth(), g.areaHeight());
        const ElementKind kind = ElementKind(m_pages->getKindOfQuilloryElement(element));
        view->setVisible(kind == ElementKind::DescriptionLine
                         || (kind == ElementKind::TextField && element->geometry() != area));
    }
    const bool modesOff = !m_modes->isFreeformActive() && !m_modes->isFullPageActive();
    act("mnuFreeformDesignRichEdit")->setEnabled(modesOff);
    act("mnuPageDesignRichEdit")->setEnabled(modesOff);
}

// ------------------------------------------------------------------ formats

void MainWindow::toggleStyle(RichEdit *field, int styleFlag)
{
    if (!field || (!m_session->isModified() && !m_session->lockActualCategory()))
        return;
    RichEdit::CharFormat f = field->selectionCharFormat();
    f.style = textformat::toggled(f.style, styleFlag);
    field->setSelectionCharFormat(f, RichEdit::FieldStyle);
}

void MainWindow::changeFontSize(RichEdit *field, bool bigger)
{
    if (!field)
        return;
    RichEdit::CharFormat f = field->selectionCharFormat();
    const double size = bigger ? textformat::biggerFont(f.size) : textformat::smallerFont(f.size);
    // A text cannot be shown below one point.
    if (size < 1 || (!m_session->isModified() && !m_session->lockActualCategory()))
        return;
    f.size = size;
    field->setSelectionCharFormat(f, RichEdit::FieldSize);
}

void MainWindow::changeFirstIndent(RichEdit *field, bool indent)
{
    if (!field || (!m_session->isModified() && !m_session->lockActualCategory()))
        return;
    RichEdit::ParaFormat p = field->paragraphFormat();
    const int current = int(std::lround(p.firstIndent));
    p.firstIndent = indent ? textformat::indented(current) : textformat::unindented(current);
    field->setParagraphFormat(p, RichEdit::FieldFirstIndent);
}

void MainWindow::setAlignment(RichEdit *field, int alignment)
{
    if (!field || (!m_session->isModified() && !m_session->lockActualCategory()))
        return;
    RichEdit::ParaFormat p;
    p.alignment = RichEdit::Alignment(alignment);
    field->setParagraphFormat(p, RichEdit::FieldAlignment);
}

void MainWindow::toggleBullets(RichEdit *field)
{
    if (!field || (!m_session->isModified() && !m_session->lockActualCategory()))
        return;
    RichEdit::ParaFormat p = field->paragraphFormat();
    p.bullets = !p.bullets;
    p.firstIndent = p.bullets ? textformat::kBulletIndent : 0;
    field->setParagraphFormat(p, RichEdit::FieldBullets | RichEdit::FieldFirstIndent);
}

void MainWindow::restoreStandardFormat(RichEdit *field)
{
    if (!field || !m_session->lockActualCategory())
        return;
    RichEdit::ParaFormat p; // left, no indents, no bullets, single spacing
    field->setParagraphFormat(p, RichEdit::AllParaFields);
    RichEdit::CharFormat f;
    f.name = user().userFontMain;
    f.size = std::max(1, m_pages->textFontSize());
    f.color = field->palette().color(QPalette::WindowText);
    f.charset = 1; // the default character set
    f.pitch = 0;
    f.style = 0;
    f.isProtected = false;
    f.backColor.reset();
    field->setSelectionCharFormat(f, RichEdit::AllFields);
}

void MainWindow::setTextColor(QWidget *element, const QColor &color)
{
    if (auto *t = qobject_cast<RichEdit *>(element)) {
        const int start = t->selStart();
        const int length = t->selLength();
        if (length <= 0 || !selectionHasOtherColor(t, start, length, color))
            return;
        if (!m_session->lockActualCategory())
            return;
        RichEdit::CharFormat f;
        f.color = color;
        t->setSelectionCharFormat(f, RichEdit::FieldColor);
    } else if (auto *l = qobject_cast<SingleLineEdit *>(element)) {
        if (!m_session->lockActualCategory())
            return;
        const int caret = l->cursorPosition();
        l->setFontColor(color);
        l->setCursorPosition(caret);
        l->deselect();
    }
}

void MainWindow::setBackgroundColor(QWidget *element, const QColor &color)
{
    if (!element || !m_session->lockActualCategory())
        return;
    if (auto *t = qobject_cast<RichEdit *>(element)) {
        QPalette p = t->palette();
        p.setColor(QPalette::Base, color);
        t->setPalette(p);
        const int caret = t->textCursor().position();
        t->selectAll();
        RichEdit::CharFormat f;
        t->setSelectionCharFormat(f, RichEdit::FieldBackColor);
        t->setSelection(caret, 0);
    } else if (auto *l = qobject_cast<SingleLineEdit *>(element)) {
        l->setBackgroundColor(color);
    }
}

void MainWindow::copyFormat()
{
    auto *t = qobject_cast<RichEdit *>(editing().popupElement());
    if (!t)
        return;
    EditingSession::CopiedFormat c = editing().copiedFormat();
    const RichEdit::CharFormat f = t->selectionCharFormat();
    c.size = f.size;
    c.color = f.color;
    c.style = f.style;
    c.fontName = f.name;
    c.charset = f.charset;
    c.pitch = f.pitch;
    // The paragraph comes from the field that had the focus last, which is the field the
    // menu was opened on unless a line had the focus since.
    RichEdit *source = editing().lastTextField() ? editing().lastTextField() : t;
    const RichEdit::ParaFormat p = source->paragraphFormat();
    c.firstIndent = p.firstIndent;
    c.leftIndent = p.leftIndent;
    c.rightIndent = p.rightIndent;
    c.bullets = p.bullets;
    c.alignment = int(p.alignment);
    editing().copiedFormat() = c;
    editing().setFormatCopied();
}

void MainWindow::pasteFormat()
{
    pasteCopiedFormat(qobject_cast<RichEdit *>(editing().popupElement()));
}

void MainWindow::pasteCopiedFormat(RichEdit *t)
{
    if (!t || !editing().formatCopied() || !m_session->lockActualCategory())
        return;
    const EditingSession::CopiedFormat &c = editing().copiedFormat();
    RichEdit::CharFormat f;
    f.size = c.size;
    f.color = c.color;
    f.style = c.style;
    f.name = c.fontName;
    f.charset = c.charset;
    f.pitch = c.pitch;
    int mask = RichEdit::FieldColor | RichEdit::FieldStyle | RichEdit::FieldName | RichEdit::FieldCharset
        | RichEdit::FieldPitch;
    if (f.size >= 1)
        mask |= RichEdit::FieldSize;
    t->setSelectionCharFormat(f, mask);
    RichEdit::ParaFormat p;
    p.firstIndent = c.firstIndent;
    p.leftIndent = c.leftIndent;
    p.rightIndent = c.rightIndent;
    p.bullets = c.bullets;
    p.alignment = RichEdit::Alignment(c.alignment);
    t->setParagraphFormat(p, RichEdit::FieldFirstIndent | RichEdit::FieldLeftIndent | RichEdit::FieldRightIndent
                                 | RichEdit::FieldBullets | RichEdit::FieldAlignment);
}

// ------------------------------------------------------------------ clipboard

void MainWindow::pasteIntoField()
{
    if (clipboardHoldsCategory()) {
        pasteCategory();
        return;
    }
    if (!clipboardHoldsPage()) {
        QWidget *element = editing().popupElement();
        if (auto *t = qobject_cast<RichEdit *>(element))
            t->pasteEdit();
        else if (auto *l = qobject_cast<SingleLineEdit *>(element))
            l->pasteEdit();
        return;
    }
    if (m_pages->pageCount() >= kMaxPages) {
        showErrorMessage(QString(kPageLimitText).replace(QLatin1String("%s"), QString::number(kMaxPages)));
        return;
    }
    m_modes->leave();
    m_search->stop();
    pastePage();
}

void MainWindow::pasteTextOnly()
{
    if (!m_session->lockActualCategory())
        return;
    if (RichEdit *t = editing().lastTextField()) {
        if (t->isVisible())
            restoreStandardFormat(t);
        t->replaceSelection(cleanedPlainText(QGuiApplication::clipboard()->text()));
        t->ensureCursorVisible();
    } else if (SingleLineEdit *l = editing().lastLine(); l && l->isVisible()) {
        l->pasteEdit();
    }
}

void MainWindow::descriptionPressed(QWidget *element, Qt::MouseButton button)
{
    Q_UNUSED(element);
    if (button == Qt::LeftButton)
        m_search->stop();
}
