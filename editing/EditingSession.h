#pragma once
// Text editing state that lives longer than one command: the key flags (a handled key's
// character to drop), the format taken by Copy Format and the element that last had the focus.
// The keyboard, the rich-text commands and the links share it.
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"

#include <QColor>
#include <QPointer>
#include <QString>

class EditingSession final
{
    Q_DISABLE_COPY_MOVE(EditingSession)
public:
    EditingSession() = default;

    // Key flags. swallowChar: the character of a handled key is dropped; keepSwallow keeps
    // swallowChar through the element handler of the same key.
    struct KeyFlags
    {
        bool swallowChar = false;
        bool keepSwallow = false;
    };
    KeyFlags &keyFlags() { return m_keys; }

    // The format Copy Format takes: character members from the selection, paragraph members
    // from the current paragraph.
    struct CopiedFormat
    {
        double size = 0;
        QColor color = Qt::black;
        int style = 0; // RichEdit::StyleFlag bits
        QString fontName = QStringLiteral("Arial");
        double firstIndent = 0;
        double leftIndent = 0;
        double rightIndent = 0;
        bool bullets = false;
        int alignment = 0; // RichEdit::Alignment
        int charset = 0;
        int pitch = 0;
    };
    CopiedFormat &copiedFormat() { return m_copied; }
    bool formatCopied() const { return m_formatCopied; }
    void setFormatCopied() { m_formatCopied = true; }
    void clearFormatCopied() { m_formatCopied = false; }

    // The text field or line that last had the focus (the other is then none).
    RichEdit *lastTextField() const { return m_lastTextField; }
    SingleLineEdit *lastLine() const { return m_lastLine; }
    void setLastTextField(RichEdit *field);
    void setLastLine(SingleLineEdit *line);
    void clearLastElements();

private:
    KeyFlags m_keys;
    CopiedFormat m_copied;
    bool m_formatCopied = false;
    QPointer<RichEdit> m_lastTextField;
    QPointer<SingleLineEdit> m_lastLine;
};
