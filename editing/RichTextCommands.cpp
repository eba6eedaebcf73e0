// The element menu and the rich-text commands of the page elements: character and paragraph
// formats, colours, Copy/Paste Format, the clipboard commands and protected text.
#include "editing/RichTextCommands.h"

#include "layout/FullPageView.h"
#include "layout/PageModes.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "editing/EditingSession.h"
#include "editing/TextFormatRules.h"
#include "editing/clipboard/PageClipboard.h"
#include "navigation/CategorySearch.h"
#include "platform/Messages.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "settings/UserSettings.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

// Holds a literal %s that pasteIntoField replaces with kMaxPages before showing the text; the \r\n
// line break is part of the message as shown.
const QString kPageLimitText = QStringLiteral(
    "It is not possible to insert a new page because\r\nthe maximum of %s pages has been reached.");

// Text from the clipboard as the field takes it: line breaks of any system become the
// field's, other control characters (a NUL from a binary copy, say) are left out.
QString cleanedPlainText(QString text)
{
    // Pairs are turned into \n first, then any lone \r. In the other order, "a\r\nb" would become
    // "a\n\nb", with an extra empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QString out;
    out.reserve(text.size());
    // Keeps \n, \t and every character at or above 0x20, and drops the rest. Example: "a\r\nb\rc"
    // followed by a NUL gives "a\nb\nc".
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
    // Starts at the block that holds start and stops at the first block that begins at or after
    // end. Example: start 3 and length 4 give end 7, so a block beginning at 7 is not read.
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        // The paragraph mark between two blocks is a character of the selection too; it
        // takes the block's own format, which carries no colour of its own.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Skips fragments wholly outside the range. A fragment at 5 with length 10 is read for
            // [3, 7), because 5 < 7 and 15 > 3.
            if (frag.position() >= end || frag.position() + frag.length() <= start)
                continue;
            const QBrush fg = frag.charFormat().foreground();
            // A fragment with no foreground brush counts as the palette's text colour, so black
            // text set explicitly and unformatted black text compare equal.
            const QColor c = fg.style() == Qt::NoBrush ? fallback : fg.color();
            // Compares only rgb(), so two colours that differ only in alpha count as the same.
            if (c.rgb() != color.rgb())
                return true;
        }
    }
    return false;
}

QIcon swatch(QRgb rgb)
{
    // Draws a 16 by 16 icon filled with the item's colour, with a grey outline along its edge
    // pixels, so that white and silver items stay visible against the menu.
    QPixmap p(16, 16);
    p.fill(QColor::fromRgb(rgb));
    QPainter painter(&p);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, 15, 15);
    return QIcon(p);
}

} // namespace

RichTextCommands::RichTextCommands(QWidget &window, PageStack &pages, CategorySession &session,
                                   UserSettings &settings, PageModes &modes, CategorySearch &search,
                                   Messages &messages, EditingSession &editing, PageClipboard &clipboard)
    : m_pages(pages),
      m_session(session),
      m_settings(settings),
      m_modes(modes),
      m_search(search),
      m_messages(messages),
      m_editing(editing),
      m_clipboard(clipboard)
{
    // The menu is built before any element is wired, because popup and action() use m_menu right
    // away.
    createMenu(window);
    // A click on a tab forgets the element that last had the focus.
    connect(m_pages.tabs(), &TabSet::tabClicked, this, [this] { m_editing.clearLastElements(); });
}

RichTextCommands::~RichTextCommands() = default;

// ------------------------------------------------------------------ element events

