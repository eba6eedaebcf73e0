#include "editing/links/OpeningPolicy.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QtEndian>

#include <algorithm>
#include <initializer_list>

namespace links {

namespace {

using Names = std::initializer_list<const char *>;

// Text an editor or a browser shows.
constexpr Names kTextTypes = {
    "text/plain", "text/markdown", "text/x-markdown", "text/csv", "text/tab-separated-values",
    "text/x-log", "text/x-readme", "text/html",       "application/rtf", "text/rtf",
};

// Pictures an image viewer shows (not the PostScript kinds, which an interpreter runs).
constexpr Names kImageTypes = {
    "image/png",          "image/jpeg",          "image/gif",           "image/bmp",
    "image/webp",         "image/tiff",          "image/svg+xml",       "image/svg+xml-compressed",
    "image/vnd.microsoft.icon", "image/x-icon",  "image/heif",          "image/heic",
    "image/avif",         "image/jxl",           "image/jp2",           "image/vnd.djvu",
    "image/vnd.djvu+multipage", "image/x-portable-anymap", "image/x-portable-bitmap",
    "image/x-portable-graymap", "image/x-portable-pixmap", "image/x-tga", "image/x-xcf",
    "image/vnd.adobe.photoshop", "image/x-xbitmap", "image/x-xpixmap",
};

// Paged documents and books.
constexpr Names kPagedTypes = {"application/pdf", "application/epub+zip", "application/x-mobipocket-ebook"};

// Office documents in formats whose macros, if any, can be seen from outside: zip files with a
// VBA project or Basic and script libraries as entries of their own. The formats made for macros
// (.docm, .xlsm, .pptm, ...), the binary formats of old (.doc, .xls, .ppt, whose macros hide in
// their streams) and databases are not among them.
constexpr Names kOfficeTypes = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    "application/vnd.openxmlformats-officedocument.presentationml.slideshow",
    "application/vnd.openxmlformats-officedocument.presentationml.template",
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.text-template",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.spreadsheet-template",
    "application/vnd.oasis.opendocument.presentation",
    "application/vnd.oasis.opendocument.presentation-template",
    "application/vnd.oasis.opendocument.graphics",
    "application/vnd.oasis.opendocument.graphics-template",
    "application/vnd.oasis.opendocument.chart",
    "application/vnd.oasis.opendocument.formula",
};

// Archives an archive viewer opens (not installer packages, Java or browser extensions, which
// are archives too but are run or installed).
constexpr Names kArchiveTypes = {
    "application/zip",   "application/x-tar",   "application/x-compressed-tar",
    "application/x-bzip-compressed-tar", "application/x-xz-compressed-tar",
    "application/x-zstd-compressed-tar", "application/x-lzip-compressed-tar",
    "application/gzip",  "application/x-bzip",  "application/x-bzip2", "application/x-xz",
    "application/zstd",  "application/x-lzip",  "application/x-lzma",  "application/x-7z-compressed",
    "application/vnd.rar", "application/x-rar",
};

// Types that run as programs or are run by an interpreter when the desktop opens them.
constexpr Names kRunnableTypes = {
    "application/x-executable",     "application/x-pie-executable", "application/x-sharedlib",
    "application/x-shellscript",    "application/x-desktop",        "application/x-ms-dos-executable",
    "application/x-msdownload",     "application/x-msi",            "application/x-ms-shortcut",
    "application/x-perl",           "application/x-ruby",           "application/x-python-bytecode",
    "text/x-python",                "text/x-python3",               "application/x-java-archive",
    "application/x-csh",            "application/x-appimage",       "application/vnd.appimage",
    "application/x-bat",            "application/x-powershell",     "text/x-tcl",
    "application/x-executable-script",
};

// Names that run as programs on some desktop, whatever their content looks like.
constexpr Names kRunnableSuffixes = {
    "desktop", "sh", "bash", "zsh", "csh", "ksh", "fish", "run", "bin", "appimage", "py", "pyw", "pl",
    "rb", "jar", "exe", "com", "bat", "cmd", "msi", "ps1", "vbs", "vbe", "js", "jse", "wsf", "scr",
    "lnk", "url", "command", "tcl", "php", "elf", "out", "action", "workflow",
};

const QMimeDatabase &mimeDatabase()
{
    static const QMimeDatabase db;
    return db;
}

bool named(const QMimeType &type, Names names)
{
    if (!type.isValid())
        return false;
    const QStringList aliases = type.aliases();
    for (const char *n : names) {
        const QLatin1StringView name(n);
        if (type.name() == name || aliases.contains(name))
            return true;
    }
    return false;
}

bool isOfficeType(const QMimeType &type)
{
    return named(type, kOfficeTypes);
}

bool isRunnableType(const QMimeType &type)
{
    if (!type.isValid())
        return false;
    for (const char *name : kRunnableTypes) {
        if (type.inherits(QLatin1StringView(name)))
            return true;
    }
    return false;
}

quint16 le16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

} // namespace

bool isDocumentType(const QMimeType &type)
{
    if (!type.isValid())
        return false;
    if (type.name().startsWith(QLatin1StringView("audio/")) || type.name().startsWith(QLatin1StringView("video/")))
        return true;
    return named(type, kTextTypes) || named(type, kImageTypes) || named(type, kPagedTypes)
        || named(type, kOfficeTypes) || named(type, kArchiveTypes);
}

