/*
 * Answers questions about category files without touching any widget: which .qlw files a folder
 * holds, whether a path or a new name is acceptable, and which message text explains a refusal.
 * resolveTypedCategory turns history box text into an action. It tries the row text of a visited
 * entry, then home-relative, absolute and folder-relative paths, then a plain name in several
 * ways, and typedPath settles the result as a file, a folder or an error. fallbackCategory and
 * isGoneFromItsFolder deal with a category file that has disappeared. The message builders pass
 * every path through displayPath.
 */
#include "navigation/CategoryFolder.h"

#include "navigation/BrowserHistory.h"

#include <QDir>
#include <QFileInfo>

#include <climits>

namespace navigation {

QStringList categoryFilesInFolder(const QString &folder, int limit)
{
    QDir dir(folder);
    // QDir matches name filters without regard to letter case unless told otherwise, so
    // "Notes.QLW" is listed too.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.qlw")}, QDir::Files | QDir::Hidden | QDir::System,
                          QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    for (const QFileInfo &f : files) {
        // A limit of zero or less gives an empty list, and INT_MAX lists every file.
        if (paths.size() >= limit)
            break;
        paths.append(dir.absoluteFilePath(f.fileName()));
    }
    return paths;
}

bool hasCategorySuffix(const QString &path)
{
    return path.endsWith(QLatin1String(".qlw"), Qt::CaseInsensitive);
}

bool isFixedNameCategory(const QString &path)
{
    // Matches the marker anywhere in the name, so "Work-category.qlw" and "x-CATEGORY.QLW.bak"
    // both count.
    return QFileInfo(path).fileName().toLower().contains(QLatin1String("-category.qlw"));
}

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        // Checks UTF-16 code units; only codes below 0x20 and DEL count, not 0x80 to 0x9F.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

QString displayPath(const QString &path, int maxLength)
{
    QString shown = path;
    for (QChar &c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    }
    if (shown.size() > maxLength) {
        // Example: maxLength 260 gives half 128, so a longer path becomes its first 128
        // characters, "..." and its last 128, which is 259 characters.
        const int half = (maxLength - 3) / 2;
        shown = shown.left(half) + QStringLiteral("...") + shown.right(half);
    }
    return shown;
}

QString categoryPathProblem(const QString &path)
{
    // Checked before QFileInfo is built, so such a path is never looked up.
    if (hasControlCharacters(path))
        return QStringLiteral("Load Error! The path holds control characters and is not opened:\r\n%1")
            .arg(displayPath(path));
    const QFileInfo info(path);
    // A relative path, a folder or a missing file all give the not-found message; the suffix is
    // checked only for an existing file.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !info.isFile())
        return QStringLiteral("Load Error! File not found:\r\n%1\r\nYou can try to reload the file or get a backup. "
                              "If you are working in a network or from a USB stick, check the connection.")
            .arg(displayPath(path));
    if (!hasCategorySuffix(path))
        return QStringLiteral("Load Error! Not a Quillory file:\r\n%1").arg(displayPath(path));
    if (!info.isReadable())
        return QStringLiteral("Load Error! File cannot be read:\r\n%1").arg(displayPath(path));
    return QString();
}

QString fileExistsText(const QString &path)
{
    return QStringLiteral("Cannot create file \"%1\"\r\nFile already exists!").arg(displayPath(path));
}

QString cannotCreateText(const QString &path)
{
    return QStringLiteral("Cannot create new file!\r\n\"%1\"").arg(displayPath(path));
}

QString categoryNameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("A category needs a name.");
    if (name.contains(u'/') || name.contains(QChar(0)) || hasControlCharacters(name))
        return QStringLiteral("A category name cannot hold \"/\" or control characters:\r\n%1").arg(displayPath(name));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("A category name cannot be \"%1\".").arg(name);
    // The file system limits a name to 255 bytes, ".qlw" included.
    if ((name + QStringLiteral(".qlw")).toUtf8().size() > 255)
        return QStringLiteral("The category name is too long.");
    return QString();
}

namespace {

bool isCategoryFile(const QString &path)
{
    // A folder named like a category is not a category file.
    return hasCategorySuffix(path) && QFileInfo(path).isFile();
}

// A path that is typed: the file or folder it names, else why it cannot be opened.
TypedCategory typedPath(const QString &path)
{
    const QFileInfo info(path);
    // Existence alone gives Open, whatever the suffix. Anything missing gets categoryPathProblem's
    // message, which is "File not found" for any missing path that has no control characters.
    if (info.isDir())
        return {TypedCategory::Kind::OpenFolder, QDir::cleanPath(path), {}};
    if (info.exists())
        return {TypedCategory::Kind::Open, QDir::cleanPath(path), {}};
    return {TypedCategory::Kind::Error, {}, categoryPathProblem(path)};
}

} // namespace

