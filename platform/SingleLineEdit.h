#pragma once
// Title and description lines: a one-line edit with text and background colours and the
// events the page code wires (change, double click, focus entered, key down, mouse down).
#include <QColor>
#include <QLineEdit>
#include <QMouseEvent>

class SingleLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit SingleLineEdit(QWidget *parent = nullptr);

    QColor fontColor() const;
    void setFontColor(const QColor &color);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    // Empty text, black on white.
    void clearToDefault();

    int selStart() const;
    int selLength() const;
    void setSelection(int start, int length) { QLineEdit::setSelection(start, length); }

    // Editing commands that ask first, as typing does; nothing happens when refused.
    void undoEdit();
    void cutEdit();
    void pasteEdit();

Q_SIGNALS:
    void changed();
    void doubleClicked();
    void focusEntered();
    void keyDown(QKeyEvent *event, bool *handled);
    // Raised before a user edit changes the text; set *allow to false to refuse it.
    void aboutToEdit(bool *allow);
    void mouseDown(QMouseEvent *event);
    // Raised instead of opening the standard context menu, when something is connected.
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool permitEdit();
};
