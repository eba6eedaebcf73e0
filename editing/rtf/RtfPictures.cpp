/*
 * Turns embedded RTF picture payloads into QImages and works out how large each should be shown.
 * decodePicture picks a path from the picture kind: PNG and JPEG bytes go straight to a Qt image
 * reader with a memory cap. A bare DIB gets a 14-byte BMP file header put in front of it. WMF and
 * EMF streams are walked record by record until a bitmap-drawing record yields a DIB that decodes.
 * Vector drawing is never rendered, and a null image means nothing could be decoded.
 */
#include "editing/rtf/RtfPictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

namespace rtf {

namespace {

// Returns 0 when the read would fall outside the buffer, so callers can read short input and let
// the checks that follow reject it.
quint32 le32(const QByteArray &b, qsizetype at)
{
    return at >= 0 && at + 4 <= b.size() ? qFromLittleEndian<quint32>(b.constData() + at) : 0;
}
quint16 le16(const QByteArray &b, qsizetype at)
{
    return at >= 0 && at + 2 <= b.size() ? qFromLittleEndian<quint16>(b.constData() + at) : 0;
}

QImage loadImage(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Caps decoder memory, so a header that claims a huge image fails instead of allocating that
    // memory.
    reader.setAllocationLimit(PictureAllocationLimitMb);
    return reader.read();
}

// A device-independent bitmap (BITMAPINFO followed by the bits) as an image.
QImage imageFromDib(const QByteArray &dib)
{
    const quint32 headerSize = le32(dib, 0);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return {};
    quint32 paletteBytes = 0;
    // A 12-byte header uses 3-byte palette entries, so 8 bits gives 256 * 3 = 768 bytes. Larger
    // headers use 4-byte entries, counted from the field at offset 32, or 2^bits when that field
    // is zero.
    if (headerSize == 12) {
        const quint16 bits = le16(dib, 10);
        if (bits <= 8)
            paletteBytes = (1u << bits) * 3;
    } else {
        const quint16 bits = le16(dib, 14);
        const quint32 compression = le32(dib, 16);
        quint32 used = le32(dib, 32);
        if (bits <= 8 && used == 0)
            used = 1u << bits;
        if (used > 256)
            used = 256;
        paletteBytes = used * 4;
        // With a 40-byte header, compression 3 or 6 puts three or four 32-bit colour masks after
        // the header.
        if (headerSize == 40 && (compression == 3 || compression == 6))
            paletteBytes += compression == 3 ? 12 : 16;
    }
    // Distance from the start of the file to the pixel bits. For example, a 40-byte header with 8
    // bits and a zero count gives 14 + 40 + 1024 = 1078.
    const quint32 offset = 14 + headerSize + paletteBytes;
    QByteArray bmp;
    bmp.reserve(dib.size() + 14);
    bmp.append("BM", 2);
    char field[4];
    qToLittleEndian<quint32>(quint32(dib.size() + 14), field);
    bmp.append(field, 4);
    bmp.append(4, '\0');
    qToLittleEndian<quint32>(offset, field);
    bmp.append(field, 4);
    bmp.append(dib);
    return loadImage(bmp, "BMP");
}

// The first bitmap a Windows metafile draws.
QImage imageFromWmf(const QByteArray &wmf)
{
    qsizetype at = 0;
    if (le32(wmf, 0) == 0x9AC6CDD7u)
        at = 22; // placeable header
    // Header length in 16-bit words; anything under 9 cannot be a valid header.
    const quint16 headerWords = le16(wmf, at + 2);
    if (headerWords < 9)
        return {};
    at += qsizetype(headerWords) * 2;
    for (int guard = 0; guard < 100000 && at + 6 <= wmf.size(); ++guard) {
        const quint32 words = le32(wmf, at);
        const quint16 function = le16(wmf, at + 4);
        // Function 0 ends the metafile, and a record under 3 words could not hold its own header.
        if (words < 3 || function == 0)
            break;
        const qsizetype size = qsizetype(words) * 2;
        if (size > wmf.size() - at)
            break;
        qsizetype params = -1;
        switch (function) {
        case 0x0F43: params = 22; break; // META_STRETCHDIB
        case 0x0B41: params = 20; break; // META_DIBSTRETCHBLT
        case 0x0940: params = 16; break; // META_DIBBITBLT
        case 0x0D33: params = 18; break; // META_SETDIBTODEV
        default: break;
        }
        // params is the fixed parameter length before the DIB, and more than 40 bytes must remain
        // after it. For example, a 100-word META_STRETCHDIB gives a DIB of 200 - 6 - 22 = 172
        // bytes.
        if (params >= 0 && size - 6 - params > 40) {
            const QImage img = imageFromDib(wmf.mid(at + 6 + params, size - 6 - params));
            if (!img.isNull())
                return img;
        }
        at += size;
    }
    return {};
}

// The first bitmap an enhanced metafile draws.
QImage imageFromEmf(const QByteArray &emf)
{
    qsizetype at = 0;
    for (int guard = 0; guard < 100000 && at + 8 <= emf.size(); ++guard) {
        const quint32 type = le32(emf, at);
        const quint32 size = le32(emf, at + 4);
        if (size < 8 || size > quint32(emf.size() - at))
            break;
        qsizetype bmiField = -1;
        if (type == 80 || type == 81) // EMR_SETDIBITSTODEVICE, EMR_STRETCHDIBITS
            bmiField = 48;
        else if (type == 76 || type == 77) // EMR_BITBLT, EMR_STRETCHBLT
            bmiField = 84;
        // Four 32-bit fields give the offset and length of the bitmap header and of the bits,
        // relative to the record start.
        if (bmiField >= 0 && bmiField + 16 <= qsizetype(size)) {
            const quint32 offBmi = le32(emf, at + bmiField);
            const quint32 cbBmi = le32(emf, at + bmiField + 4);
            const quint32 offBits = le32(emf, at + bmiField + 8);
            const quint32 cbBits = le32(emf, at + bmiField + 12);
            if (cbBmi >= 12 && offBmi <= size && cbBmi <= size - offBmi && offBits <= size
                && cbBits <= size - offBits) {
                // The header and the bits can lie apart in the record, so they are joined into one
                // contiguous DIB.
                const QByteArray dib = emf.mid(at + offBmi, cbBmi) + emf.mid(at + offBits, cbBits);
                const QImage img = imageFromDib(dib);
                if (!img.isNull())
                    return img;
            }
        }
        if (type == 14) // EMR_EOF
            break;
        at += size;
    }
    return {};
}

} // namespace

QImage decodePicture(const PictureData &picture)
{
    switch (picture.kind) {
    case PicturePng: return loadImage(picture.bytes, "PNG");
    case PictureJpeg: return loadImage(picture.bytes, "JPEG");
    case PictureDib: return imageFromDib(picture.bytes);
    case PictureWmf: return imageFromWmf(picture.bytes);
    case PictureEmf: return imageFromEmf(picture.bytes);
    default: return {};
    }
}

QSizeF pictureDisplaySize(const PictureData &picture, const QImage &image)
{
    // Goal sizes are in twips, and 15 twips make one pixel at 96 DPI. For example, goalw 1500
    // gives 100 px, and scalex 50 then gives 50 px.
    qreal w = picture.goalw > 0 ? picture.goalw / 15.0 : image.width();
    qreal h = picture.goalh > 0 ? picture.goalh / 15.0 : image.height();
    if (picture.scalex > 0 && picture.scalex != 100)
        w = w * picture.scalex / 100.0;
    if (picture.scaley > 0 && picture.scaley != 100)
        h = h * picture.scaley / 100.0;
    return {w, h};
}

} // namespace rtf
