#pragma once
// What the desktop may be asked to open when a note names a file: only documents, files that a
// viewer or editor shows (text, pictures, sound and film, PDF, office documents without macros,
// archives that an archive viewer opens). Anything else (a program, a script, a desktop entry,
// an installer package, a document with macros, a type nobody here knows) is shown in the file
// manager instead, where the user sees what it is before starting it.
//
// A local file is judged by the types of its name and of its content (QMimeDatabase), both
// of which must be documents: the desktop picks the program by one or the other. A file on a
// network share can only be judged by its name.
#include <QString>
#include <QStringList>

#include <optional>

class QMimeType;

namespace links {

enum class LocalTarget {
    Missing,      // no such file or folder
    Folder,       // a folder: opened in the file manager
    Document,     // a document: opened with its program
    NotADocument, // anything else: shown in the file manager
};

// How a local path may be opened. Looks at the file system (and into the file), so it may wait
// on a mount that does not answer; safe to run on a worker thread.
LocalTarget judgeLocalPath(const QString &path);

// Whether a file named so on a network share may be opened: a document type by its name that
// cannot carry macros (office documents cannot be looked into there). A name without a known
// type is no document.
bool isDocumentName(const QString &fileName);

// Whether a type is one of the documents opened with their program.
bool isDocumentType(const QMimeType &type);

// The names of the entries of a zip file, read from its central directory; nothing when the
// file is no zip file this can read (a damaged one, or a zip64 one).
std::optional<QStringList> zipEntryNames(const QString &path);

// Whether the entries of an office document (OOXML or OpenDocument) include macros: a VBA
// project, Excel 4 macro sheets, or Basic or script libraries.
bool hasMacroEntries(const QStringList &entryNames);

// Whether a local file would run as a program when opened: the executable bit, or a program,
// script or desktop-entry type by its content or its name.
bool isRunnableFile(const QString &path);
// The same judged by the name alone.
bool isRunnableName(const QString &fileName);

} // namespace links