void RichTextCommands::wireElement(QWidget *element)
{
    // Only RichEdit and SingleLineEdit get connections. Any other widget passed here gets no menu
    // and no focus tracking.
    if (auto *t = qobject_cast<RichEdit *>(element)) {
        connect(t, &RichEdit::focusEntered, this, [this, t] { fieldEntered(t); });
        // The protection change is always allowed; the field's protection is then cleared as a
        // whole.
        connect(t, &RichEdit::protectChange, this, [this, t](int, int, bool *allow) {
            *allow = true;
            fieldProtectChanging(t);
        });
        connect(t, &RichEdit::contextMenuRequested, this, [this, t](const QPoint &at) { popup(t, at); });
    } else if (auto *l = qobject_cast<SingleLineEdit *>(element)) {
        connect(l, &SingleLineEdit::focusEntered, this, [this, l] { lineEntered(l); });
        connect(l, &SingleLineEdit::contextMenuRequested, this, [this, l](const QPoint &at) { popup(l, at); });
    }
}

void RichTextCommands::fieldEntered(RichEdit *field)
{
    m_editing.setLastTextField(field);
}

void RichTextCommands::lineEntered(SingleLineEdit *line)
{
    m_editing.setLastLine(line);
}

void RichTextCommands::fieldProtectChanging(RichEdit *field)
{
    // The change goes ahead; afterwards no text of the field is protected any more.
    QTextCursor all(field->document());
    all.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setProperty(RichEdit::ProtectedProperty, false);
    // Merging changes only the protected property and keeps each character's font, colour and
    // style. Because the cursor selects the whole document, text outside the current selection is
    // unprotected too.
    all.mergeCharFormat(f);
}

// ------------------------------------------------------------------ the element menu

QAction *RichTextCommands::action(const char *name) const
{
    // Looks the action up by object name, recursively, so items in the Font Format and colour
    // submenus are found too. An unknown name gives null, and updateRichTextMenu calls its result
    // directly, so the names here must match those set in createMenu.
    return m_menu->findChild<QAction *>(QLatin1String(name));
}

void RichTextCommands::popup(QWidget *element, const QPoint &globalPos, bool wait)
{
    if (!element)
        return;
    // Set before updateRichTextMenu, which reads the element from m_popup. The QPointer becomes
    // null by itself if the element is destroyed while the menu is open.
    m_popup = element;
    updateRichTextMenu();
    if (!wait) {
        // The menu stays open after this returns, and m_popup keeps the element so that a later
        // triggered item still finds it.
        m_menu->popup(globalPos);
        return;
    }
    // Blocks until the menu closes. Any item triggered meanwhile runs while m_popup still holds
    // the element, and m_popup is cleared only afterwards.
    m_menu->exec(globalPos);
    m_popup = nullptr;
}

