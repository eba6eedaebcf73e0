#pragma once
// A category as a document for other programs: HTML, CommonMark or plain text. Pages become
// sections named by their tab captions; a page's title line and each field's description line
// head the text they belong to. Character formats, colours, lists, links and tables are kept
// where the format can hold them; pictures go into HTML (and Markdown) as data URIs; objects
// that only the original program can show are named in the text.
#include "storage/CategoryModel.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QTextDocument;

namespace exporter {

enum class Format { Html, Markdown, Text };

// "html", "markdown" (or "md"), "text" (or "txt"), any case.
std::optional<Format> formatFromName(QStringView name);
// The usual file name extension, without the dot.
QString fileExtension(Format format);

// name: what the document is called (the category file's base name, say). UTF-8.
QByteArray exportCategory(const storage::Category &category, const QString &name, Format format);

// One field's rich text in the format (no trailing blank line). Exposed for tests.
QString documentToHtml(const QTextDocument &doc);
QString documentToMarkdown(const QTextDocument &doc);
QString documentToText(const QTextDocument &doc);

// Text with every character that CommonMark could take as markup escaped.
QString escapeMarkdown(const QString &text, bool atLineStart);

} // namespace exporter
