#pragma once
// Shows the web addresses of a text field as links: blue and underlined on screen
// only. The formats live in the layout of the displayed lines, so the field's text, its undo
// history and what is saved stay exactly as written.
#include <QSyntaxHighlighter>

class QRegularExpression;

class LinkHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    // Highlights `document` from now on. `display`, when given, is the widget that shows it:
    // text put into the document while its signals were blocked (a field loaded whole) is
    // highlighted before that widget paints it next.
    explicit LinkHighlighter(QTextDocument *document, QObject *display = nullptr);

    // Addresses a text field shows as links and opens on a click: web, ftp, news, file and
    // mailto addresses.
    static const QRegularExpression &linkPattern();

protected:
    void highlightBlock(const QString &text) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Highlights the whole document without reporting a change of its text.
    void refresh();

    int m_highlightedRevision = -1;
};
