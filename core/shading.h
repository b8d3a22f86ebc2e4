#pragma once

#include <cstdint>

namespace potential {

// 0x00BBGGRR with equal red, green and blue bytes.
using GreyColour = std::uint32_t;

constexpr GreyColour GreyFromLevel(std::uint8_t level)
{
    return GreyColour{level} * 0x010101u;
}

// Truncates toward zero; NaN or a value outside the int64 range gives -2^63.
std::int64_t TruncateToInt64(double v);

// Grey level of a potential: the low byte of trunc(exp(-potential * intensity) * 255).
// Not clamped: values above 255 wrap, NaN and infinities give 0.
std::uint8_t ShadeGray(double potential, double intensity);

} // namespace potential