std::optional<QStringList> zipEntryNames(const QString &path)
{
    constexpr qsizetype kEndRecord = 22;       // the end of central directory record without its comment
    constexpr qint64 kMaxDirectory = 16 << 20; // more is no office document
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < kEndRecord)
        return std::nullopt;
    const qint64 tailSize = std::min<qint64>(size, kEndRecord + 0xFFFF);
    if (!file.seek(size - tailSize))
        return std::nullopt;
    const QByteArray tail = file.read(tailSize);
    if (tail.size() != tailSize)
        return std::nullopt;
    // The last end record whose comment runs exactly to the end of the file.
    qsizetype end = -1;
    for (qsizetype i = tail.size() - kEndRecord; i >= 0; --i) {
        if (le32(tail, i) == 0x06054b50 && i + kEndRecord + le16(tail, i + 20) == tail.size()) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return std::nullopt;
    const quint16 entries = le16(tail, end + 10);
    const quint32 directorySize = le32(tail, end + 12);
    const quint32 directoryOffset = le32(tail, end + 16);
    const qint64 endOffset = size - tailSize + end;
    // A zip64 file, a split one, or one whose directory is not where it says: not read.
    if (entries == 0xFFFF || le16(tail, end + 4) != 0 || le16(tail, end + 8) != entries
        || qint64(directoryOffset) + directorySize != endOffset || directorySize > kMaxDirectory)
        return std::nullopt;
    if (!file.seek(directoryOffset))
        return std::nullopt;
    const QByteArray directory = file.read(directorySize);
    if (directory.size() != qsizetype(directorySize))
        return std::nullopt;
    QStringList names;
    qsizetype at = 0;
    for (int i = 0; i < entries; ++i) {
        if (at + 46 > directory.size() || le32(directory, at) != 0x02014b50)
            return std::nullopt;
        const qsizetype nameLength = le16(directory, at + 28);
        const qsizetype next = at + 46 + nameLength + le16(directory, at + 30) + le16(directory, at + 32);
        if (next > directory.size())
            return std::nullopt;
        names << QString::fromUtf8(directory.mid(at + 46, nameLength));
        at = next;
    }
    if (at != directory.size())
        return std::nullopt;
    return names;
}

bool hasMacroEntries(const QStringList &entryNames)
{
    for (const QString &name : entryNames) {
        const QString n = name.toLower();
        // OOXML: the VBA project and Excel 4 macro sheets.
        if (n.endsWith(QLatin1StringView("vbaproject.bin")) || n.endsWith(QLatin1StringView("vbadata.xml"))
            || n.contains(QLatin1StringView("macrosheets/")))
            return true;
        // OpenDocument: Basic libraries and scripts in other languages.
        if (n.startsWith(QLatin1StringView("basic/")) || n.startsWith(QLatin1StringView("scripts/")))
            return true;
    }
    return false;
}

bool isRunnableName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const char *s : kRunnableSuffixes) {
        if (suffix == QLatin1StringView(s))
            return true;
    }
    for (const QMimeType &type : mimeDatabase().mimeTypesForFileName(fileName)) {
        if (isRunnableType(type))
            return true;
    }
    return false;
}

bool isRunnableFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return false;
    if (info.isExecutable() || isRunnableName(info.fileName()))
        return true;
    if (!info.isFile())
        return false;
    return isRunnableType(mimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent));
}

bool isDocumentName(const QString &fileName)
{
    if (isRunnableName(fileName))
        return false;
    const QList<QMimeType> types = mimeDatabase().mimeTypesForFileName(fileName);
    return !types.isEmpty() && std::all_of(types.cbegin(), types.cend(), [](const QMimeType &t) {
        return isDocumentType(t) && !isOfficeType(t);
    });
}

LocalTarget judgeLocalPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return LocalTarget::Missing;
    if (info.isDir())
        return LocalTarget::Folder;
    // A device, a pipe or a socket is neither read nor opened.
    if (!info.isFile())
        return LocalTarget::NotADocument;
    // A symbolic link is judged by its own name and by the file it leads to.
    const QString target = info.canonicalFilePath();
    if (target.isEmpty())
        return LocalTarget::NotADocument;
    const QFileInfo real(target);
    if (isRunnableFile(path) || isRunnableFile(target))
        return LocalTarget::NotADocument;

    const QMimeDatabase &db = mimeDatabase();
    QList<QMimeType> byName = db.mimeTypesForFileName(info.fileName());
    if (real.fileName() != info.fileName())
        byName += db.mimeTypesForFileName(real.fileName());
    for (const QMimeType &type : byName) {
        if (!isDocumentType(type))
            return LocalTarget::NotADocument;
    }
    // The content must be a document too, or what the names' types are made of (a .docx is a
    // zip file, a .md plain text); an unknown or empty content goes with a document's name.
    const QMimeType content = db.mimeTypeForFile(real, QMimeDatabase::MatchContent);
    bool contentFits = isDocumentType(content);
    if (!contentFits && !byName.isEmpty()) {
        contentFits = content.name() == QLatin1StringView("application/octet-stream")
            || content.name() == QLatin1StringView("application/x-zerosize")
            || std::all_of(byName.cbegin(), byName.cend(),
                           [&](const QMimeType &t) { return t.inherits(content.name()); });
    }
    if (!contentFits)
        return LocalTarget::NotADocument;

    const bool office = isOfficeType(content) || std::any_of(byName.cbegin(), byName.cend(), isOfficeType);
    if (office) {
        const std::optional<QStringList> entries = zipEntryNames(target);
        if (!entries || hasMacroEntries(*entries))
            return LocalTarget::NotADocument;
    }
    return LocalTarget::Document;
}

} // namespace links
