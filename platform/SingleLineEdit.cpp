/*
 * A one-line edit whose user edits all pass through permitEdit first: typing, the cut, paste,
 * undo, redo, backspace and delete keys, committed input method text, drops, the standard context
 * menu's editing actions and the undoEdit, cutEdit and pasteEdit commands. permitEdit emits
 * aboutToEdit with a flag a connected slot may clear to refuse the edit. Key presses are offered
 * to keyDown listeners before any of this. The text and background colours live in the widget's
 * palette, as its Text and Base roles.
 */
#include "platform/SingleLineEdit.h"
#include "platform/EditMenu.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>

#include <limits>
#include <memory>

SingleLineEdit::SingleLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setFrame(true);
    // A line holds whatever the category file gives it; Qt's default limit would cut a long
    // title short without a word, and the next save would lose the rest.
    setMaxLength(std::numeric_limits<int>::max());
    // Starts black on white, the same state clearToDefault returns to.
    setBackgroundColor(Qt::white);
    setFontColor(Qt::black);
    // textChanged also fires for changes made in code, so changed is raised for setText and clear
    // as well as for typing.
    connect(this, &QLineEdit::textChanged, this, &SingleLineEdit::changed);
}

QColor SingleLineEdit::fontColor() const
{
    return palette().color(QPalette::Text);
}

void SingleLineEdit::setFontColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

QColor SingleLineEdit::backgroundColor() const
{
    return palette().color(QPalette::Base);
}

void SingleLineEdit::setBackgroundColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void SingleLineEdit::clearToDefault()
{
    clear();
    setFontColor(Qt::black);
    setBackgroundColor(Qt::white);
}

int SingleLineEdit::selStart() const
{
    // With no selection this gives the cursor position, so a caller gets an insertion point:
    // cursor at 4 with nothing selected gives 4, and selLength gives 0.
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int SingleLineEdit::selLength() const
{
    return int(selectedText().size());
}

void SingleLineEdit::keyPressEvent(QKeyEvent *event)
{
    // A keyDown listener that sets handled takes the key over completely; QLineEdit never sees it.
    bool handled = false;
    Q_EMIT keyDown(event, &handled);
    if (handled) {
        event->accept();
        return;
    }
    // Only keys that change the text ask first; moving, selecting and copying pass without asking.
    // Backspace and Delete count by key code, whatever modifiers are held.
    const bool edits = event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete || EditMenu::typesText(event);
    // A read-only line does not ask. A refused key is accepted, so it goes no further.
    if (edits && !isReadOnly() && !permitEdit()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool SingleLineEdit::permitEdit()
{
    // True unless a slot clears it, so with nothing connected to aboutToEdit every edit goes
    // through.
    bool allow = true;
    Q_EMIT aboutToEdit(&allow);
    return allow;
}

void SingleLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // When something is connected, the signal replaces the standard menu entirely.
    if (isSignalConnected(QMetaMethod::fromSignal(&SingleLineEdit::contextMenuRequested))) {
        event->accept();
        Q_EMIT contextMenuRequested(event->globalPos());
        return;
    }
    // The standard menu, but its editing commands ask before they change the text.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    EditMenu::guardActions(menu.get(), this, [this] { return permitEdit(); },
                           {{"edit-undo", [this] { undo(); }},
                            {"edit-redo", [this] { redo(); }},
                            {"edit-cut", [this] { cut(); }},
                            {"edit-paste", [this] { paste(); }},
                            {"edit-delete", [this] { del(); }}});
    // exec blocks until the menu closes; the unique_ptr deletes the menu afterwards.
    menu->exec(event->globalPos());
}

void SingleLineEdit::undoEdit()
{
    // Asks only when there is something to undo, so a listener is never asked about an edit that
    // could not happen.
    if (isUndoAvailable() && permitEdit())
        undo();
}

void SingleLineEdit::cutEdit()
{
    // Likewise cutting asks only when there is a selection; pasting below asks every time.
    if (hasSelectedText() && permitEdit())
        cut();
}

void SingleLineEdit::pasteEdit()
{
    if (permitEdit())
        paste();
}

void SingleLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Preedit composition passes without asking; only text the input method commits asks.
    if (!event->commitString().isEmpty() && !permitEdit()) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void SingleLineEdit::dropEvent(QDropEvent *event)
{
    if (!permitEdit()) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

void SingleLineEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler runs first, so the word is already selected when doubleClicked listeners
    // run.
    QLineEdit::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
}

void SingleLineEdit::mousePressEvent(QMouseEvent *event)
{
    // Listeners see the cursor and selection as they were before the press moves them.
    Q_EMIT mouseDown(event);
    QLineEdit::mousePressEvent(event);
}

void SingleLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT focusEntered();
}
