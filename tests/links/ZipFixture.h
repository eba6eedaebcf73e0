#pragma once
// Zip files for the tests, written by the zip format's own rules (local file headers, central
// directory, end record; every entry stored uncompressed): what office documents, archives and
// Java-style launchers are made of.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <array>

namespace zipfixture {

using Entries = QList<QPair<QByteArray, QByteArray>>; // name, content

inline quint32 crc32(const QByteArray &data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline void put16(QByteArray &b, quint16 v)
{
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
}

inline void put32(QByteArray &b, quint32 v)
{
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
}

// A zip file holding entries in this order, preceded by prefix (a launcher's script line, say).
inline QByteArray zip(const Entries &entries, const QByteArray &prefix = {})
{
    QByteArray out = prefix;
    QByteArray directory;
    for (const auto &[name, content] : entries) {
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32(content);
        put32(out, 0x04034b50);
        put16(out, 20); // version needed
        put16(out, 0);  // flags
        put16(out, 0);  // stored
        put16(out, 0);  // time
        put16(out, 0x21); // date 1980-01-01
        put32(out, crc);
        put32(out, quint32(content.size()));
        put32(out, quint32(content.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out += name;
        out += content;

        put32(directory, 0x02014b50);
        put16(directory, 20); // made by
        put16(directory, 20); // needed
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, quint32(content.size()));
        put32(directory, quint32(content.size()));
        put16(directory, quint16(name.size()));
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// The entries of an OOXML word-processing document, and of an OpenDocument text.
inline Entries wordDocument()
{
    return {{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
            {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships/>"},
            {"word/document.xml", "<?xml version=\"1.0\"?><w:document/>"}};
}

inline Entries openDocumentText()
{
    return {{"mimetype", "application/vnd.oasis.opendocument.text"},
            {"content.xml", "<?xml version=\"1.0\"?><office:document-content/>"},
            {"META-INF/manifest.xml", "<?xml version=\"1.0\"?><manifest:manifest/>"}};
}

} // namespace zipfixture
