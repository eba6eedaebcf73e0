/*
 * Helpers shared by the RTF tests: they find the fixture directory, load a fixture's bytes, read
 * RTF into a new QTextDocument, and write a document out and read it back.
 */
#pragma once
#include "editing/rtf/RtfCodec.h"

#include <QFile>
#include <QString>
#include <QTextDocument>
#include <memory>
#include <ostream>

// Test messages show texts as text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace rtftest {

inline QString dataDir()
{
    const QString env = qEnvironmentVariable("QUILLORY_TEST_DATA");
    // A non-empty QUILLORY_TEST_DATA takes the place of the built-in source-tree path, and "/rtf"
    // is appended in both cases.
    return (env.isEmpty() ? QStringLiteral(QUILLORY_SOURCE_DIR "/tests/data") : env) + QStringLiteral("/rtf");
}

inline QByteArray fixture(const QString &name)
{
    QFile f(dataDir() + u'/' + name);
    // A missing or unreadable fixture gives an empty array, which callers can check with isEmpty.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline std::unique_ptr<QTextDocument> read(QByteArrayView data)
{
    auto doc = std::make_unique<QTextDocument>();
    rtf::readInto(data, doc.get());
    return doc;
}

// Write, then read back.
inline std::unique_ptr<QTextDocument> roundTrip(const QTextDocument &doc)
{
    return read(rtf::write(&doc));
}

} // namespace rtftest
