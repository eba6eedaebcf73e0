/*
 * Maps RTF font charsets to Windows code pages and turns bytes in those pages into text.
 * codePageForCharset picks the page, and isDoubleByte and isLeadByte let a caller tell where a
 * character takes two bytes. Decoders::append converts a run of bytes in one of three ways. Pages
 * with a table in the included tables go byte by byte through that table. Other pages go through a
 * QStringDecoder found by name and cached per page. Pages with neither fall back to the 1252
 * table. encode1252 works the other way, for page 1252 only.
 */
#include "editing/rtf/RtfCodePages.h"

#include <QList>
#include <QStringDecoder>

namespace rtf::cp {

#include "editing/rtf/RtfCodePageTables.inc"

// Charset 1 and any charset not listed take the document's page: charset 200 with ansiCodePage
// 1250 gives 1250.
int codePageForCharset(int charset, int ansiCodePage)
{
    switch (charset) {
    case 0: return 1252;
    case 1: return ansiCodePage;
    case 2: return 1252; // symbol fonts: bytes are glyph positions, shown through 1252
    case 77: return 10000;  // Mac Roman
    case 78: return 10001;  // Mac Japanese (Shift_JIS)
    case 79: return 10003;  // Mac Korean
    case 80: return 10008;  // Mac Chinese simplified (GB 2312)
    case 81: return 10002;  // Mac Chinese traditional (Big5)
    case 83: return 10005;  // Mac Hebrew
    case 84: return 10004;  // Mac Arabic
    case 85: return 10006;  // Mac Greek
    case 86: return 10081;  // Mac Turkish
    case 87: return 10021;  // Mac Thai
    case 88: return 10029;  // Mac Central European
    case 89: return 10007;  // Mac Cyrillic
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return ansiCodePage;
    }
}

// Each table holds the characters of bytes 0x80 to 0xFF, indexed by the byte minus 0x80, as append
// and encode1252 read them. Other pages get nullptr.
const char16_t *singleByteTable(int codePage)
{
    switch (codePage) {
    case 874: return kCp874;
    case 1250: return kCp1250;
    case 1251: return kCp1251;
    case 1252: return kCp1252;
    case 1253: return kCp1253;
    case 1254: return kCp1254;
    case 1255: return kCp1255;
    case 1256: return kCp1256;
    case 1257: return kCp1257;
    case 1258: return kCp1258;
    default: return nullptr;
    }
}

bool isDoubleByte(int codePage)
{
    switch (codePage) {
    case 932: case 936: case 949: case 950: case 1361:
    case 10001: case 10002: case 10003: case 10008:
        return true;
    default:
        return false;
    }
}

// Single-byte pages fall to default and never start a pair. For 932, byte 0x9F is a lead byte and
// 0xA0 is not.
bool isLeadByte(int codePage, unsigned char b)
{
    switch (codePage) {
    case 932:
    case 10001: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
    case 10002: return b >= 0x81 && b <= 0xFE;
    case 10003:
    case 10008: return b >= 0xA1 && b <= 0xFE;
    case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default: return false;
    }
}

int encode1252(char16_t c)
{
    // In 1252, bytes below 0x80 and from 0xA0 to 0xFF equal their code points, so the character is
    // its own byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // Characters of 0x80-0x9F.
    for (int i = 0; i < 32; ++i) {
        // Only the first 32 entries, for bytes 0x80 to 0x9F, are searched. A character found in
        // none of them, such as a CJK one, gives -1.
        if (kCp1252[i] == c)
            return 0x80 + i;
    }
    return -1;
}

Decoders::Decoders() = default;
Decoders::~Decoders() = default;

QStringDecoder *Decoders::decoderFor(int codePage)
{
    // Pages with no decoder are cached as nullptr as well, so the name search runs once per page.
    auto it = m_decoders.find(codePage);
    if (it != m_decoders.end())
        return it->second.get();
    const QByteArray num = QByteArray::number(codePage);
    QList<QByteArray> names;
    switch (codePage) {
    case 932: names = {"windows-31j", "Shift_JIS"}; break;
    case 936: names = {"windows-936", "GBK"}; break;
    case 949: names = {"windows-949", "EUC-KR"}; break;
    case 950: names = {"windows-950", "Big5"}; break;
    case 1361: names = {"johab", "ibm-1361"}; break;
    // A page like 1257 tries "windows-1257", then "cp1257", then "ibm-1257".
    default: names = {"windows-" + num, "cp" + num, "ibm-" + num}; break;
    }
    // Mac pages: ICU's name, then the nearest page ICU has.
    switch (codePage) {
    case 10000: names << "macintosh"; break;
    // Appended after the generic names, so 10001 tries windows-10001, cp10001, ibm-10001,
    // x-mac-japanese, windows-31j and then Shift_JIS. The first valid one is used.
    case 10001: names << "x-mac-japanese" << "windows-31j" << "Shift_JIS"; break;
    case 10002: names << "x-mac-chinesetrad" << "Big5" << "windows-950"; break;
    case 10003: names << "x-mac-korean" << "EUC-KR" << "windows-949"; break;
    case 10004: names << "x-mac-arabic" << "ISO-8859-6"; break;
    case 10005: names << "x-mac-hebrew" << "windows-1255"; break;
    case 10006: names << "x-mac-greek"; break;
    case 10007: names << "x-mac-cyrillic"; break;
    case 10008: names << "x-mac-chinesesimp" << "GB2312" << "GBK"; break;
    case 10010: names << "x-mac-romanian" << "macintosh"; break;
    case 10017: names << "x-mac-ukrainian" << "x-mac-cyrillic"; break;
    case 10021: names << "x-mac-thai" << "windows-874"; break;
    case 10029: names << "x-mac-centraleurroman"; break;
    case 10079: names << "x-mac-icelandic" << "macintosh"; break;
    case 10081: names << "x-mac-turkish"; break;
    case 10082: names << "x-mac-croatian" << "macintosh"; break;
    default: break;
    }
    std::unique_ptr<QStringDecoder> found;
    for (const QByteArray &name : names) {
        // A stateless decoder keeps nothing between calls, so each run passed to append is decoded
        // on its own.
        auto d = std::make_unique<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
        if (d->isValid()) {
            found = std::move(d);
            break;
        }
    }
    QStringDecoder *result = found.get();
    // The entry is stored even when found is empty.
    m_decoders.emplace(codePage, std::move(found));
    return result;
}

void Decoders::append(int codePage, QByteArrayView bytes, QString &out)
{
    const char16_t *table = singleByteTable(codePage);
    // Page 1252 and the table pages never reach a decoder.
    if (!table && codePage != 1252) {
        if (QStringDecoder *d = decoderFor(codePage)) {
            const qsizetype at = out.size();
            out += d->decode(bytes);
            // Decoders give control characters (SUB) for some invalid sequences;
            // they are not text.
            for (qsizetype i = out.size() - 1; i >= at; --i) {
                // Scanning backward keeps the indexes still to be checked in place as characters
                // are removed. CR and LF are removed here as well, and only tab is kept.
                if (out.at(i).unicode() < 0x20 && out.at(i) != u'\t')
                    out.remove(i, 1);
            }
            return;
        }
    }
    // With no decoder found, bytes of an unknown page are read as 1252.
    if (!table)
        table = kCp1252;
    for (char b : bytes) {
        const unsigned char u = static_cast<unsigned char>(b);
        // Bytes below 0x80 are taken as ASCII; higher bytes are looked up at their byte value
        // minus 0x80.
        out += QChar(u < 0x80 ? char16_t(u) : table[u - 0x80]);
    }
}

} // namespace rtf::cp
