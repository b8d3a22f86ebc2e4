#include "core/elementary/multiprecision.h"

#include "core/elementary/rounding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

namespace potential::elementary {

namespace {
using Limbs = std::vector<std::uint32_t>;

// A finite double's magnitude as significand * 2^exponent, the significand
// an integer below 2^53 (subnormals keep their smaller one).
struct SplitDouble {
    std::uint64_t significand;
    int exponent;
};

SplitDouble SplitFinite(double v)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t significand = bits & 0x000FFFFFFFFFFFFFull;
    if (field == 0)
        return {significand, -1074};
    significand |= std::uint64_t{1} << 52;
    return {significand, field - 1075};
}

int Compare(const Limbs& a, const Limbs& b)
{
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

void AddTo(Limbs& a, const Limbs& b)
{
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        carry += std::uint64_t{a[i]} + b[i];
        a[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
}

// a -= b, a >= b.
void SubtractFrom(Limbs& a, const Limbs& b)
{
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t sub = std::uint64_t{b[i]} + borrow;
        borrow = a[i] < sub ? 1 : 0;
        a[i] = static_cast<std::uint32_t>((std::uint64_t{a[i]} | (borrow << 32)) - sub);
    }
}

// Adds v 2^position (position >= 0) to a.
void AddAt(Limbs& a, std::uint64_t v, int position)
{
    std::size_t limb = static_cast<std::size_t>(position / 32);
    const int offset = position % 32;
    const std::uint32_t parts[3] = {
        static_cast<std::uint32_t>(v << offset),
        static_cast<std::uint32_t>((v << offset) >> 32),
        offset == 0 ? 0u : static_cast<std::uint32_t>(v >> (64 - offset)),
    };
    std::uint64_t carry = 0;
    for (int k = 0; limb < a.size() && (k < 3 || carry != 0); ++k, ++limb) {
        carry += std::uint64_t{a[limb]} + (k < 3 ? parts[k] : 0u);
        a[limb] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
}

bool Bit(const Limbs& a, long position)
{
    return (a[static_cast<std::size_t>(position / 32)] >> (position % 32)) & 1u;
}

// The index of the highest set bit, or -1.
long TopBit(const Limbs& a)
{
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != 0)
            return static_cast<long>(i) * 32 + (31 - std::countl_zero(a[i]));
    }
    return -1;
}

// floor(a 2^shift) in `size` limbs (the bits above are dropped).
Limbs Shifted(const Limbs& a, long shift, std::size_t size)
{
    Limbs out(size, 0);
    const auto at = [&](long w) -> std::uint64_t {
        return w >= 0 && w < static_cast<long>(a.size()) ? a[static_cast<std::size_t>(w)] : 0u;
    };
    for (std::size_t i = 0; i < size; ++i) {
        // The 32 bits of a from position 32 i - shift.
        const long from = static_cast<long>(i) * 32 - shift;
        const long word = from >= 0 ? from / 32 : -((-from + 31) / 32);
        const int offset = static_cast<int>(from - word * 32);
        const std::uint64_t pair = at(word) | (at(word + 1) << 32);
        out[i] = static_cast<std::uint32_t>(pair >> offset);
    }
    return out;
}

// floor(a / 2^position) mod 2^64, position possibly negative.
std::uint64_t Bits64(const Limbs& a, long position)
{
    const Limbs part = Shifted(a, -position, 2);
    return std::uint64_t{part[0]} | (std::uint64_t{part[1]} << 32);
}

bool AnyBelow(const Limbs& a, long position)
{
    for (long p = 0; p < position; ++p) {
        if (p % 32 == 0 && p + 32 <= position) {
            if (a[static_cast<std::size_t>(p / 32)] != 0)
                return true;
            p += 31;
            continue;
        }
        if (Bit(a, p))
            return true;
    }
    return false;
}
} // namespace

Fixed::Fixed(int fractionLimbs)
    : m_fractionLimbs(fractionLimbs), m_limbs(static_cast<std::size_t>(fractionLimbs + IntegerLimbs), 0)
{
}

Fixed Fixed::FromDouble(double v, int fractionLimbs)
{
    Fixed out(fractionLimbs);
    if (v == 0.0)
        return out;
    out.m_negative = v < 0;
    const auto [significand, exponent] = SplitFinite(v);
    const long position = static_cast<long>(exponent) + out.FractionBits();
    Limbs m(3, 0);
    m[0] = static_cast<std::uint32_t>(significand);
    m[1] = static_cast<std::uint32_t>(significand >> 32);
    out.m_limbs = Shifted(m, position, out.m_limbs.size());
    return out;
}

bool Fixed::IsZero() const
{
    return std::all_of(m_limbs.begin(), m_limbs.end(), [](std::uint32_t l) { return l == 0; });
}

double Fixed::Units() const
{
    const long top = TopBit(m_limbs);
    if (top < 0)
        return 0.0;
    const long low = top - 63;
    return std::ldexp(static_cast<double>(Bits64(m_limbs, low)), static_cast<int>(low));
}

double Fixed::Approximate() const
{
    const long top = TopBit(m_limbs);
    if (top < 0)
        return 0.0;
    const long low = top - 63;
    const double value = std::ldexp(static_cast<double>(Bits64(m_limbs, low)), static_cast<int>(low) - FractionBits());
    return m_negative ? -value : value;
}

