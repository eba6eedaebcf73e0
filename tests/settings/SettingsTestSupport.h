#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace settingstest {

inline QString dataPath(const char *name)
{
    QString dir = qEnvironmentVariable("QUILLORY_TEST_DATA");
    if (dir.isEmpty())
        dir = QStringLiteral(QUILLORY_SOURCE_DIR "/tests/data");
    return dir + QStringLiteral("/settings/") + QString::fromLatin1(name);
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QString folder(const QString &path)
{
    QDir().mkpath(path);
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace settingstest
