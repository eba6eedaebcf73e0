#pragma once
// The record a second start sends to the running instance: its command-line parameters.
//
//   identification   32-bit, little endian: handOffIdentification
//   size             32-bit, little endian: bytes of the block that follows
//   block            the parameters in command-line order, each as UTF-16 (little endian)
//                    followed by one 16-bit zero, then one more 16-bit zero
//
// The block of n parameters is 2 x (sum of (length + 1) + 1) bytes long; without parameters it
// is a single zero character. The decoder reads the block by its size, so an empty parameter
// in the middle does not hide the ones after it.
#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

namespace handoff {

inline constexpr quint32 handOffIdentification = 0x514C5731; // "QLW1"
inline constexpr int headerSize = 8;
// Larger blocks are refused before anything of them is read.
inline constexpr quint32 maximumBlockSize = 64 * 1024;

enum class RecordStatus {
    Valid,
    WrongIdentification, // not a record of this program
    BadSize,             // 0, odd, or above maximumBlockSize
    Truncated,           // fewer bytes than the header announces
    TrailingBytes,       // more bytes than the header announces
    MissingTerminator,   // the block does not end in the terminators
    InvalidText,         // a parameter is not valid UTF-16 (a lone surrogate)
};

struct Header {
    quint32 identification = 0;
    quint32 size = 0;
};

// The whole record for the parameters (header and block).
QByteArray encodeRecord(const QStringList &parameters);

// Reads the header from the first headerSize bytes of data (which must hold them).
Header readHeader(QByteArrayView data);
// Valid, WrongIdentification or BadSize, from the header alone: a receiver checks this before
// it reads the block.
RecordStatus checkHeader(const Header &header);

struct DecodedBlock {
    RecordStatus status = RecordStatus::Valid;
    QStringList parameters; // every parameter in order, empty ones included; empty unless Valid
};
// The parameters of a block whose size the header announced.
DecodedBlock decodeBlock(QByteArrayView block);
// A complete record: header and block, nothing before or after.
DecodedBlock decodeRecord(QByteArrayView record);

// Parameters that are accepted and ignored: "-m" and "-r".
bool isIgnoredSwitch(const QString &parameter);

} // namespace handoff
