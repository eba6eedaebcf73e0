#pragma once
// Helpers of table-driven widget and unit tests.
#include <QColor>
#include <QImage>
#include <QRect>

#include <cctype>
#include <string>

namespace testsupport {

// A GoogleTest case name from a row's `name`: letters and digits stay, the rest becomes "_".
// For INSTANTIATE_TEST_SUITE_P's name generator.
struct RowName {
    template<class Info>
    std::string operator()(const Info &info) const
    {
        std::string n = info.param.name;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    }
};

// How many pixels of image within rect have exactly colour.
inline int pixelsOf(const QImage &image, const QRect &rect, const QColor &colour)
{
    int n = 0;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb();
    return n;
}

} // namespace testsupport
