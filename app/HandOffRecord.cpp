/*
 * Builds and parses the hand-off record. encodeRecord writes each parameter as little-endian
 * UTF-16 followed by a zero unit, adds one more zero unit, and puts the 8-byte header in front. A
 * receiver can read the header alone with readHeader, screen it with checkHeader before the block
 * arrives, and then decode the block with decodeBlock. decodeRecord runs all three steps on a
 * buffer that must hold exactly one record. Every decoder result carries a RecordStatus, and its
 * parameters are filled only when the status is Valid.
 */
#include "app/HandOffRecord.h"

#include <QtEndian>

namespace handoff {

namespace {

void appendWord(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChar(QByteArray &out, char16_t c)
{
    char bytes[2];
    qToLittleEndian(quint16(c), bytes);
    out.append(bytes, 2);
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

QByteArray encodeRecord(const QStringList &parameters)
{
    QByteArray block;
    for (const QString &p : parameters) {
        // Each UTF-16 unit is copied as it is, surrogate pairs included, so decodeBlock reads back
        // the same units.
        for (QChar c : p)
            appendChar(block, c.unicode());
        appendChar(block, 0);
    }
    // Example: {"ab", ""} gives the units a, b, 0, 0, 0, a 10-byte block and an 18-byte record. An
    // empty list gives a single zero unit, a 2-byte block.
    appendChar(block, 0);

    QByteArray record;
    record.reserve(headerSize + block.size());
    appendWord(record, handOffIdentification);
    // The size counts the block only, never the header.
    appendWord(record, quint32(block.size()));
    record.append(block);
    return record;
}

Header readHeader(QByteArrayView data)
{
    Header h;
    // Too few bytes leave both fields at 0, and checkHeader refuses that as a wrong
    // identification.
    if (data.size() < headerSize)
        return h;
    h.identification = qFromLittleEndian<quint32>(data.data());
    h.size = qFromLittleEndian<quint32>(data.data() + 4);
    return h;
}

RecordStatus checkHeader(const Header &header)
{
    if (header.identification != handOffIdentification)
        return RecordStatus::WrongIdentification;
    // An odd size cannot hold whole 16-bit units. Even the empty list needs 2 bytes, so 0 is
    // refused too.
    if (header.size == 0 || header.size % 2 != 0 || header.size > maximumBlockSize)
        return RecordStatus::BadSize;
    return RecordStatus::Valid;
}

DecodedBlock decodeBlock(QByteArrayView block)
{
    DecodedBlock result;
    // The header's size rules are checked again here because a caller may decode a block without
    // checkHeader.
    if (block.isEmpty() || block.size() % 2 != 0 || quint64(block.size()) > maximumBlockSize) {
        result.status = RecordStatus::BadSize;
        return result;
    }
    const qsizetype count = block.size() / 2;
    const auto at = [&block](qsizetype i) { return char16_t(qFromLittleEndian<quint16>(block.data() + 2 * i)); };

    // The list ends with a zero character; every parameter before it ends with one too.
    if (at(count - 1) != 0 || (count > 1 && at(count - 2) != 0)) {
        // Example: the units a, 0, 0 pass, while a, b, 0 fail at count - 2. A block of the single
        // unit 0 is the empty list, so only its last unit is checked.
        result.status = RecordStatus::MissingTerminator;
        return result;
    }
    QStringList parameters;
    QString current;
    // The final unit, which ends the list, is left out. Each zero met here therefore closes one
    // parameter, empty ones included: the units 0, 0 decode to one empty parameter.
    for (qsizetype i = 0; i < count - 1; ++i) {
        const char16_t c = at(i);
        if (c == 0) {
            parameters.append(current);
            current.clear();
            continue;
        }
        if (isHighSurrogate(c)) {
            // The low half must come before the list's final zero; a pair cut off by that zero is
            // invalid text.
            if (i + 1 >= count - 1 || !isLowSurrogate(at(i + 1))) {
                result.status = RecordStatus::InvalidText;
                return result;
            }
            current.append(QChar(c));
            current.append(QChar(at(++i)));
            continue;
        }
        if (isLowSurrogate(c)) {
            result.status = RecordStatus::InvalidText;
            return result;
        }
        current.append(QChar(c));
    }
    // The status is still the default Valid, because every error path has already returned with no
    // parameters.
    result.parameters = parameters;
    return result;
}

DecodedBlock decodeRecord(QByteArrayView record)
{
    DecodedBlock result;
    // Checked before readHeader, so the header is never read from fewer than headerSize bytes.
    if (record.size() < headerSize) {
        result.status = RecordStatus::Truncated;
        return result;
    }
    const Header header = readHeader(record);
    result.status = checkHeader(header);
    if (result.status != RecordStatus::Valid)
        return result;
    const qsizetype available = record.size() - headerSize;
    // checkHeader has already limited header.size to maximumBlockSize, so the cast keeps its
    // value.
    if (available < qsizetype(header.size)) {
        result.status = RecordStatus::Truncated;
        return result;
    }
    if (available > qsizetype(header.size)) {
        result.status = RecordStatus::TrailingBytes;
        return result;
    }
    // At this point the block is exactly header.size bytes long.
    return decodeBlock(record.sliced(headerSize));
}

bool isIgnoredSwitch(const QString &parameter)
{
    // Only exact matches count, so "-M" or "-mr" stay ordinary parameters.
    return parameter == QLatin1String("-m") || parameter == QLatin1String("-r");
}

} // namespace handoff