TypedCategory resolveTypedCategory(const QString &text, const QString &currentFolder, const QStringList &visited)
{
    using Kind = TypedCategory::Kind;
    // Checked before trimming, so a tab or newline at either end refuses the text instead of being
    // trimmed away.
    if (hasControlCharacters(text))
        return {Kind::Error, {}, categoryPathProblem(text)};
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    for (const QString &path : visited) {
        // An exact, case-sensitive match with the row text boxItems builds for an ambiguous name.
        if (!path.isEmpty() && typed == getCategoryNameOfFile(path) + QStringLiteral(" (") + path + u')')
            return typedPath(path);
    }
    // Only "~" and "~/..." are expanded: "~/Notes.qlw" becomes the home folder plus "/Notes.qlw".
    // "~name" falls through to the relative cases.
    if (typed == u'~' || typed.startsWith(QLatin1String("~/")))
        return typedPath(QDir::homePath() + typed.mid(1));
    if (QDir::isAbsolutePath(typed))
        return typedPath(typed);
    // Without an absolute current folder, no relative text can be resolved.
    if (!QDir::isAbsolutePath(currentFolder))
        return {Kind::Error, {}, categoryPathProblem(typed)};
    const QDir folder(currentFolder);
    if (typed.contains(u'/'))
        return typedPath(folder.absoluteFilePath(typed));

    // A plain name: the category of that name, else a file or folder of exactly that name
    // (a folder "Recipes" beside "Recipes.qlw" does not hide the category).
    const QString fileName = hasCategorySuffix(typed) ? typed : typed + QStringLiteral(".qlw");
    const QString withSuffix = folder.absoluteFilePath(fileName);
    // Example: in a folder holding Recipes.qlw, both "Recipes" and "Recipes.qlw" open it here.
    if (QFileInfo(withSuffix).isFile())
        return {Kind::Open, QDir::cleanPath(withSuffix), {}};
    const QString exact = folder.absoluteFilePath(typed);
    if (QFileInfo::exists(exact))
        return typedPath(exact);
    // Example: on a case-sensitive file system, "recipes" misses both checks above and is found
    // here as Recipes.qlw. The listing is unlimited, unlike the folder menu.
    for (const QString &path : categoryFilesInFolder(currentFolder, INT_MAX)) {
        if (QFileInfo(path).fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return {Kind::Open, QDir::cleanPath(path), {}};
    }
    // The suffix is cut, so "Notes.QLW" and "Notes" look for the same visited category; since
    // visited is read in order, its first match wins.
    const QString name = getCategoryNameOfFile(fileName);
    for (const QString &path : visited) {
        if (getCategoryNameOfFile(path).compare(name, Qt::CaseInsensitive) == 0 && isCategoryFile(path))
            return {Kind::Open, QDir::cleanPath(path), {}};
    }
    // Found nowhere: a new category, by the rules of the New command.
    const QString problem = categoryNameProblem(name);
    if (!problem.isEmpty())
        return {Kind::Info, {}, problem};
    // The offered path keeps the letter case as typed, with ".qlw" added unless it was typed.
    return {Kind::OfferNew, QDir::cleanPath(withSuffix), {}};
}

QString fallbackCategory(const QString &gone, const QString &home, const QStringList &visited)
{
    // A candidate must be an existing category file and must differ from the gone file after
    // cleaning, so "a/./b.qlw" and "a/b.qlw" count as the same file.
    const auto usable = [&gone](const QString &path) {
        return !path.isEmpty() && QDir::cleanPath(path) != QDir::cleanPath(gone) && isCategoryFile(path);
    };
    if (usable(home))
        return QDir::cleanPath(home);
    const QString folder = QFileInfo(gone).absolutePath();
    // Only an absolute gone path has a folder to search, and the search sees the first
    // kFolderMenuMaximum categories by name.
    if (QDir::isAbsolutePath(gone) && QFileInfo(folder).isDir()) {
        for (const QString &path : categoryFilesInFolder(folder)) {
            if (usable(path))
                return QDir::cleanPath(path);
        }
    }
    for (const QString &path : visited) {
        if (usable(path))
            return QDir::cleanPath(path);
    }
    return QString();
}

QString offerNewCategoryText(const QString &name, const QString &folder)
{
    return QStringLiteral("There is no category \"%1\" in the folder\r\n%2\r\n\r\nDo you want to create it?")
        .arg(displayPath(name), displayPath(QDir::toNativeSeparators(folder)));
}

bool isGoneFromItsFolder(const QString &path)
{
    // Empty, relative or control-character paths are never reported as gone.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || hasControlCharacters(path))
        return false;
    const QFileInfo file(path);
    // A dangling symbolic link does not count as gone.
    return !file.exists() && !file.isSymLink() && QFileInfo(file.absolutePath()).isDir();
}

QString goneFromHistoryText(const QString &path)
{
    // For a path that isGoneFromItsFolder accepts, the first part is the "File not found" message:
    // such a path is absolute, free of control characters, and not a file.
    return categoryPathProblem(path) + QStringLiteral("\r\n\r\nIt has been removed from the history.");
}

QString goneHomeQuestion(const QString &path)
{
    return categoryPathProblem(path)
        + QStringLiteral("\r\n\r\nDo you want Quillory to forget this home category? "
                         "(A right click on the home button chooses another one.)");
}

} // namespace navigation
