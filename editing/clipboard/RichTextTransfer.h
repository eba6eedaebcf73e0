#pragma once
// What rich text may carry across the clipboard (and drag and drop) between a field and other
// programs. A copy's links reach another program only as the links an export writes (web, FTP,
// mail and file addresses): a javascript: link in a note must not become a live link in a mail
// or a web page it is pasted into. Pasted HTML or Markdown brings its text, formats and inline
// pictures (data: addresses), but nothing it names elsewhere: no picture or style sheet of this
// computer (file:, relative paths, program resources) or of the network, since a note keeps
// whatever it shows and may be shared.
#include <QTextDocumentFragment>

#include <optional>

class QMimeData;
class QTextCursor;

namespace richtransfer {

// Mime data made from a selection (text/html, OpenDocument text, Markdown): the formats that
// carry links are written again from the selection with every other link made plain text. Data
// without such a link stay as they are.
void limitCopiedLinks(QMimeData *mime, const QTextCursor &selection);

// The rich text of pasted data as the field inserts it, in the order the text edit takes it
// (Markdown offered first, Qt's own rich text, HTML), without any picture or background that is
// not carried inline: such a picture becomes its alternative text. Nothing is loaded while the
// data are read. None when the data hold no such text (plain text, or RTF only).
std::optional<QTextDocumentFragment> pastedRichText(const QMimeData *source);

} // namespace richtransfer
