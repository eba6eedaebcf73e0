#pragma once
// "Export...": the category on screen as a document for other programs (HTML, Markdown or text),
// in a file the user names.
class CategorySession;
class Messages;

namespace exporter {

void exportCategoryAs(CategorySession &session, Messages &messages);

} // namespace exporter
