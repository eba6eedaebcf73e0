#pragma once
// Text encodings of category and settings files: Windows-1252 (the format's single-byte
// code page) and UTF-8 with a byte-order mark for texts that Windows-1252 cannot hold.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace storage {

enum class TextEncoding { Windows1252, Utf8 };

inline constexpr char utf8Bom[] = "\xEF\xBB\xBF";

// Windows-1252 to Unicode. The five bytes the code page leaves undefined (81, 8D, 8F, 90,
// 9D) map to the C1 control characters of the same number, so every byte round-trips.
QString decodeWindows1252(QByteArrayView bytes);
// True when every character of text has a Windows-1252 byte.
bool fitsWindows1252(QStringView text);
// Appends text in Windows-1252; returns false (and appends nothing) when a character does
// not fit.
bool appendWindows1252(QStringView text, QByteArray &out);

QString decodeText(QByteArrayView bytes, TextEncoding encoding);
// Appends text in the encoding; in Windows-1252 every character must fit (see fitsWindows1252).
void appendText(QStringView text, TextEncoding encoding, QByteArray &out);

} // namespace storage
