#pragma once

// The constants and tables of the fast paths, computed by the compiler in
// double-double arithmetic from series (no digits are copied from anywhere).
// tests/core/elementary/ checks every entry against MPFR: each is within
// 2^-100 of its value, relatively, which the error bounds of exp.cpp and
// log.cpp assume.

#include "core/elementary/double_double.h"

#include <array>

namespace potential::elementary {

// 1 / (2 k + 1) for the series below, each by one division.
inline constexpr int SeriesTerms = 40;
inline constexpr std::array<DoubleDouble, SeriesTerms> OddReciprocals = [] {
    std::array<DoubleDouble, SeriesTerms> table{};
    for (int k = 0; k < SeriesTerms; ++k)
        table[static_cast<std::size_t>(k)] = Divide({1.0, 0.0}, {2.0 * k + 1.0, 0.0});
    return table;
}();

// log(a) = 2 atanh(s), s = (a - 1) / (a + 1), for a in [0.5, 2.5]: the series
// in s^2 (at most 0.18) stops once a term is below 2^-112 of the first
// (within the 40 terms for every such a).
constexpr DoubleDouble LogSeries(DoubleDouble a)
{
    const DoubleDouble s = Divide(Add(a, -1.0), Add(a, 1.0));
    const DoubleDouble s2 = Multiply(s, s);
    DoubleDouble power = s;
    DoubleDouble sum = s;
    const double first = s.hi < 0 ? -s.hi : s.hi;
    for (std::size_t k = 1; k < OddReciprocals.size(); ++k) {
        power = Multiply(power, s2);
        const DoubleDouble term = Multiply(power, OddReciprocals[k]);
        sum = Add(sum, term);
        const double size = term.hi < 0 ? -term.hi : term.hi;
        if (size < first * 0x1p-112)
            break;
    }
    return Multiply(sum, 2.0);
}

// exp(x) for |x| below 1 by its Taylor series.
constexpr DoubleDouble ExpSeries(DoubleDouble x)
{
    DoubleDouble term{1.0, 0.0};
    DoubleDouble sum{1.0, 0.0};
    for (int k = 1; k < 60; ++k) {
        term = Divide(Multiply(term, x), DoubleDouble{static_cast<double>(k), 0.0});
        sum = Add(sum, term);
        const double size = term.hi < 0 ? -term.hi : term.hi;
        if (size < 0x1p-115)
            break;
    }
    return sum;
}

inline constexpr DoubleDouble Ln2 = LogSeries({2.0, 0.0});
// ln 10 = 3 ln 2 + ln 1.25, the second by a quickly converging series.
inline constexpr DoubleDouble Ln10 = Add(Multiply(Ln2, 3.0), LogSeries({1.25, 0.0}));
inline constexpr DoubleDouble InverseLn10 = Divide({1.0, 0.0}, Ln10);
inline constexpr DoubleDouble OneThird = Divide({1.0, 0.0}, {3.0, 0.0});

// exp: 2^(j / 64) for j = 0 .. 63 (Tang's table).
inline constexpr int ExpTableBits = 6;
inline constexpr int ExpTableSize = 1 << ExpTableBits;
inline constexpr std::array<DoubleDouble, ExpTableSize> ExpTable = [] {
    std::array<DoubleDouble, ExpTableSize> table{};
    for (int j = 0; j < ExpTableSize; ++j)
        table[static_cast<std::size_t>(j)] = ExpSeries(Multiply(Ln2, static_cast<double>(j) / ExpTableSize));
    return table;
}();
// ln 2 / 64.
inline constexpr DoubleDouble ExpReductionStep = {Ln2.hi / ExpTableSize, Ln2.lo / ExpTableSize};

// log: the significand m in [1, 2) falls in one of 1024 cells by its first
// ten fraction bits. Cell i takes a reciprocal r near 1 / (1 + (i + 1/2) /
// 1024), so that m r - 1 is at most 2^-11 (2^-10 in cell 0, whose r is 1).
// From the cell of sqrt 2 on, the logarithm is taken of m / 2 against 2 r,
// which keeps log(m / 2) small where x is just below a power of two; the last
// cell's 2 r is 1.
inline constexpr int LogTableBits = 10;
inline constexpr int LogTableSize = 1 << LogTableBits;
inline constexpr int LogFirstHalvedCell = 424;

struct LogCell {
    double reciprocal;     // r, or 2 r from LogFirstHalvedCell on
    DoubleDouble minusLog; // -log(reciprocal)
};

inline constexpr std::array<LogCell, LogTableSize> LogTable = [] {
    std::array<LogCell, LogTableSize> table{};
    for (int i = 0; i < LogTableSize; ++i) {
        const double centre = 1.0 + (i + 0.5) / LogTableSize;
        double reciprocal = i < LogFirstHalvedCell ? 1.0 / centre : 2.0 / centre;
        if (i == 0 || i == LogTableSize - 1)
            reciprocal = 1.0;
        const DoubleDouble log = reciprocal == 1.0 ? DoubleDouble{} : LogSeries({reciprocal, 0.0});
        table[static_cast<std::size_t>(i)] = {reciprocal, Negate(log)};
    }
    return table;
}();

} // namespace potential::elementary