void RichTextCommands::createMenu(QWidget &window)
{
    m_menu = new QMenu(&window);
    m_menu->setObjectName(QStringLiteral("pmnRichTextMenu"));
    // Gives each action an object name so that action() and updateRichTextMenu can reach it by
    // that name.
    auto add = [this](QMenu *menu, const char *name, const QString &caption, auto handler) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto field = [this] { return qobject_cast<RichEdit *>(m_popup.data()); };
    // Wraps a field command so that it looks at m_popup when triggered, not when built. On a
    // SingleLineEdit, or after the element is gone, it does nothing.
    auto onField = [field](auto command) {
        return [field, command] {
            if (RichEdit *t = field())
                command(t);
        };
    };

    add(m_menu, "mnuUndo", QStringLiteral("&Undo"), [this] {
        if (auto *t = qobject_cast<RichEdit *>(m_popup.data()))
            t->undoEdit();
        else if (auto *l = qobject_cast<SingleLineEdit *>(m_popup.data()))
            l->undoEdit();
    });
    add(m_menu, "mnuRedo", QStringLiteral("&Redo"), onField([](RichEdit *t) { t->redoEdit(); }));
    m_menu->addSeparator();

    QMenu *format = m_menu->addMenu(QStringLiteral("Fo&nt Format"));
    format->setObjectName(QStringLiteral("mnuFormatMenu"));
    format->menuAction()->setObjectName(QStringLiteral("mnuFormat"));
    auto style = [this, onField](int flag) {
        return onField([this, flag](RichEdit *t) { toggleStyle(t, flag); });
    };
    add(format, "mnuBoldEnglish", QStringLiteral("&Bold"), style(RichEdit::Bold));
    // The German items start hidden, and updateRichTextMenu hides them again on each opening, so
    // only the English captions are shown.
    add(format, "mnuBoldGerman", QStringLiteral("&Fett"), style(RichEdit::Bold))->setVisible(false);
    add(format, "mnuItalicEnglish", QStringLiteral("&Italic"), style(RichEdit::Italic));
    add(format, "mnuItalicGerman", QStringLiteral("&Kursiv"), style(RichEdit::Italic))->setVisible(false);
    add(format, "mnuUnderline", QStringLiteral("&Underline"), style(RichEdit::Underline));
    add(format, "mnuStrikeoutEnglish", QStringLiteral("&Strike"), style(RichEdit::StrikeOut));
    add(format, "mnuStrikeoutGerman", QStringLiteral("&Durchgestrichen"), style(RichEdit::StrikeOut))
        ->setVisible(false);
    format->addSeparator();
    add(format, "mnuLeftJustified", QStringLiteral("&Left justified"),
        onField([this](RichEdit *t) { setAlignment(t, int(RichEdit::Alignment::Left)); }));
    add(format, "mnuCenter", QStringLiteral("C&enter"),
        onField([this](RichEdit *t) { setAlignment(t, int(RichEdit::Alignment::Center)); }));
    format->addSeparator();
    add(format, "mnuIndent", QStringLiteral("&Indent"), onField([this](RichEdit *t) { changeFirstIndent(t, true); }));
    add(format, "mnuUnIndent", QStringLiteral("U&n-Indent"),
        onField([this](RichEdit *t) { changeFirstIndent(t, false); }));
    add(format, "mnuBullets", QStringLiteral("Bu&llets"), onField([this](RichEdit *t) { toggleBullets(t); }));
    format->addSeparator();
    add(format, "mnuFontbigger", QStringLiteral("&Font bigger"), onField([this](RichEdit *t) { changeFontSize(t, true); }));
    add(format, "mnuFontSmaller", QStringLiteral("Font s&maller"),
        onField([this](RichEdit *t) { changeFontSize(t, false); }));
    format->addSeparator();
    add(format, "mnuFontStandard", QStringLiteral("&Restore Standard"),
        onField([this](RichEdit *t) { restoreStandardFormat(t); }));

    QMenu *colors = m_menu->addMenu(QStringLiteral("Font &Color"));
    colors->setObjectName(QStringLiteral("mnuColorMenu"));
    colors->menuAction()->setObjectName(QStringLiteral("mnuColor"));
    for (const textformat::ColorItem &item : textformat::textColors()) {
        // Puts a separator before the black item and before the white item, splitting the text
        // colours into three groups.
        if (qstrcmp(item.name, "mnuColorBlack") == 0 || qstrcmp(item.name, "mnuColorWhite") == 0)
            colors->addSeparator();
        const QColor c = QColor::fromRgb(item.rgb);
        // Each item captures its own colour. setTextColor handles both element kinds, so this
        // lambda does not go through onField.
        add(colors, item.name, QString::fromLatin1(item.caption), [this, c] {
            if (m_popup)
                setTextColor(m_popup, c);
        })->setIcon(swatch(item.rgb));
    }
    QMenu *backgrounds = m_menu->addMenu(QStringLiteral("&Background Color"));
    backgrounds->setObjectName(QStringLiteral("mnuBackgroundColorMenu"));
    backgrounds->menuAction()->setObjectName(QStringLiteral("mnuBackgroundColor"));
    for (const textformat::ColorItem &item : textformat::backgroundColors()) {
        const QColor c = QColor::fromRgb(item.rgb);
        add(backgrounds, item.name, QString::fromLatin1(item.caption), [this, c] {
            if (m_popup)
                setBackgroundColor(m_popup, c);
        })->setIcon(swatch(item.rgb));
    }
    m_menu->addSeparator();

    add(m_menu, "mnuCopyFormat", QStringLiteral("Cop&y Format"), [this] { copyFormat(); });
    add(m_menu, "mnuPasteFormat", QStringLiteral("Pas&te Format"), [this] { pasteFormat(); });
    m_menu->addSeparator();
    QAction *freeform = add(m_menu, "mnuFreeformDesignRichEdit", QStringLiteral("&Freeform Design"),
                            [this] { m_modes.startFreeform(); });
    // The key itself is handled with the window's keys; the menu only names it.
    freeform->setShortcut(QKeySequence(Qt::Key_F5));
    freeform->setShortcutContext(Qt::WidgetShortcut);
    add(m_menu, "mnuPageDesignRichEdit", QStringLiteral("Page &Design"), [this] { Q_EMIT pageDesignRequested(); });
    m_menu->addSeparator();
    add(m_menu, "mnuMaximizeField", QStringLiteral("V&iew full page"), [this] {
        if (m_popup)
            m_modes.fullPage().turnOn(m_popup);
    });
    add(m_menu, "mnuMinimizeField", QStringLiteral("Minimi&ze full page view"), [this] { m_modes.fullPage().turnOff(); });
    m_menu->addSeparator();
    add(m_menu, "mnuCut", QStringLiteral("&Cut"), [this] {
        if (auto *t = qobject_cast<RichEdit *>(m_popup.data()))
            t->cutEdit();
        else if (auto *l = qobject_cast<SingleLineEdit *>(m_popup.data()))
            l->cutEdit();
    });
    add(m_menu, "mnuCopy", QStringLiteral("C&opy"), [this] {
        if (auto *t = qobject_cast<RichEdit *>(m_popup.data()))
            t->copy();
        else if (auto *l = qobject_cast<SingleLineEdit *>(m_popup.data()))
            l->copy();
    });
    add(m_menu, "mnuPaste", QStringLiteral("&Paste"), [this] { pasteIntoField(); });
    add(m_menu, "mnuPastePlainText", QStringLiteral("Paste (&Text only)"), [this] { pasteTextOnly(); });
}

