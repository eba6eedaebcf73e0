// Opening the links of the notes: a double click on a web address, a path or a mail address in
// any page element, a click on a web address a text field shows as a link, and opening files,
// folders and addresses on the desktop.
#include "editing/links/LinkActivation.h"

#include "storage/CategorySession.h"
#include "editing/EditingSession.h"
#include "editing/RichTextCommands.h"
#include "editing/links/FileProbe.h"
#include "editing/links/LinkExtraction.h"
#include "editing/links/MailtoAddress.h"
#include "editing/links/OpeningPolicy.h"
#include "platform/Messages.h"
#include "platform/RichEdit.h"
#include "platform/Shell.h"
#include "platform/SingleLineEdit.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>


namespace {

// The wait cursor for as long as the desktop is being asked.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

const QColor kFoundColour(0x00, 0x80, 0x00);
const QColor kMissingColour(0xFF, 0x00, 0x00);
const QColor kMailColour(0x00, 0x00, 0xFF);

QString networkMessage(const QString &path)
{
    return QStringLiteral("Cannot start the Network file or folder %1 \r\nPlease make sure that the Network device "
                          "is connected and the path is valid!")
        .arg(path);
}

QString localMessage(const QString &path)
{
    return QStringLiteral("Cannot start the file or folder %1 \r\nPlease make sure that it exists and the path is valid!")
        .arg(path);
}

// Whether a path written in a note names an existing file or folder. Windows drive paths do
// not exist here; network paths cannot be looked at without mounting them. Looks at the file
// system: run through a FileProbe.
bool localPathExists(const QString &written)
{
    if (links::classifyLink(written) != links::LinkKind::LocalPath)
        return false;
    const QString path = links::localPathOf(written);
    return !path.isEmpty() && QFileInfo::exists(path);
}

// The existence test of one double click: every look within the click's time budget, a path
// that does not answer in time counts as missing.
links::ExistsTest probedExists(links::FileProbe &probe)
{
    return [&probe](const QString &written) {
        return probe.look<bool>([written] { return localPathExists(written); }).value_or(false);
    };
}

// How a file or folder named in a note may be opened, looked up within the click's time budget;
// missing when the file system did not answer in time.
links::LocalTarget judgedLocalPath(links::FileProbe &probe, const QString &path)
{
    if (path.isEmpty())
        return links::LocalTarget::Missing;
    return probe.look<links::LocalTarget>([path] { return links::judgeLocalPath(path); })
        .value_or(links::LocalTarget::Missing);
}

links::LocalTarget judgedWrittenPath(links::FileProbe &probe, const QString &written)
{
    if (links::classifyLink(written) != links::LinkKind::LocalPath)
        return links::LocalTarget::Missing;
    return judgedLocalPath(probe, links::localPathOf(written));
}

// Hands a mail address to the mail program, rebuilt from its recipients and the header fields
// a mail program fills in: a note cannot make it attach a file. A text without a recipient
// opens nothing.
void openMail(const QString &written)
{
    const QString mail = links::safeMailtoAddress(written);
    if (!mail.isEmpty())
        Shell::openAddress(QUrl(mail, QUrl::StrictMode));
}

// A web address as written ("www.", "ftp.", "news:", "http...") as an address to open.
QUrl webUrl(const QString &written)
{
    if (written.startsWith(QLatin1String("www"), Qt::CaseInsensitive)
        || (written.startsWith(QLatin1String("ftp"), Qt::CaseInsensitive)
            && !written.startsWith(QLatin1String("ftp:"), Qt::CaseInsensitive)))
        return QUrl::fromUserInput(written);
    return QUrl(written, QUrl::TolerantMode);
}

// Hands a network path to the desktop; false when it refused.
bool openNetworkPath(const QString &written)
{
    WaitCursor wait;
    return Shell::openNetworkUrl(QUrl(links::networkUrlOf(written)));
}

} // namespace

LinkActivation::LinkActivation(CategorySession &session, Messages &messages, EditingSession &editing,
                               RichTextCommands &richText, QObject *parent)
    : QObject(parent), m_session(session), m_messages(messages), m_editing(editing), m_richText(richText)
{
}

// ------------------------------------------------------------------ opening

void LinkActivation::openDocument(const QString &target)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return;
    WaitCursor wait;
    links::FileProbe probe;
    switch (links::classifyLink(t)) {
    case links::LinkKind::Web:
        Shell::openAddress(webUrl(t));
        return;
    case links::LinkKind::NetworkPath:
        Shell::openNetworkUrl(QUrl(links::networkUrlOf(t)));
        return;
    case links::LinkKind::LocalPath:
        Shell::openJudgedLocalPath(links::localPathOf(t), judgedWrittenPath(probe, t));
        return;
    case links::LinkKind::Mail:
        openMail(t);
        return;
    case links::LinkKind::None:
        break;
    }
    // A file or folder named plainly (the category folder, the settings folder, ...).
    Shell::openJudgedLocalPath(t, judgedLocalPath(probe, t));
}

// ------------------------------------------------------------------ link line and selection

QString LinkActivation::getLinkLine(RichEdit *field, int *column)
{
    if (!field)
        return {};
    const QTextCursor caret = field->textCursor();
    const int position = caret.selectionStart();
    const QTextBlock block = field->document()->findBlock(position);
    const int inBlock = position - block.position();
    const QString text = block.text();
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0) {
        if (column)
            *column = inBlock;
        return text;
    }
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid()) {
        if (column)
            *column = inBlock;
        return text;
    }
    if (column)
        *column = inBlock - line.textStart();
    QStringList lines{text.mid(line.textStart(), line.textLength())};
    // A long link may have been broken over the following displayed lines of its paragraph.
    if (field->wordWrap()) {
        for (int n = line.lineNumber() + 1; n < layout->lineCount() && n <= line.lineNumber() + 2; ++n) {
            const QTextLine next = layout->lineAt(n);
            lines << text.mid(next.textStart(), next.textLength());
        }
    }
    return links::joinLinkLines(lines);
}

