#pragma once
// Code pages as RTF uses them: \ansicpgN, \fcharsetN and \cpgN. Numbers are Windows
// code page identifiers, the Mac ones (10000 and up) included.
#include <QByteArrayView>
#include <QString>
#include <map>
#include <memory>

class QStringDecoder;

namespace rtf::cp {

// The code page a font with \fcharsetN uses; charset 1 (default), a charset the format
// does not name and a negative charset (a font without \fcharset) give ansiCodePage.
int codePageForCharset(int charset, int ansiCodePage);

// Upper half (0x80-0xFF) of a built-in single-byte code page, or nullptr.
const char16_t *singleByteTable(int codePage);

// True for the double-byte code pages 932, 936, 949, 950, 1361 and the Mac ones
// 10001 (Japanese), 10002 (Chinese traditional), 10003 (Korean) and 10008 (Chinese
// simplified).
bool isDoubleByte(int codePage);
bool isLeadByte(int codePage, unsigned char b);

// Byte of Windows-1252 for a character, or -1 if the code page lacks it.
int encode1252(char16_t c);

// Decodes bytes of any code page. Built-in tables serve the single-byte Windows pages;
// other pages go through QStringDecoder (ICU) where this Qt build has them. A Mac page
// ICU lacks is read through the nearest page it has (Shift_JIS for Mac Japanese,
// Big5, EUC-KR and GB2312 for the Mac Chinese and Korean pages, ISO-8859-6 for Mac
// Arabic, Windows-1255 for Mac Hebrew, Windows-874 for Mac Thai, Mac Roman for the
// Icelandic, Romanian and Croatian variants); anything else falls back to
// Windows-1252. Decoders are cached per instance.
class Decoders
{
public:
    Decoders();
    ~Decoders();
    Decoders(const Decoders &) = delete;
    Decoders &operator=(const Decoders &) = delete;

    void append(int codePage, QByteArrayView bytes, QString &out);

private:
    QStringDecoder *decoderFor(int codePage);
    std::map<int, std::unique_ptr<QStringDecoder>> m_decoders;
};

} // namespace rtf::cp
