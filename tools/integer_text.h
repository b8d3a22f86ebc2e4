#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace potential::tools {

// Plain decimal digits of an integer, whatever the locale.
inline std::string IntegerText(std::int64_t value)
{
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec; // 24 characters hold every 64-bit value
    return std::string(digits, end);
}

} // namespace potential::tools
