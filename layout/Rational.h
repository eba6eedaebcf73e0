#pragma once
// TRational: an exact fraction of two 64-bit integers for the arithmetic of
// the page grid. Grid steps are 1/200 of a container side, and the layouts
// halve, third and quarter them; with binary floating point an exact half of
// a pixel or of a grid step could land a hair beside .5 and round the wrong way.
#include "layout/Rounding.h"

#include <QtGlobal>

#include <compare>
#include <numeric>

class TRational
{
public:
    constexpr TRational(qint64 value = 0) : m_num(value), m_den(1) {}

    // num / den in lowest terms; den must not be 0.
    static constexpr TRational fraction(qint64 num, qint64 den)
    {
        Q_ASSERT(den != 0);
        if (den < 0) {
            num = -num;
            den = -den;
        }
        const qint64 g = std::gcd(num, den);
        TRational r;
        r.m_num = g > 1 ? num / g : num;
        r.m_den = g > 1 ? den / g : den;
        return r;
    }

    constexpr qint64 numerator() const { return m_num; }
    constexpr qint64 denominator() const { return m_den; }
    constexpr bool isZero() const { return m_num == 0; }
    constexpr double toDouble() const { return double(m_num) / double(m_den); }

    friend constexpr TRational operator+(TRational a, TRational b)
    {
        if (a.m_den == b.m_den)
            return fraction(a.m_num + b.m_num, a.m_den);
        return fraction(a.m_num * b.m_den + b.m_num * a.m_den, a.m_den * b.m_den);
    }
    friend constexpr TRational operator-(TRational a, TRational b) { return a + (-b); }
    friend constexpr TRational operator*(TRational a, TRational b)
    {
        return fraction(a.m_num * b.m_num, a.m_den * b.m_den);
    }
    // b must not be 0.
    friend constexpr TRational operator/(TRational a, TRational b)
    {
        return fraction(a.m_num * b.m_den, a.m_den * b.m_num);
    }
    constexpr TRational operator-() const
    {
        TRational r = *this;
        r.m_num = -r.m_num;
        return r;
    }
    TRational &operator+=(TRational b) { return *this = *this + b; }
    TRational &operator-=(TRational b) { return *this = *this - b; }

    friend constexpr bool operator==(TRational a, TRational b)
    {
        return a.m_num == b.m_num && a.m_den == b.m_den; // both in lowest terms
    }
    friend constexpr std::strong_ordering operator<=>(TRational a, TRational b)
    {
        return a.m_num * b.m_den <=> b.m_num * a.m_den; // denominators are positive
    }

private:
    qint64 m_num;
    qint64 m_den;
};

namespace Rounding {
inline int roundHalfEven(TRational x)
{
    return int(roundHalfEvenDiv(x.numerator(), x.denominator()));
}
} // namespace Rounding
