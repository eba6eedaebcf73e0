#pragma once
// Windows code pages as RTF uses them: \ansicpgN, \fcharsetN and \cpgN.
#include <QByteArrayView>
#include <QString>
#include <map>
#include <memory>

class QStringDecoder;

namespace rtf::cp {

// The code page a font with \fcharsetN uses; charset 1 (default) gives ansiCodePage.
int codePageForCharset(int charset, int ansiCodePage);

// Upper half (0x80-0xFF) of a built-in single-byte code page, or nullptr.
const char16_t *singleByteTable(int codePage);

// True for the double-byte code pages 932, 936, 949, 950 (and 1361).
bool isDoubleByte(int codePage);
bool isLeadByte(int codePage, unsigned char b);

// Byte of Windows-1252 for a character, or -1 if the code page lacks it.
int encode1252(char16_t c);

// Decodes bytes of any code page. Built-in tables serve the single-byte Windows pages;
// other pages go through QStringDecoder (ICU) where this Qt build has them, and fall
// back to Windows-1252 otherwise. Decoders are cached per instance.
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
