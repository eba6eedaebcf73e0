#include "platform/Shell.h"

#include "editing/links/MailtoAddress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

bool Shell::showFileInFileManager(const QString &path)
{
    const QUrl file = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

namespace {

// Types that run as programs or are run by an interpreter when the desktop opens them.
constexpr const char *kRunnableTypes[] = {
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
constexpr const char *kRunnableSuffixes[] = {
    "desktop", "sh", "bash", "zsh", "csh", "ksh", "fish", "run", "bin", "appimage", "py", "pyw", "pl",
    "rb", "jar", "exe", "com", "bat", "cmd", "msi", "ps1", "vbs", "vbe", "js", "jse", "wsf", "scr",
    "lnk", "url", "command", "tcl", "php", "elf", "out", "action", "workflow",
};

bool isRunnableType(const QMimeType &type)
{
    if (!type.isValid())
        return false;
    for (const char *name : kRunnableTypes) {
        if (type.inherits(QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

bool Shell::isRunnableName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const char *s : kRunnableSuffixes) {
        if (suffix == QLatin1String(s))
            return true;
    }
    static const QMimeDatabase db;
    for (const QMimeType &type : db.mimeTypesForFileName(fileName)) {
        if (isRunnableType(type))
            return true;
    }
    return false;
}

bool Shell::isRunnableFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return false;
    if (info.isExecutable() || isRunnableName(info.fileName()))
        return true;
    static const QMimeDatabase db;
    return isRunnableType(db.mimeTypeForFile(info, QMimeDatabase::MatchContent));
}

bool Shell::openLocalPath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() && isRunnableFile(path))
        return showFileInFileManager(info.absoluteFilePath());
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool Shell::openNetworkUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("smb") || url.host().isEmpty())
        return false;
    if (!url.path().endsWith(u'/') && isRunnableName(url.fileName()))
        return QDesktopServices::openUrl(url.adjusted(QUrl::RemoveFilename));
    return QDesktopServices::openUrl(url);
}

bool Shell::openAddress(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return url.isLocalFile() && openLocalPath(url.toLocalFile());
    if (scheme == QLatin1String("mailto")) {
        const QString mail = links::safeMailtoAddress(url.toString(QUrl::FullyEncoded));
        return !mail.isEmpty() && QDesktopServices::openUrl(QUrl(mail, QUrl::StrictMode));
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("news"))
        return QDesktopServices::openUrl(url);
    return false;
}
