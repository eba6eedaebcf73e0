#pragma once
// Per-page layout records kept by the main window: the design of each page
// and, for FREEFORM pages, where each of the 64 possible fields sits.
#include <QtGlobal>

#include <array>

// Number of pages a category can hold (page numbers 1..50).
inline constexpr int MaxPageCount = 50;
// Number of field slots of a page (field numbers 1..64).
inline constexpr int MaxFieldCount = 64;

// A rectangle in ten-thousandths of the page container: Left and Width of its
// width, Top and Height of its height.
struct TRelativeRect
{
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Width = 0;
    qint32 Height = 0;

    friend bool operator==(const TRelativeRect &, const TRelativeRect &) = default;
};

// One field slot. Only FREEFORM reads it.
struct TFieldLayout
{
    bool DescriptionVisible = false; // the description line is shown
    bool FieldVisible = false;       // the text field exists on the page
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Width = 0;
    qint32 Height = 0;

    TRelativeRect rect() const { return {Left, Top, Width, Height}; }
    void setRect(const TRelativeRect &r)
    {
        Left = r.Left;
        Top = r.Top;
        Width = r.Width;
        Height = r.Height;
    }

    friend bool operator==(const TFieldLayout &, const TFieldLayout &) = default;
};

struct TPageLayout
{
    quint8 Design = 0; // design number, see layout/PageDesigns.h
    std::array<TFieldLayout, MaxFieldCount> Fields{}; // Fields[n - 1] is field n

    // Slot of field number n, 1..MaxFieldCount.
    TFieldLayout &field(int n)
    {
        Q_ASSERT(n >= 1 && n <= MaxFieldCount);
        return Fields[size_t(n - 1)];
    }
    const TFieldLayout &field(int n) const
    {
        Q_ASSERT(n >= 1 && n <= MaxFieldCount);
        return Fields[size_t(n - 1)];
    }

    friend bool operator==(const TPageLayout &, const TPageLayout &) = default;
};

// The records of all pages; index page number - 1.
using TPageLayouts = std::array<TPageLayout, MaxPageCount>;