void RichTextCommands::updateRichTextMenu()
{
    QWidget *element = m_popup;
    if (!element)
        return;
    auto *field = qobject_cast<RichEdit *>(element);
    auto *line = qobject_cast<SingleLineEdit *>(element);
    auto act = [this](const char *name) { return action(name); };

    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    const bool hasText = mime && mime->hasText();
    act("mnuPaste")->setEnabled(hasText);
    // Plain-text paste is disabled while the clipboard holds a page or a category, even when it
    // also carries text.
    act("mnuPastePlainText")->setEnabled(hasText && !PageClipboard::holdsPage() && !PageClipboard::holdsCategory());

    // A widget that is neither kind counts as having no selection, so Cut and Copy are disabled
    // for it.
    const int selection = field ? field->selLength() : line ? line->selLength() : 0;
    act("mnuCut")->setEnabled(selection > 0);
    act("mnuCopy")->setEnabled(selection > 0);
    // Undo uses the field's canUndo or the line's isUndoAvailable. Redo exists only for fields and
    // is hidden for lines.
    act("mnuUndo")->setEnabled(field ? field->canUndo() : line && line->isUndoAvailable());
    act("mnuRedo")->setEnabled(field && field->canRedo());

    const bool isField = field != nullptr;
    act("mnuFormat")->setVisible(isField);
    act("mnuRedo")->setVisible(isField);
    act("mnuCopyFormat")->setVisible(isField);
    act("mnuPasteFormat")->setVisible(isField);
    act("mnuPasteFormat")->setEnabled(m_editing.formatCopied());

    for (const char *name : {"mnuBoldEnglish", "mnuItalicEnglish", "mnuStrikeoutEnglish"})
        act(name)->setVisible(true);
    for (const char *name : {"mnuBoldGerman", "mnuItalicGerman", "mnuStrikeoutGerman"})
        act(name)->setVisible(false);

    QAction *view = act("mnuMaximizeField");
    QAction *shrink = act("mnuMinimizeField");
    // In freeform mode the view item is hidden, and the minimize item keeps whatever visibility it
    // had before.
    if (m_modes.isFreeformActive()) {
        view->setVisible(false);
    } else if (m_modes.isFullPageActive()) {
        view->setVisible(false);
        shrink->setVisible(true);
    } else {
        shrink->setVisible(false);
        const TPageGrid &g = m_pages.scaling().grid;
        const QRect area(g.areaLeft(), g.areaTop(), g.areaWidth(), g.areaHeight());
        const ElementKind kind = ElementKind(m_pages.getKindOfQuilloryElement(element));
        // A description line can always be shown as a full page. A text field can be shown that
        // way only when its geometry differs from the page grid's area, so a field that already
        // fills the area does not offer it.
        view->setVisible(kind == ElementKind::DescriptionLine
                         || (kind == ElementKind::TextField && element->geometry() != area));
    }
    const bool modesOff = !m_modes.isFreeformActive() && !m_modes.isFullPageActive();
    act("mnuFreeformDesignRichEdit")->setEnabled(modesOff);
    act("mnuPageDesignRichEdit")->setEnabled(modesOff);
}

