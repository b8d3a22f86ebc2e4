#include "fields/data_exchange.h"

#include "core/number_text.h"

#include <charconv>
#include <system_error>

namespace potential::fields {

namespace {

// Significant digits a real field shows.
constexpr int RealFieldPrecision = 15;

// Room for the longest "%.15g" text, "-1.23456789012345e-308".
constexpr std::size_t FormatBufferSize = 32;

// Puts the two bounds in place of "%1" and "%2".
std::string FillBounds(std::string_view pattern, std::string_view first, std::string_view second)
{
    std::string message;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            message += pattern[i + 1] == '1' ? first : second;
            ++i;
        } else {
            message += pattern[i];
        }
    }
    return message;
}

} // namespace

std::string FormatRealField(double value)
{
    char buffer[FormatBufferSize];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, RealFieldPrecision);
    if (ec != std::errc{})
        return {};
    return std::string(buffer, end);
}

std::string FormatUnsignedField(std::uint64_t value)
{
    return IntegerText(value);
}

std::string RealRangeMessage(double minimum, double maximum)
{
    return FillBounds(RealRangeMessagePattern, FormatRealField(minimum), FormatRealField(maximum));
}

std::string UnsignedRangeMessage(std::uint64_t minimum, std::uint64_t maximum)
{
    return FillBounds(UnsignedRangeMessagePattern, FormatUnsignedField(minimum), FormatUnsignedField(maximum));
}

} // namespace potential::fields
