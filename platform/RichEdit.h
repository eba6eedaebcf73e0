#pragma once
// Rich-text field of a page: a QTextEdit offering the operations the page code relies on
// (content as RTF, plain text and lines, caret, undo, find, selection and paragraph
// formats, clipboard, word wrap, zoom, protected text and link clicks).
#include "editing/rtf/RtfCodec.h"

#include <QByteArray>
#include <QColor>
#include <QTextCursor>
#include <QTextDocument>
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
    // RTF no longer than this is read at once, longer RTF in steps (loadContent).
    static constexpr qsizetype kReadAtOnceBytes = 16 * 1024;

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
    //
    // A long text is read in steps (rtf::readIntoInSteps): what the field shows at once, the
    // rest from the event loop, unless the field has the focus (or is the one its window gives
    // the focus to). Until the text is whole (isReading() false), everything that
    // needs the whole text reads the rest at once first (finishReading): every query and edit
    // of this class, the QTextEdit accessors it hides below (document(), textCursor(),
    // toPlainText() and the others), and every input into the field (keys, input methods,
    // clicks, the focus, drops, the context menu, the wheel and the scroll bar). The steps
    // leave nothing to undo and raise no changed().
    QByteArray saveContent() const;
    void loadContent(const QByteArray &data);
    void clearContent();
    bool isReading() const;
    void finishReading() const;
    // The document as read so far, without reading the rest: only for questions whose answer
    // the rest of the text cannot change (whether there is any text, or a second paragraph).
    const QTextDocument *documentReadSoFar() const { return QTextEdit::document(); }
    // The data of the last loadContent, while the field is as they made it (no change of its
    // text or formats since, the same default font): reading them gives the same document as
    // reading saveContent(), without writing it. Empty for plain text and once changed.
    QByteArray contentAsLoaded() const;
    // True while the field holds content it does not show: RTF whose reading skipped groups
    // nested too deep (rtf::nestsTooDeep). Until the field is changed, saveContent() gives the
    // data it was loaded from, unchanged, and the field counts as not blank. The first edit
    // asks first (aboutToDropUnshownContent); once allowed, the field is what it shows.
    bool holdsUnshownContent() const { return !m_unshown.isEmpty(); }
    // True if the field's plain text holds no character above U+0020 (so no picture or object
    // either). A field still reading answers from what it has read when that decides.
    bool isBlank() const;

    // The QTextEdit accessors of the content, hidden here so that they see the whole text.
    QTextDocument *document() const;
    QTextCursor textCursor() const;
    QString toPlainText() const;
    QString toHtml() const;
    QString toMarkdown(QTextDocument::MarkdownFeatures features = QTextDocument::MarkdownDialectGitHub) const;
    bool find(const QString &exp, QTextDocument::FindFlags options = QTextDocument::FindFlags());
    bool find(const QRegularExpression &exp, QTextDocument::FindFlags options = QTextDocument::FindFlags());
    void moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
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

public Q_SLOTS:
    // As QTextEdit's, for the whole text: a replacement drops the rest of a read in progress,
    // everything else reads it first.
    void clear();
    void setPlainText(const QString &text);
    void setHtml(const QString &text);
    void setMarkdown(const QString &markdown);
    void setText(const QString &text);
    void selectAll();
    void append(const QString &text);
    void insertPlainText(const QString &text);
    void insertHtml(const QString &text);
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();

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
    // Raised before the first edit of a field that holds content it does not show (see
    // holdsUnshownContent()), which the edit gives up; set *allow to false to refuse the edit.
    void aboutToDropUnshownContent(bool *allow);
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
    void dragEnterEvent(QDragEnterEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // About how many characters fill what the field shows, with room to spare.
    int charactersShown() const;
    void takePendingSize();
    bool permitEdit(int start, int end);
    bool mayDropUnshownContent();
    bool rangeHasProtectedText(int start, int end) const;
    QString linkAt(const QPoint &viewportPos) const;

    int m_zoom = 100;
    std::unique_ptr<ZoomDevice> m_zoomDevice;
    QPoint m_pressPos;
    bool m_pressed = false;
    QByteArray m_loaded; // see contentAsLoaded
    QByteArray m_unshown; // the data loaded, while the field holds content it does not show
    QFont m_loadedFont;
};
