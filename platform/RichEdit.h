#pragma once
// Rich-text field of a page: a QTextEdit offering the operations the page code relies on
// (content as RTF, plain text and lines, caret, undo, find, selection and paragraph
// formats, clipboard, word wrap, zoom, protected text and link clicks).
#include "editing/rtf/RtfCodec.h"

#include <QByteArray>
#include <QColor>
#include <QTextEdit>
#include <optional>

class ZoomDevice;

class RichEdit : public QTextEdit
{
    Q_OBJECT
public:
    // Character-format property marking protected text.
    static constexpr int ProtectedProperty = rtf::ProtectedProperty;
    static constexpr int CharsetProperty = rtf::FontCharsetProperty;
    static constexpr int PitchProperty = rtf::FontPitchProperty;

    enum StyleFlag { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    struct CharFormat {
        QString name;
        double size = 0;             // points
        QColor color;
        std::optional<QColor> backColor; // empty = no highlight ("default")
        int charset = 0;
        int pitch = 0;
        int style = 0;               // StyleFlag bits
        bool isProtected = false;
    };

    enum class Alignment { Left, Center, Right, Justify };
    enum class LineSpacing { Single, OneAndHalf, Double };

    struct ParaFormat {
        Alignment alignment = Alignment::Left;
        double firstIndent = 0;  // pixels, relative to the left indent
        double leftIndent = 0;   // pixels
        double rightIndent = 0;  // pixels
        bool bullets = false;
        LineSpacing lineSpacing = LineSpacing::Single;
    };

    explicit RichEdit(QWidget *parent = nullptr);
    ~RichEdit() override;

    // Content. saveContent gives the whole field as RTF; loadContent replaces it with RTF or,
    // for anything that is not RTF, with plain text. Loading leaves nothing to undo.
    QByteArray saveContent() const;
    void loadContent(QByteArrayView data);
    void clearContent();
    QString plainText() const;
    int textLength() const;
    int lineCount() const;           // display lines (after word wrap)
    QString lineText(int line) const;
    int caretLine() const;
    int caretColumn() const;
    int countEmbeddedObjects() const;

    // Undo
    void clearUndoBuffer();
    bool canUndo() const;
    bool canRedo() const;

    // Selection
    int selStart() const;
    int selLength() const;
    void setSelection(int start, int length);
    void replaceSelection(const QString &text);
    void scrollCaretIntoView();
    // Position of the first case-insensitive match of text inside [start, start + length), or -1.
    int findText(const QString &text, int start, int length) const;

    CharFormat selectionCharFormat() const;
    // Applies the fields named by mask (CharFormatField bits) to the selection or insertion point.
    enum CharFormatField {
        FieldName = 1, FieldSize = 2, FieldColor = 4, FieldBackColor = 8, FieldCharset = 16,
        FieldPitch = 32, FieldStyle = 64, FieldProtected = 128, AllFields = 255
    };
    void setSelectionCharFormat(const CharFormat &format, int mask = AllFields);

    ParaFormat paragraphFormat() const;
    enum ParaFormatField {
        FieldAlignment = 1, FieldFirstIndent = 2, FieldLeftIndent = 4, FieldRightIndent = 8,
        FieldBullets = 16, FieldLineSpacing = 32, AllParaFields = 63
    };
    void setParagraphFormat(const ParaFormat &format, int mask = AllParaFields);

    // Display
    void setWordWrap(bool on);
    bool wordWrap() const;
    // Zoom in percent. Only the display scales; the stored font sizes stay as they are.
    void setZoomPercent(int percent);
    int zoomPercent() const { return m_zoom; }

    // Editing commands that ask first, as typing does; nothing happens when refused.
    void undoEdit();
    void redoEdit();
    void cutEdit();
    void pasteEdit();

Q_SIGNALS:
    void changed();
    void doubleClicked();
    void focusEntered();
    // Raised for every key before the field handles it; set *handled to swallow the key.
    void keyDown(QKeyEvent *event, bool *handled);
    // Raised before any user edit changes the text; set *allow to false to refuse it.
    void aboutToEdit(bool *allow);
    // Raised when an edit would change protected text in [start, end); set *allow to let it.
    void protectChange(int start, int end, bool *allow);
    // Raised when the user clicks a link the field recognises in its text.
    void linkClicked(const QString &link, Qt::MouseButton button);
    // Raised instead of opening the standard context menu, when something is connected.
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    QMimeData *createMimeDataFromSelection() const override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool permitEdit(int start, int end);
    bool rangeHasProtectedText(int start, int end) const;
    QString linkAt(const QPoint &viewportPos) const;

    int m_zoom = 100;
    std::unique_ptr<ZoomDevice> m_zoomDevice;
    QPoint m_pressPos;
    bool m_pressed = false;
};