// ------------------------------------------------------------------ formats

void RichTextCommands::toggleStyle(RichEdit *field, int styleFlag)
{
    // The lock is asked for only while the session is not yet modified. If that request fails, the
    // field is left unchanged.
    if (!field || (!m_session.isModified() && !m_session.lockActualCategory()))
        return;
    RichEdit::CharFormat f = field->selectionCharFormat();
    f.style = textformat::toggled(f.style, styleFlag);
    field->setSelectionCharFormat(f, RichEdit::FieldStyle);
}

void RichTextCommands::changeFontSize(RichEdit *field, bool bigger)
{
    if (!field)
        return;
    RichEdit::CharFormat f = field->selectionCharFormat();
    // Example: size 12 gives 13 with bigger, and 11 with smaller.
    const double size = bigger ? textformat::biggerFont(f.size) : textformat::smallerFont(f.size);
    // A text cannot be shown below one point.
    if (size < 1 || (!m_session.isModified() && !m_session.lockActualCategory()))
        return;
    f.size = size;
    field->setSelectionCharFormat(f, RichEdit::FieldSize);
}

void RichTextCommands::changeFirstIndent(RichEdit *field, bool indent)
{
    if (!field || (!m_session.isModified() && !m_session.lockActualCategory()))
        return;
    RichEdit::ParaFormat p = field->paragraphFormat();
    // The indent is rounded to a whole unit before stepping. Example: 14.6 becomes 15, which
    // indents to 25 or unindents to 5; a value of 7 unindents to 0.
    const int current = int(std::lround(p.firstIndent));
    p.firstIndent = indent ? textformat::indented(current) : textformat::unindented(current);
    field->setParagraphFormat(p, RichEdit::FieldFirstIndent);
}

void RichTextCommands::setAlignment(RichEdit *field, int alignment)
{
    if (!field || (!m_session.isModified() && !m_session.lockActualCategory()))
        return;
    // A default ParaFormat is used, but the mask means only the alignment is written, so indents
    // and bullets stay as they are.
    RichEdit::ParaFormat p;
    p.alignment = RichEdit::Alignment(alignment);
    field->setParagraphFormat(p, RichEdit::FieldAlignment);
}

void RichTextCommands::toggleBullets(RichEdit *field)
{
    if (!field || (!m_session.isModified() && !m_session.lockActualCategory()))
        return;
    RichEdit::ParaFormat p = field->paragraphFormat();
    p.bullets = !p.bullets;
    // Turning bullets on sets the first-line indent to 5, and turning them off sets it to 0. Both
    // fields are written, so any earlier first-line indent is lost.
    p.firstIndent = p.bullets ? textformat::kBulletIndent : 0;
    field->setParagraphFormat(p, RichEdit::FieldBullets | RichEdit::FieldFirstIndent);
}

