#pragma once
// Reading and writing whole files in tests, and the path of a fixture.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace testfiles {

// tests/data/<area>/<name>
inline QString dataPath(const char *area, const char *name)
{
    QString dir = qEnvironmentVariable("QUILLORY_TEST_DATA");
    if (dir.isEmpty())
        dir = QStringLiteral(QUILLORY_SOURCE_DIR "/tests/data");
    return dir + u'/' + QString::fromLatin1(area) + u'/' + QString::fromLatin1(name);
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

} // namespace testfiles
