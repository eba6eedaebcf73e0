#pragma once
// Category files of a folder and the checks a path typed or chosen by the user passes before
// the window switches to it. Widget-free.
#include <QString>
#include <QStringList>

namespace navigation {

// The folder menu lists at most this many categories, in columns of this many rows.
constexpr int kFolderMenuMaximum = 104;
constexpr int kFolderMenuColumnRows = 20;

// Full paths of the category files ("*.qlw", any case, hidden ones too) in folder, by name
// ignoring case, at most limit of them.
QStringList categoryFilesInFolder(const QString &folder, int limit = kFolderMenuMaximum);

// True for a name with ".qlw" (any case) at its end.
bool hasCategorySuffix(const QString &path);

// True when text holds a character below a blank or DEL: such a path is never opened.
bool hasControlCharacters(const QString &text);

// A path shortened for a message: control characters shown as "?", at most maxLength
// characters with "..." in the middle.
QString displayPath(const QString &path, int maxLength = 260);

// Why a category file cannot be opened, as a message; empty when it can.
QString categoryPathProblem(const QString &path);

// "Cannot create file ..." and "Cannot create new file!" of the New and Rename commands.
QString fileExistsText(const QString &path);
QString cannotCreateText(const QString &path);

// Why a new category name cannot be used for a file; empty when it can.
QString categoryNameProblem(const QString &name);

} // namespace navigation
