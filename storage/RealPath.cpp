#include "storage/RealPath.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace storage {

namespace {

// The folder without links, or the folder as given when it cannot be resolved (it is missing:
// then writing there fails anyway).
QString realFolder(const QString &folder)
{
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(folder).constData(), resolved))
        return QFile::decodeName(resolved);
    return folder;
}

// The target a link holds, as written; false when path is no link.
bool readLink(const QString &path, QString &target)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const QByteArray native = QFile::encodeName(path);
    for (;;) {
        const ssize_t n = ::readlink(native.constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return false;
        if (n < buffer.size()) {
            target = QFile::decodeName(buffer.left(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

QString resolveRealPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString current = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    for (int level = 0; level <= maximumLinkLevels; ++level) {
        // Split off the last name and resolve the folder it lies in; ".." in a relative target
        // then counts from where the link really is, as the kernel counts it.
        const qsizetype slash = current.lastIndexOf(u'/');
        const QString name = current.mid(slash + 1);
        QString folder = realFolder(slash == 0 ? QStringLiteral("/") : current.left(slash));
        if (!folder.endsWith(u'/'))
            folder += u'/';
        current = folder + name;

        QString target;
        if (!readLink(current, target))
            return current;
        current = QDir::isAbsolutePath(target) ? target : folder + target;
    }
    return QString();
}

} // namespace storage