void RichTextCommands::restoreStandardFormat(RichEdit *field)
{
    // Unlike the style commands, this asks for the lock even when the session is already modified.
    if (!field || !m_session.lockActualCategory())
        return;
    RichEdit::ParaFormat p; // left, no indents, no bullets, single spacing
    field->setParagraphFormat(p, RichEdit::AllParaFields);
    RichEdit::CharFormat f;
    f.name = m_settings.values().userFontMain;
    // A text font size below 1 is raised to 1. Example: 0 becomes 1.
    f.size = std::max(1, m_pages.textFontSize());
    f.color = field->palette().color(QPalette::WindowText);
    f.charset = 1; // the default character set
    f.pitch = 0;
    f.style = 0;
    f.isProtected = false;
    f.backColor.reset();
    field->setSelectionCharFormat(f, RichEdit::AllFields);
}

void RichTextCommands::setTextColor(QWidget *element, const QColor &color)
{
    if (auto *t = qobject_cast<RichEdit *>(element)) {
        const int start = t->selStart();
        const int length = t->selLength();
        // Returns before asking for the lock when nothing is selected or when every selected
        // character already has this colour, so a no-op never locks the category.
        if (length <= 0 || !selectionHasOtherColor(t, start, length, color))
            return;
        if (!m_session.lockActualCategory())
            return;
        RichEdit::CharFormat f;
        f.color = color;
        t->setSelectionCharFormat(f, RichEdit::FieldColor);
    } else if (auto *l = qobject_cast<SingleLineEdit *>(element)) {
        if (!m_session.lockActualCategory())
            return;
        // A line takes one colour for its whole text. The caret is put back afterwards and the
        // selection is dropped.
        const int caret = l->cursorPosition();
        l->setFontColor(color);
        l->setCursorPosition(caret);
        l->deselect();
    }
}

void RichTextCommands::setBackgroundColor(QWidget *element, const QColor &color)
{
    if (!element || !m_session.lockActualCategory())
        return;
    if (auto *t = qobject_cast<RichEdit *>(element)) {
        // The field's background comes from the palette's Base colour. The whole text is then
        // selected, and the background field of a default CharFormat is written over it.
        QPalette p = t->palette();
        p.setColor(QPalette::Base, color);
        t->setPalette(p);
        const int caret = t->textCursor().position();
        t->selectAll();
        RichEdit::CharFormat f;
        t->setSelectionCharFormat(f, RichEdit::FieldBackColor);
        // Puts the caret back where it was, with no selection, after the select-all above.
        t->setSelection(caret, 0);
    } else if (auto *l = qobject_cast<SingleLineEdit *>(element)) {
        l->setBackgroundColor(color);
    }
}

void RichTextCommands::copyFormat()
{
    auto *t = qobject_cast<RichEdit *>(m_popup.data());
    if (!t)
        return;
    // Starts from the format already stored, so any member of CopiedFormat not set here keeps its
    // earlier value.
    EditingSession::CopiedFormat c = m_editing.copiedFormat();
    const RichEdit::CharFormat f = t->selectionCharFormat();
    c.size = f.size;
    c.color = f.color;
    c.style = f.style;
    c.fontName = f.name;
    c.charset = f.charset;
    c.pitch = f.pitch;
    // The paragraph comes from the field that had the focus last, which is the field the
    // menu was opened on unless a line had the focus since.
    RichEdit *source = m_editing.lastTextField() ? m_editing.lastTextField() : t;
    // Character values come from the popup field's selection, while paragraph values come from
    // this source field.
    const RichEdit::ParaFormat p = source->paragraphFormat();
    c.firstIndent = p.firstIndent;
    c.leftIndent = p.leftIndent;
    c.rightIndent = p.rightIndent;
    c.bullets = p.bullets;
    c.alignment = int(p.alignment);
    m_editing.copiedFormat() = c;
    // Only after this does Paste Format become enabled in updateRichTextMenu and take effect in
    // pasteCopiedFormat.
    m_editing.setFormatCopied();
}

