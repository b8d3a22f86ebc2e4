#include "fields/data_exchange.h"

#include "core/decimal_conversion.h"
#include "fields/field_text.h"

namespace potential::fields {

namespace {

// A real field reads this many characters of its text, no more.
constexpr std::size_t RealFieldCharacters = 399;
// The scan takes at most this many characters after the sign; the number
// simply ends there.
constexpr std::size_t RealScanWidth = 349;

} // namespace

std::optional<double> ScanRealField(std::string_view text)
{
    const std::string_view field = LeadingCharacters(text, RealFieldCharacters);

    const std::size_t start = LeadingBlanks(field);
    std::size_t bodyStart = start;
    if (bodyStart < field.size() && IsSign(field[bodyStart]))
        ++bodyStart;

    const std::string_view body = field.substr(bodyStart, RealScanWidth);
    std::size_t i = 0;
    bool anyDigit = false;
    for (; i < body.size() && IsDigit(body[i]); ++i)
        anyDigit = true;
    if (i < body.size() && body[i] == '.') {
        ++i;
        for (; i < body.size() && IsDigit(body[i]); ++i)
            anyDigit = true;
    }
    if (!anyDigit)
        return std::nullopt;

    // Only "e" and "E" start an exponent here, and it may end without digits.
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && IsSign(body[i]))
            ++i;
        while (i < body.size() && IsDigit(body[i]))
            ++i;
    }
    return DecimalToDouble(field.substr(start, bodyStart - start + i));
}

} // namespace potential::fields
