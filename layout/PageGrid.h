#pragma once
// The page grid: every page is laid out on a grid of 1/200 of the page
// container's width and height. TPageGrid holds the grid steps, the snapping
// rules, the field area under the title line and the values the fixed designs
// derive from it, all computed once per container size.
#include "layout/Rational.h"

class TPageGrid
{
public:
    // Widths and lefts shared by the fixed designs (pixels), and the heights
    // of the rows. The comments give the meaning; see PageDesigns.cpp for use.
    struct TDesignValues
    {
        TRational halfW;    // (areaWidth - 3 gridX) / 2
        TRational thirdW;   // (areaWidth - 6 gridX) / 3
        TRational halfH;    // (areaHeight - 3 gridY) / 2
        TRational thirdH;   // (areaHeight - 6 gridY) / 3
        TRational quarterH; // (areaHeight - 9 gridY) / 4
        int firstTop = 0;   // top of a first-row field with a description line
        int wL2 = 0;        // width of the left half
        int xR2 = 0;        // left of the right half
        int wR2 = 0;        // width of the right half
        int xR2s = 0;       // left of the right half, from the snapped left width
        int wR2s = 0;
        int wL3 = 0;        // width of the left third
        int xM3 = 0;        // left of the middle third
        int xR3 = 0;        // left of the right third
        int wR3 = 0;
        int wM3 = 0;        // middle third, equal gaps on both sides
        int hA = 0;
        int hB = 0;
        int hC = 0;
        int hD = 0;
        int hE = 0;
        int hQ = 0;
    };

    // An empty container: both grid steps and every value are 0.
    TPageGrid() = default;
    // The grid of a page container of the given size in pixels.
    TPageGrid(int containerWidth, int containerHeight);

    int containerWidth() const { return m_width; }
    int containerHeight() const { return m_height; }

    // Grid steps: 1/200 of the container's width and height, 0 for an empty side.
    TRational gridX() const { return m_gridX; }
    TRational gridY() const { return m_gridY; }

    // Nearest horizontal grid line, at least one step and at most 200 steps.
    int snapX(TRational x) const;
    // Nearest vertical grid line, at least one step (no upper bound).
    int snapY(TRational y) const;

    int areaLeft() const { return m_areaLeft; }             // left of the title line and first column
    int titleTop() const { return m_titleTop; }
    int titleHeight() const { return m_titleHeight; }
    int descLineHeight() const { return m_descLineHeight; }
    int descLineOffset() const { return m_descLineOffset; } // top of a description line to top of its field
    int areaWidth() const { return m_areaWidth; }           // width of the field area and the title line
    int areaTop() const { return m_areaTop; }
    int areaHeight() const { return m_areaHeight; }
    int areaRight() const { return m_areaLeft + m_areaWidth; }
    int areaBottom() const { return m_areaTop + m_areaHeight; }

    const TDesignValues &designValues() const { return m_design; }

    friend bool operator==(const TPageGrid &a, const TPageGrid &b)
    {
        return a.m_width == b.m_width && a.m_height == b.m_height;
    }

private:
    int m_width = 0;
    int m_height = 0;
    TRational m_gridX;
    TRational m_gridY;
    int m_areaLeft = 0;
    int m_titleTop = 0;
    int m_titleHeight = 0;
    int m_descLineHeight = 0;
    int m_descLineOffset = 0;
    int m_areaWidth = 0;
    int m_areaTop = 0;
    int m_areaHeight = 0;
    TDesignValues m_design;
};