void LinkActivation::selectLinkText(QWidget *element, const QString &word, int position)
{
    if (word.isEmpty())
        return;
    if (auto *line = qobject_cast<SingleLineEdit *>(element)) {
        const int at = position >= 0 ? position : int(line->text().indexOf(word));
        if (at >= 0)
            line->setSelection(at, int(word.size()));
        return;
    }
    auto *field = qobject_cast<RichEdit *>(element);
    if (!field)
        return;
    const int at = position >= 0 ? position : field->findText(word, 0, field->textLength());
    if (at < 0)
        return;
    if (field->isVisible())
        field->setFocus();
    field->setSelection(at, int(word.size()));
    field->scrollCaretIntoView();
}

// Colours the selected link of a field when some of it has another colour. The colour is a
// change of the category, so the category is locked first.
void LinkActivation::colourSelectedLink(RichEdit *field, const QColor &colour)
{
    const QTextCursor c = field->textCursor();
    bool differs = false;
    for (int p = c.selectionStart(); p < c.selectionEnd() && !differs; ++p) {
        QTextCursor probe(field->document());
        probe.setPosition(p);
        probe.setPosition(p + 1, QTextCursor::KeepAnchor);
        differs = probe.charFormat().foreground().color() != colour;
    }
    if (!differs || !m_session.lockActualCategory())
        return;
    RichEdit::CharFormat f;
    f.color = colour;
    field->setSelectionCharFormat(f, RichEdit::FieldColor);
    m_session.setModified(true);
}

// ------------------------------------------------------------------ double clicks and link clicks

void LinkActivation::descriptionDoubleClicked(QWidget *element)
{
    auto *line = qobject_cast<SingleLineEdit *>(element);
    if (!line)
        return;
    links::FileProbe probe;
    const links::LinkAtCaret link = links::extractLinkAtCaret(line->text(), line->selStart() + 1, probedExists(probe));
    const QString &w = link.text;
    switch (link.kind) {
    case links::LinkKind::Web:
        selectLinkText(line, w, link.start);
        openDocument(w);
        break;
    case links::LinkKind::NetworkPath:
        // A share cannot be looked at before the desktop mounts it: it is handed over,
        // and the file manager says when it is not there.
        selectLinkText(line, w, link.start);
        if (!openNetworkPath(w))
            m_messages.showErrorMessage(networkMessage(w));
        break;
    case links::LinkKind::LocalPath: {
        selectLinkText(line, w, link.start);
        const links::LocalTarget judged = judgedWrittenPath(probe, w);
        if (judged == links::LocalTarget::Missing) {
            m_messages.showErrorMessage(localMessage(w));
        } else {
            WaitCursor wait;
            Shell::openJudgedLocalPath(links::localPathOf(w), judged);
        }
        break;
    }
    case links::LinkKind::Mail: {
        const QString address = w.trimmed();
        selectLinkText(line, address, link.start);
        WaitCursor wait;
        openMail(address);
        break;
    }
    case links::LinkKind::None:
        break;
    }
}

void LinkActivation::fieldDoubleClicked(RichEdit *field)
{
    if (!field)
        return;
    int column = 0;
    const QString lineText = getLinkLine(field, &column);
    links::FileProbe probe;
    const links::LinkAtCaret link =
        links::extractLinkAtCaret(lineText, column + 1, probedExists(probe), links::LinkPlace::TextField);
    // Document position of the link: the displayed line starts at the selection's
    // position minus its column.
    const int lineStart = field->textCursor().selectionStart() - column;
    const int at = link.start >= 0 ? lineStart + link.start : -1;
    const QString &w = link.text;
    switch (link.kind) {
    case links::LinkKind::NetworkPath:
        selectLinkText(field, w, at);
        colourSelectedLink(field, kFoundColour);
        if (!openNetworkPath(w)) {
            colourSelectedLink(field, kMissingColour);
            m_messages.showErrorMessage(networkMessage(w));
        }
        break;
    case links::LinkKind::LocalPath: {
        selectLinkText(field, w, at);
        colourSelectedLink(field, kFoundColour);
        const links::LocalTarget judged = judgedWrittenPath(probe, w);
        if (judged == links::LocalTarget::Missing) {
            colourSelectedLink(field, kMissingColour);
            m_messages.showErrorMessage(localMessage(w));
        } else {
            WaitCursor wait;
            Shell::openJudgedLocalPath(links::localPathOf(w), judged);
        }
        break;
    }
    case links::LinkKind::Mail: {
        const QString address = w.trimmed();
        selectLinkText(field, address, at);
        colourSelectedLink(field, kMailColour);
        // A "mailto:" address is a link the field opens on its own click.
        if (!address.startsWith(QLatin1String("MAILTO:"), Qt::CaseInsensitive)) {
            WaitCursor wait;
            openMail(address);
        }
        break;
    }
    case links::LinkKind::Web: // not in a field: its web addresses open on the field's own link click
    case links::LinkKind::None:
        // A plain word (a web address too) takes a copied format once.
        if (m_editing.formatCopied()) {
            m_richText.pasteCopiedFormat(field);
            m_editing.clearFormatCopied();
        }
        break;
    }
}

void LinkActivation::openFieldLink(RichEdit *field, const QString &link, Qt::MouseButton button)
{
    Q_UNUSED(field);
    Q_UNUSED(button);
    openDocument(link);
}
