#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace potential {

// The characters of number texts, the same whatever the locale says: the
// only white space a scan skips, the digits, the letters that start an
// exponent (Fortran's d and D as well as e and E; a real field takes only the
// last two) and the signs.
constexpr bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr bool IsExponentLetter(char c)
{
    return c == 'e' || c == 'E' || c == 'd' || c == 'D';
}

constexpr bool IsSign(char c)
{
    return c == '+' || c == '-';
}

// How many blanks a text starts with: a scan's first step.
constexpr std::size_t LeadingBlanks(std::string_view text)
{
    std::size_t count = 0;
    while (count < text.size() && IsBlank(text[count]))
        ++count;
    return count;
}

// Plain decimal digits of an integer, whatever the locale.
template <std::integral Integer>
std::string IntegerText(Integer value)
{
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec; // 24 characters hold every 64-bit value and its sign
    return std::string(digits, end);
}

// The shortest decimal text that the field scans read back as exactly this
// double ("0.1", "1e-05", "-0"). Finite values only.
inline std::string ShortestRealText(double value)
{
    char digits[32]; // the longest shortest form of a double has 24 characters
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    return std::string(digits, end);
}

} // namespace potential
