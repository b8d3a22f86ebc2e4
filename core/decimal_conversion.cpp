#include "core/decimal_conversion.h"

#include "core/number_text.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace potential {

namespace {

// Significant digits beyond this count can only decide rounding through
// whether any of them is non-zero, so they are folded into one sticky digit.
constexpr std::size_t KeptDigits = 800;

// Decimal exponents (of the form 0.d1d2... x 10^E) beyond these bounds are
// surely outside the double range, whatever the digits.
constexpr std::int64_t OverflowExponent = 400;
constexpr std::int64_t UnderflowExponent = -400;

// Caps a parsed exponent so that adding digit positions can never overflow.
constexpr std::int64_t ExponentCap = std::int64_t{1} << 40;

} // namespace

double DecimalToDouble(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && IsSign(text[i])) {
        negative = text[i] == '-';
        ++i;
    }
    const double signedZero = negative ? -0.0 : 0.0;

    // Gather the significant digits (no leading zeros) and the position of the
    // decimal point relative to them.
    std::string digits;
    std::int64_t pointShift = 0; // value = 0.digits x 10^(pointShift + exponent)
    bool sticky = false;
    bool anyDigit = false;
    bool afterPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!IsDigit(c))
            break;
        anyDigit = true;
        if (digits.empty() && c == '0') {
            if (afterPoint && pointShift > -ExponentCap)
                --pointShift;
            continue;
        }
        if (!afterPoint && pointShift < ExponentCap)
            ++pointShift;
        if (digits.size() < KeptDigits)
            digits.push_back(c);
        else if (c != '0')
            sticky = true;
    }
    if (!anyDigit || digits.empty())
        return signedZero;

    std::int64_t exponent = 0;
    if (i < text.size() && IsExponentLetter(text[i])) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && IsSign(text[i])) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            if (exponent < ExponentCap)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }

    const std::int64_t decimalExponent = pointShift + exponent;
    const double infinity = std::numeric_limits<double>::infinity();
    if (decimalExponent > OverflowExponent)
        return negative ? -infinity : infinity;
    if (decimalExponent < UnderflowExponent)
        return signedZero;

    if (sticky)
        digits.push_back('1');

    std::string canonical = "0.";
    canonical += digits;
    canonical += 'e';
    canonical += IntegerText(decimalExponent);

    double value = 0.0;
    const auto [end, ec] =
        std::from_chars(canonical.data(), canonical.data() + canonical.size(), value, std::chars_format::general);
    (void)end;
    if (ec == std::errc::result_out_of_range)
        value = decimalExponent > 0 ? infinity : 0.0;
    return negative ? -value : value;
}

} // namespace potential
