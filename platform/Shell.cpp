/*
 * Hands files, folders and addresses to the desktop through QDesktopServices, and asks a
 * FileManager1 service on the D-Bus session bus to show items in the file manager. A local path is
 * judged first (links::judgeLocalPath); openJudgedLocalPath then opens documents and folders and
 * passes everything else to revealInFileManager. Network and web addresses are filtered by scheme
 * and shape before they reach the same two routes. When the D-Bus call fails or no session bus is
 * connected, the item's folder is opened instead.
 */
#include "platform/Shell.h"

#include "editing/links/MailtoAddress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

// Builds the ShowItems call: a list holding the one fully encoded URI, followed by an empty
// startup id.
QDBusMessage showItemsCall(const QUrl &item)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    return call;
}

} // namespace

bool Shell::showFileInFileManager(const QString &path)
{
    const QUrl file = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Blocks for at most 3000 ms; an error reply or a timeout falls through to opening the
        // containing folder.
        const QDBusMessage reply = bus.call(showItemsCall(file), QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool Shell::revealInFileManager(const QUrl &item)
{
    // The fallback is computed before the call: the parent folder of a local file, or the URL with
    // its last path segment removed for a network item.
    const QUrl folder = item.isLocalFile() ? QUrl::fromLocalFile(QFileInfo(item.toLocalFile()).absolutePath())
                                           : item.adjusted(QUrl::RemoveFilename);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QDesktopServices::openUrl(folder);
    // Returns true at once; a later D-Bus error only triggers the folder fallback and never
    // reaches the caller, and the watcher deletes itself after the reply.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(showItemsCall(item)));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher *w) {
        if (w->isError())
            QDesktopServices::openUrl(folder);
        w->deleteLater();
    });
    return true;
}

bool Shell::isRunnableName(const QString &fileName)
{
    return links::isRunnableName(fileName);
}

bool Shell::isRunnableFile(const QString &path)
{
    return links::isRunnableFile(path);
}

bool Shell::openJudgedLocalPath(const QString &path, links::LocalTarget judged)
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    switch (judged) {
    case links::LocalTarget::Missing:
        return false;
    case links::LocalTarget::Folder:
    case links::LocalTarget::Document:
        return QDesktopServices::openUrl(url);
    case links::LocalTarget::NotADocument:
        return revealInFileManager(url);
    }
    // Reached only for a value outside the enumeration.
    return false;
}

bool Shell::openLocalPath(const QString &path)
{
    return openJudgedLocalPath(path, links::judgeLocalPath(path));
}

bool Shell::openNetworkUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("smb") || url.host().isEmpty())
        return false;
    // "smb://server" and "smb://server/share" are folders; so is an address ending in "/".
    const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    if (segments.size() <= 1 || url.path().endsWith(u'/') || links::isDocumentName(url.fileName()))
        return QDesktopServices::openUrl(url);
    // What cannot be looked into is not opened: a file without a document's name, and a
    // folder written without its final "/", are shown in the file manager.
    return revealInFileManager(url);
}

bool Shell::openAddress(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return url.isLocalFile() && openLocalPath(url.toLocalFile());
    if (scheme == QLatin1String("mailto")) {
        // An empty rebuilt address refuses the link; otherwise the rebuilt string is parsed in
        // strict mode before it is opened.
        const QString mail = links::safeMailtoAddress(url.toString(QUrl::FullyEncoded));
        return !mail.isEmpty() && QDesktopServices::openUrl(QUrl(mail, QUrl::StrictMode));
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("news"))
        return QDesktopServices::openUrl(url);
    // Every other scheme is refused.
    return false;
}
