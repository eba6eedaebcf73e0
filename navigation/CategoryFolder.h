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

// True for a category whose file name is fixed ("...-category.qlw", any case): it is not
// renamed in place.
bool isFixedNameCategory(const QString &path);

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

// What a text typed into the history box names.
struct TypedCategory {
    enum class Kind {
        Nothing,     // only blanks
        Open,        // path: an existing file, to open (the switch checks it further)
        OpenFolder,  // path: a folder, whose first category is opened
        OfferNew,    // path: a category file that does not exist yet, to offer to create
        Error,       // message: why nothing is opened (an error)
        Info,        // message: why nothing is created (a name the New command refuses)
    };
    Kind kind = Kind::Nothing;
    QString path;
    QString message;
};

// Resolves a text typed into the history box. A full path (also "~/...") is taken as it is; a
// relative path is taken in currentFolder. A plain name is looked for in currentFolder as the
// category of that name (".qlw" added unless typed), as a file or folder of exactly that name,
// as a category of that name in other letter case; then as a visited category of that name
// (visited: newest first) whose file exists. A name found nowhere is offered as a new category
// in currentFolder. The text the history box shows for a visited entry
// ("Notes (/full/path/Notes.qlw)") names that entry.
TypedCategory resolveTypedCategory(const QString &text, const QString &currentFolder, const QStringList &visited);

// The category to show when the category file to load is gone and the user picked no other:
// the home category, else the first other category of the gone file's folder, else the newest
// visited category whose file exists. Empty when there is none.
QString fallbackCategory(const QString &gone, const QString &home, const QStringList &visited);

// The question whether to create the category a typed name names.
QString offerNewCategoryText(const QString &name, const QString &folder);

// True when the file at path is gone while its folder is there: it was deleted, renamed or
// moved, and a link to it leads nowhere any more (unlike a file on a drive that is away).
bool isGoneFromItsFolder(const QString &path);
// A history entry whose file is gone was taken out of the history.
QString goneFromHistoryText(const QString &path);
// The home category's file is gone: forget it as home?
QString goneHomeQuestion(const QString &path);

} // namespace navigation
