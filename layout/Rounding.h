#pragma once
// Rounding as the whole program does it: to the nearest integer, halves to the
// even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Integer "div" is C++'s own
// integer division, which truncates toward zero.
#include <QtGlobal>

#include <cmath>
#include <limits>

namespace Rounding {

// Nearest integer of x, halves to even. Values outside the int range are
// saturated, NaN gives 0.
inline int roundHalfEven(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    double r = std::round(x); // halves away from zero
    if (std::fabs(x - std::trunc(x)) == 0.5)
        r = 2.0 * std::round(x / 2.0);
    return int(r);
}

// Nearest integer of the exact quotient num / den, halves to even; den must not be 0.
// Used wherever a ratio of integers is rounded, so that no binary fraction
// turns an exact half into a near half.
inline qint64 roundHalfEvenDiv(qint64 num, qint64 den)
{
    Q_ASSERT(den != 0);
    if (den < 0) {
        num = -num;
        den = -den;
    }
    qint64 q = num / den;
    qint64 r = num % den;
    if (r < 0) { // floor division
        --q;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1) != 0))
        ++q;
    return q;
}

} // namespace Rounding
