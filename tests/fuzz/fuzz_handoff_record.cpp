// Fuzzes the decoder of the record a second start sends: any bytes, as the whole record and as a
// block after a valid header. A record that is taken must be exactly what the encoder writes
// for its parameters, and the header check must agree with the whole decode.
#include "app/HandOffRecord.h"

#include <QtEndian>
#include <cstdint>
#include <cstdlib>

namespace {

void check(QByteArrayView record)
{
    const handoff::DecodedBlock d = handoff::decodeRecord(record);
    if (record.size() >= handoff::headerSize) {
        const handoff::RecordStatus header = handoff::checkHeader(handoff::readHeader(record));
        if (header != handoff::RecordStatus::Valid && d.status != header)
            std::abort();
    }
    if (d.status != handoff::RecordStatus::Valid) {
        if (!d.parameters.isEmpty())
            std::abort();
        return;
    }
    for (const QString &p : d.parameters) {
        if (p.contains(QChar(0)))
            std::abort();
    }
    if (handoff::encodeRecord(d.parameters) != record.toByteArray())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 2 * 65536)
        return 0;
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    check(input);
    // The same bytes as the block of a record with a valid header, so that the block decoder is
    // reached for most inputs.
    QByteArray record(8, '\0');
    qToLittleEndian(handoff::handOffIdentification, record.data());
    qToLittleEndian(quint32(size), record.data() + 4);
    record.append(input.data(), input.size());
    check(record);
    return 0;
}
