#pragma once
// Picture data of \pict groups and its decoding into images.
#include "editing/rtf/RtfCodec.h"

#include <QByteArray>
#include <QImage>

namespace rtf {

struct PictureData {
    int kind = PictureNone;   // PictureKind; PictureNone for formats not understood
    QByteArray bytes;
    int picw = 0, pich = 0;         // \picw \pich
    int goalw = 0, goalh = 0;       // \picwgoal \pichgoal (twips)
    int scalex = 100, scaley = 100; // \picscalex \picscaley (percent)
    int metaMode = 0;               // N of \wmetafileN
};

// Largest picture the reader decodes, in megabytes of image memory.
constexpr int PictureAllocationLimitMb = 64;

// The picture as an image, or a null image if its format is not understood or the
// data is damaged. Windows metafiles give the first bitmap they draw.
QImage decodePicture(const PictureData &picture);

// Display size in pixels at 96 dpi.
QSizeF pictureDisplaySize(const PictureData &picture, const QImage &image);

} // namespace rtf
