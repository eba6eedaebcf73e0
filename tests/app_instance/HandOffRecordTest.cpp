// The record of a second start and the choice among dropped files. Records are built here byte by
// byte from the format's rules: identification and size as 32-bit little-endian words, then the
// UTF-16LE block.
#include "app/DroppedFiles.h"
#include "app/HandOffRecord.h"
#include "tests/support/QtPrinters.h"

#include <QtEndian>
#include <gtest/gtest.h>

using handoff::RecordStatus;
using namespace Qt::Literals::StringLiterals;

namespace {

// This is the identification of well-formed records here. The wrong-byte-order row writes these
// four bytes reversed, and that must count as another identification.
constexpr quint32 kId = 0x514C5731;

// Writes four bytes, least significant first: 40 becomes 28 00 00 00.
QByteArray word(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// The block's bytes for UTF-16 code units.
QByteArray units(std::u16string_view text)
{
    QByteArray b;
    // Each code unit goes out low byte first and nothing is checked, so the invalid-text rows can
    // write unpaired surrogates.
    for (char16_t c : text) {
        b.append(char(c & 0xff));
        b.append(char(c >> 8));
    }
    return b;
}

// With an explicit id and size, a header can lie about its block. The one-argument form fills in
// the true size.
QByteArray record(quint32 id, quint32 size, const QByteArray &block) { return word(id) + word(size) + block; }
QByteArray record(const QByteArray &block) { return record(kId, quint32(block.size()), block); }

// For every refused status the expected list is empty, so no partial result is handed back.
struct Case {
    const char *name;
    QByteArray bytes;
    RecordStatus status;
    QStringList parameters;
};

std::vector<Case> cases()
{
    using namespace std::string_view_literals;
    const QByteArray twoPaths = units(u"/home/a/One.qlw\0/home/a/Two.qlw\0\0"sv);
    // 65536 zero bytes are 32768 units: 32767 empty parameters, each closed by a null unit, then
    // the list terminator. The "above 64 KiB" row is one unit more. The "100000 parameters" row is
    // 4 bytes per "a\0" plus 2, which makes 400002 bytes.
    QByteArray manyEmpty(65536, '\0'); // 32767 empty parameters and the terminator: the largest block
    return {
        {"no parameters", record(units(u"\0"sv)), RecordStatus::Valid, {}},
        {"two paths", record(twoPaths), RecordStatus::Valid, {u"/home/a/One.qlw"_s, u"/home/a/Two.qlw"_s}},
        {"an empty parameter does not end the list", record(units(u"-m\0\0/b.qlw\0\0"sv)), RecordStatus::Valid,
         {u"-m"_s, QString(), u"/b.qlw"_s}},
        {"a character outside the BMP", record(units(u"/\xD83D\xDCDD.qlw\0\0"sv)), RecordStatus::Valid,
         {QString::fromUtf8("/\xF0\x9F\x93\x9D.qlw")}},
        {"largest block", record(manyEmpty), RecordStatus::Valid, QStringList(32767, QString())},
        {"wrong identification", record(0x12345678, quint32(twoPaths.size()), twoPaths),
         RecordStatus::WrongIdentification, {}},
        {"identification in the wrong byte order", record(0x31574C51, quint32(twoPaths.size()), twoPaths),
         RecordStatus::WrongIdentification, {}},
        {"size 0", record(kId, 0, {}), RecordStatus::BadSize, {}},
        {"size 2^32-1", record(kId, 0xFFFFFFFFu, twoPaths), RecordStatus::BadSize, {}},
        {"odd size", record(kId, 3, QByteArray(3, '\0')), RecordStatus::BadSize, {}},
        {"above 64 KiB", record(QByteArray(65538, '\0')), RecordStatus::BadSize, {}},
        {"100000 parameters", record(units(u"a\0"sv).repeated(100000) + units(u"\0"sv)), RecordStatus::BadSize, {}},
        {"header cut short", word(kId) + QByteArray(2, '\0'), RecordStatus::Truncated, {}},
        {"block shorter than its size", record(kId, 40, units(u"ab\0\0"sv)), RecordStatus::Truncated, {}},
        {"bytes after the block", record(kId, 2, units(u"\0x"sv)), RecordStatus::TrailingBytes, {}},
        {"no terminators at all", record(units(u"abcd"sv)), RecordStatus::MissingTerminator, {}},
        {"parameter without the list terminator", record(units(u"a\0"sv)), RecordStatus::MissingTerminator, {}},
        {"lone high surrogate", record(units(u"/a\xD800.qlw\0\0"sv)), RecordStatus::InvalidText, {}},
        {"high surrogate before the terminator", record(units(u"/a\xD800\0\0"sv)), RecordStatus::InvalidText, {}},
        {"lone low surrogate", record(units(u"\xDC00\0\0"sv)), RecordStatus::InvalidText, {}},
    };
}

} // namespace

TEST(HandOffRecord, DecodesValidRecordsAndRefusesHostileOnes)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const handoff::DecodedBlock d = handoff::decodeRecord(c.bytes);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.parameters, c.parameters);
        // Only records with a full header are read this way. The header check sees identification
        // and size faults, so every other status passes it and shows up only in the block.
        if (c.bytes.size() >= handoff::headerSize) {
            // What a receiver learns from the header alone agrees with the whole record.
            const RecordStatus fromHeader = handoff::checkHeader(handoff::readHeader(c.bytes));
            if (c.status == RecordStatus::WrongIdentification || c.status == RecordStatus::BadSize)
                EXPECT_EQ(fromHeader, c.status);
            else
                EXPECT_EQ(fromHeader, RecordStatus::Valid);
        }
    }
}

