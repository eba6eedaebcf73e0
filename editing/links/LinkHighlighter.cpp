#include "editing/links/LinkHighlighter.h"

#include <QEvent>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QTextDocument>

LinkHighlighter::LinkHighlighter(QTextDocument *document, QObject *display) : QSyntaxHighlighter(document)
{
    // Edits reach the highlighter through the document's change signal; the revision it saw
    // last tells a paint whether text arrived without one.
    connect(document, &QTextDocument::contentsChange, this,
            [this, document] { m_highlightedRevision = document->revision(); });
    m_highlightedRevision = document->revision();
    if (display)
        display->installEventFilter(this);
}

const QRegularExpression &LinkHighlighter::linkPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"((?:(?:https?|ftp|file|news|mailto):[^\s<>"]+|www\.[^\s<>"]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

void LinkHighlighter::highlightBlock(const QString &text)
{
    if (text.isEmpty())
        return;
    QRegularExpressionMatchIterator it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        int length = int(m.capturedLength());
        // Trailing punctuation ends a sentence, not the address.
        while (length > 1 && QStringView(u".,;:!?)]}'").contains(text.at(m.capturedStart() + length - 1)))
            --length;
        QTextCharFormat f;
        f.setForeground(QColor(0x00, 0x00, 0xFF));
        f.setFontUnderline(true);
        setFormat(int(m.capturedStart()), length, f);
    }
}

bool LinkHighlighter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && document() && document()->revision() != m_highlightedRevision) {
        m_highlightedRevision = document()->revision();
        rehighlight();
    }
    return QSyntaxHighlighter::eventFilter(watched, event);
}
