/*
 * Converts text between Unicode and the Windows-1252 code page, and picks that code page or UTF-8
 * by the file's encoding. Bytes below 80 and from A0 to FF equal their code point. Only the bytes
 * 80 to 9F go through the 32-entry table: decoding looks them up by index and encoding searches
 * for them. Encoding checks every character before it writes anything, so a text that does not fit
 * leaves the output as it was.
 */
#include "storage/TextEncoding.h"

namespace storage {
namespace {

// Unicode code points of the bytes 80 to 9F.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Byte for a character, -1 when the code page has none.
int byteFor(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // A linear search: a match at index i gives 0x80 + i, the inverse of decodeWindows1252's
    // kHigh[b - 0x80], so each byte comes back unchanged.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    // Leaving the characters uninitialized is sound because the loop writes every one of the
    // bytes.size() characters.
    QString s(bytes.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(s.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char16_t(b);
    }
    return s;
}

bool fitsWindows1252(QStringView text)
{
    for (QChar c : text)
        if (byteFor(c.unicode()) < 0)
            return false;
    return true;
}

bool appendWindows1252(QStringView text, QByteArray &out)
{
    if (!fitsWindows1252(text))
        return false;
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *d = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i)
        d[i] = char(byteFor(text[i].unicode()));
    return true;
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
}

void appendText(QStringView text, TextEncoding encoding, QByteArray &out)
{
    if (encoding == TextEncoding::Utf8)
        out.append(text.toUtf8());
    else
        appendWindows1252(text, out);
}

} // namespace storage
