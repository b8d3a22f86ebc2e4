#include "fields/data_exchange.h"

#include "fields/field_text.h"

namespace potential::fields {

namespace {

// An unsigned field reads this many characters of its text, no more.
constexpr std::size_t UnsignedFieldCharacters = 63;

} // namespace

std::optional<std::uint32_t> ScanUnsignedField(std::string_view text)
{
    const std::string_view field = LeadingCharacters(text, UnsignedFieldCharacters);

    std::size_t i = LeadingBlanks(field);
    bool negative = false;
    if (i < field.size() && IsSign(field[i])) {
        negative = field[i] == '-';
        ++i;
    }

    // Wraps modulo 2^32 without complaint: the range check that follows the
    // field is what rejects a value that is too large.
    std::uint32_t value = 0;
    bool anyDigit = false;
    for (; i < field.size() && IsDigit(field[i]); ++i) {
        value = value * 10u + static_cast<std::uint32_t>(field[i] - '0');
        anyDigit = true;
    }
    if (!anyDigit)
        return std::nullopt;
    return negative ? 0u - value : value;
}

} // namespace potential::fields