Fixed Fixed::operator-() const
{
    Fixed out = *this;
    out.m_negative = !m_negative;
    return out;
}

Fixed operator+(const Fixed& a, const Fixed& b)
{
    if (a.m_negative == b.m_negative) {
        Fixed out = a;
        AddTo(out.m_limbs, b.m_limbs);
        return out;
    }
    if (Compare(a.m_limbs, b.m_limbs) >= 0) {
        Fixed out = a;
        SubtractFrom(out.m_limbs, b.m_limbs);
        return out;
    }
    Fixed out = b;
    SubtractFrom(out.m_limbs, a.m_limbs);
    return out;
}

Fixed operator-(const Fixed& a, const Fixed& b)
{
    return a + (-b);
}

Fixed Fixed::PlusUnits(std::int64_t k) const
{
    Fixed units(m_fractionLimbs);
    const std::uint64_t size = k < 0 ? static_cast<std::uint64_t>(-(k + 1)) + 1 : static_cast<std::uint64_t>(k);
    AddAt(units.m_limbs, size, 0);
    units.m_negative = k < 0;
    return *this + units;
}

Fixed Fixed::Times(const Fixed& b) const
{
    const std::size_t n = m_limbs.size();
    Limbs product(2 * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (m_limbs[i] == 0)
            continue;
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < n; ++j) {
            carry += std::uint64_t{m_limbs[i]} * b.m_limbs[j] + product[i + j];
            product[i + j] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        for (std::size_t k = i + n; carry != 0 && k < 2 * n; ++k) {
            carry += product[k];
            product[k] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
    }
    Fixed out(m_fractionLimbs);
    std::copy(product.begin() + m_fractionLimbs, product.begin() + m_fractionLimbs + static_cast<long>(n),
              out.m_limbs.begin());
    out.m_negative = m_negative != b.m_negative;
    return out;
}

Fixed Fixed::Times(std::uint32_t k) const
{
    Fixed out = *this;
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : out.m_limbs) {
        carry += std::uint64_t{limb} * k;
        limb = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    return out;
}

Fixed Fixed::Over(std::uint32_t k) const
{
    Fixed out = *this;
    std::uint64_t rest = 0;
    for (std::size_t i = out.m_limbs.size(); i-- > 0;) {
        rest = (rest << 32) | out.m_limbs[i];
        out.m_limbs[i] = static_cast<std::uint32_t>(rest / k);
        rest %= k;
    }
    return out;
}

Fixed Fixed::Over(const Fixed& b) const
{
    const std::size_t n = m_limbs.size();
    // floor(|a| 2^F / |b|) by restoring division, a bit at a time.
    Limbs numerator(n + static_cast<std::size_t>(m_fractionLimbs), 0);
    std::copy(m_limbs.begin(), m_limbs.end(), numerator.begin() + m_fractionLimbs);
    Limbs divisor = b.m_limbs;
    divisor.push_back(0);
    Limbs rest(n + 1, 0);
    Limbs quotient(numerator.size(), 0);
    for (long p = TopBit(numerator); p >= 0; --p) {
        std::uint32_t carry = Bit(numerator, p) ? 1u : 0u;
        for (std::uint32_t& limb : rest) {
            const std::uint32_t next = limb >> 31;
            limb = (limb << 1) | carry;
            carry = next;
        }
        if (Compare(rest, divisor) >= 0) {
            SubtractFrom(rest, divisor);
            quotient[static_cast<std::size_t>(p / 32)] |= 1u << (p % 32);
        }
    }
    Fixed out(m_fractionLimbs);
    std::copy(quotient.begin(), quotient.begin() + static_cast<long>(n), out.m_limbs.begin());
    out.m_negative = m_negative != b.m_negative;
    return out;
}

Fixed Fixed::TimesDouble(double y) const
{
    const auto [significand, exponent] = SplitFinite(y);
    const std::size_t n = m_limbs.size();
    Limbs product(n + 2, 0);
    const std::uint32_t parts[2] = {static_cast<std::uint32_t>(significand),
                                    static_cast<std::uint32_t>(significand >> 32)};
    for (std::size_t j = 0; j < 2; ++j) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < n; ++i) {
            carry += std::uint64_t{m_limbs[i]} * parts[j] + product[i + j];
            product[i + j] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        product[n + j] += static_cast<std::uint32_t>(carry);
    }
    Fixed out(m_fractionLimbs);
    out.m_limbs = Shifted(product, exponent, n);
    out.m_negative = m_negative != (y < 0);
    return out;
}

Fixed Fixed::ShiftedRight(int bits) const
{
    Fixed out = *this;
    out.m_limbs = Shifted(m_limbs, -bits, m_limbs.size());
    return out;
}

double Fixed::Rounded(int scale) const
{
    const long top = TopBit(m_limbs);
    if (top < 0)
        return m_negative ? -0.0 : 0.0;
    const long low = top - 63;
    const std::uint64_t bits = Bits64(m_limbs, low);
    const bool sticky = low > 0 && AnyBelow(m_limbs, low);
    const long e = low + scale - FractionBits();
    const int clamped = static_cast<int>(std::clamp(e, -5000L, 5000L));
    return RoundBits(bits, sticky, clamped, m_negative);
}

} // namespace potential::elementary