void RichTextCommands::pasteFormat()
{
    pasteCopiedFormat(qobject_cast<RichEdit *>(m_popup.data()));
}

void RichTextCommands::pasteCopiedFormat(RichEdit *t)
{
    if (!t || !m_editing.formatCopied() || !m_session.lockActualCategory())
        return;
    const EditingSession::CopiedFormat &c = m_editing.copiedFormat();
    RichEdit::CharFormat f;
    f.size = c.size;
    f.color = c.color;
    f.style = c.style;
    f.name = c.fontName;
    f.charset = c.charset;
    f.pitch = c.pitch;
    int mask = RichEdit::FieldColor | RichEdit::FieldStyle | RichEdit::FieldName | RichEdit::FieldCharset
        | RichEdit::FieldPitch;
    // A copied size below 1 leaves the sizes in the selection as they are, while every other
    // character field is still pasted.
    if (f.size >= 1)
        mask |= RichEdit::FieldSize;
    t->setSelectionCharFormat(f, mask);
    RichEdit::ParaFormat p;
    p.firstIndent = c.firstIndent;
    p.leftIndent = c.leftIndent;
    p.rightIndent = c.rightIndent;
    p.bullets = c.bullets;
    p.alignment = RichEdit::Alignment(c.alignment);
    // All five stored paragraph values are applied, replacing the paragraph's indents, bullets and
    // alignment together.
    t->setParagraphFormat(p, RichEdit::FieldFirstIndent | RichEdit::FieldLeftIndent | RichEdit::FieldRightIndent
                                 | RichEdit::FieldBullets | RichEdit::FieldAlignment);
}

// ------------------------------------------------------------------ clipboard

void RichTextCommands::pasteIntoField()
{
    // The order of checks is category, then plain text or rich text, then page. A clipboard
    // holding a category never reaches the element's own paste.
    if (PageClipboard::holdsCategory()) {
        m_clipboard.pasteCategory();
        return;
    }
    if (!PageClipboard::holdsPage()) {
        QWidget *element = m_popup;
        if (auto *t = qobject_cast<RichEdit *>(element))
            t->pasteEdit();
        else if (auto *l = qobject_cast<SingleLineEdit *>(element))
            l->pasteEdit();
        return;
    }
    // Example: when the page count already equals kMaxPages, the error is shown with %s replaced
    // by that number, and nothing is pasted.
    if (m_pages.pageCount() >= kMaxPages) {
        m_messages.showErrorMessage(QString(kPageLimitText).replace(QLatin1String("%s"), QString::number(kMaxPages)));
        return;
    }
    // Any active page mode is left and the search is stopped before the page is inserted.
    m_modes.leave();
    m_search.stop();
    m_clipboard.pastePage();
}

void RichTextCommands::pasteTextOnly()
{
    // The lock comes first. If it fails, nothing is pasted, into a field or a line.
    if (!m_session.lockActualCategory())
        return;
    // The target is the element that last had the focus, not m_popup, so this also works when
    // triggered from outside the menu.
    if (RichEdit *t = m_editing.lastTextField()) {
        // Resetting to the standard format first makes the pasted text take it. A hidden field
        // still has its selection replaced, but without that reset.
        if (t->isVisible())
            restoreStandardFormat(t);
        t->replaceSelection(cleanedPlainText(QGuiApplication::clipboard()->text()));
        t->ensureCursorVisible();
    } else if (SingleLineEdit *l = m_editing.lastLine(); l && l->isVisible()) {
        l->pasteEdit();
    }
}

void RichTextCommands::descriptionPressed(QWidget *element, Qt::MouseButton button)
{
    Q_UNUSED(element);
    // Only a left-button press stops the search; other buttons and the element itself are ignored.
    if (button == Qt::LeftButton)
        m_search.stop();
}
