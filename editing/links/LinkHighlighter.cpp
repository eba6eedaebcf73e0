#include "editing/links/LinkHighlighter.h"

#include <QEvent>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTextDocument>

LinkHighlighter::LinkHighlighter(QTextDocument *document, QObject *display) : QSyntaxHighlighter(document)
{
    // Edits reach the highlighter through the document's change signal; the revision it saw
    // last tells a paint whether text arrived without one.
    connect(document, &QTextDocument::contentsChange, this,
            [this, document] { m_highlightedRevision = document->revision(); });
    // The first pass now, unseen: a pass the highlighter would otherwise run from the event
    // loop tells the field's watchers that the text changed, which would mark the category.
    refresh();
    if (display)
        display->installEventFilter(this);
}

void LinkHighlighter::refresh()
{
    // Only the shown formats change; nobody is told the text did.
    const QSignalBlocker quiet(document());
    rehighlight();
    m_highlightedRevision = document()->revision();
}

const QRegularExpression &LinkHighlighter::linkPattern()
{
    // A web address with a user name before its host ("www.a@b.com", "http://u@h.com") is
    // no link of the field: a double click takes such a word as a mail address. An "@" further
    // on ("https://h.org/@u/p") is part of the address.
    static const QRegularExpression re(
        QStringLiteral(R"((?:(?:mailto|news):[^\s<>"]+|(?:(?:https?|ftp|file):/*+|(?=www\.))(?![^\s<>"/]*@)[^\s<>"]+))"),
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
    if (event->type() == QEvent::Paint && document() && document()->revision() != m_highlightedRevision)
        refresh();
    return QSyntaxHighlighter::eventFilter(watched, event);
}
