#pragma once

// A small exact fixed-point arithmetic for the accurate path: a sign and a
// magnitude of 32-bit limbs, the value magnitude 2^-F with F = 32 fraction
// limbs, and two limbs of integer part. Every operation is exact or
// truncates the magnitude, by less than one unit 2^-F, as its comment says;
// the callers add those units up into their error bounds.

#include <cstdint>
#include <vector>

namespace potential::elementary {

class Fixed {
public:
    static constexpr int IntegerLimbs = 2;

    explicit Fixed(int fractionLimbs);
    // The double v, truncated below 2^-F; |v| < 2^63.
    static Fixed FromDouble(double v, int fractionLimbs);

    int FractionLimbs() const { return m_fractionLimbs; }
    int FractionBits() const { return 32 * m_fractionLimbs; }
    bool IsNegative() const { return m_negative; }
    bool IsZero() const;
    // The value, within 2^-50 of itself relatively.
    double Approximate() const;
    // The magnitude in units 2^-F, within 2^-50 of itself relatively.
    double Units() const;

    Fixed operator-() const;
    friend Fixed operator+(const Fixed& a, const Fixed& b); // exact
    friend Fixed operator-(const Fixed& a, const Fixed& b); // exact
    // Adds k units to the magnitude's value (signed): exact.
    Fixed PlusUnits(std::int64_t k) const;

    Fixed Times(const Fixed& b) const;  // truncated
    Fixed Times(std::uint32_t k) const; // exact
    Fixed Over(std::uint32_t k) const;  // truncated
    Fixed Over(const Fixed& b) const;   // truncated; b not zero
    Fixed TimesDouble(double y) const;  // the exact product, truncated
    Fixed ShiftedRight(int bits) const; // truncated

    // The double nearest to the value times 2^scale.
    double Rounded(int scale) const;

private:
    int m_fractionLimbs;
    bool m_negative = false;
    std::vector<std::uint32_t> m_limbs; // least significant first
};

} // namespace potential::elementary
