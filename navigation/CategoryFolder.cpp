#include "navigation/CategoryFolder.h"

#include <QDir>
#include <QFileInfo>

namespace navigation {

QStringList categoryFilesInFolder(const QString &folder, int limit)
{
    QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.qlw")}, QDir::Files | QDir::Hidden | QDir::System,
                          QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    for (const QFileInfo &f : files) {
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

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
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
        const int half = (maxLength - 3) / 2;
        shown = shown.left(half) + QStringLiteral("...") + shown.right(half);
    }
    return shown;
}

QString categoryPathProblem(const QString &path)
{
    if (hasControlCharacters(path))
        return QStringLiteral("Load Error! The path holds control characters and is not opened:\r\n%1")
            .arg(displayPath(path));
    const QFileInfo info(path);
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

} // namespace navigation