TEST(HandOffRecord, EncoderWritesTheFormat)
{
    using namespace std::string_view_literals;
    // Even no parameters take one null unit, the list terminator: a 2-byte block whose size word
    // is 2.
    EXPECT_EQ(handoff::encodeRecord({}), record(units(u"\0"sv)));
    EXPECT_EQ(handoff::encodeRecord({QStringLiteral("-m"), QString(), QStringLiteral("/x.qlw")}),
              record(units(u"-m\0\0/x.qlw\0\0"sv)));
    const QStringList odd{QString::fromUtf8("/tmp/\xC3\xA4 b\xF0\x9F\x93\x9D.qlw"), QStringLiteral("-r")};
    // Non-ASCII text, including a character outside the BMP, comes back unchanged through encode
    // and decode.
    EXPECT_EQ(handoff::decodeRecord(handoff::encodeRecord(odd)).parameters, odd);
}

TEST(DroppedFiles, FirstCategoryFileInCaseInsensitiveOrder)
{
    struct DropCase {
        QStringList dropped;
        QString chosen;
    };
    // The extension matches regardless of case (.QLW and .Qlw count) but must be exactly qlw, so
    // .qlwx is not taken. Matches are compared case-insensitively on the whole path, so /d/z.qlw
    // beats /e/a.qlw. On a tie the earlier entry wins. No match gives an empty string.
    const std::vector<DropCase> table{
        {{u"/d/b.QLW"_s, u"/d/A.qlw"_s}, u"/d/A.qlw"_s},
        {{u"/d/notes.txt"_s, u"/d/x.qlw"_s}, u"/d/x.qlw"_s},
        {{u"/d/Z.Qlw"_s, u"/d/y.qlw"_s, u"/d/a.qlwx"_s, u"/d/a.txt"_s}, u"/d/y.qlw"_s},
        {{u"/d/a.txt"_s, u"/d/folder"_s}, QString()},
        {{}, QString()},
        {{u"/e/a.qlw"_s, u"/d/z.qlw"_s}, u"/d/z.qlw"_s}, // the whole path decides
        {{u"/d/Same.qlw"_s, u"/d/same.qlw"_s}, u"/d/Same.qlw"_s},
        {{u"/d/same.qlw"_s, u"/d/Same.qlw"_s}, u"/d/same.qlw"_s},
    };
    for (const DropCase &c : table) {
        SCOPED_TRACE(c.dropped.join(u' ').toStdString());
        EXPECT_EQ(chooseDroppedCategory(c.dropped), c.chosen);
    }
}
