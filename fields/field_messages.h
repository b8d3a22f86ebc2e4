#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace potential::fields {

// What the save exchange tells the user, word for word.
inline constexpr std::string_view NotANumberMessage = "Please enter a number.";
inline constexpr std::string_view NotAPositiveIntegerMessage = "Please enter a positive integer.";
// Range messages; "%1" and "%2" stand for the two bounds.
inline constexpr std::string_view RealRangeMessagePattern = "Please enter a number between %1 and %2.";
inline constexpr std::string_view UnsignedRangeMessagePattern = "Please enter an integer between %1 and %2.";

// "Please enter a number between 2 and 1000000000." and the integer variant.
std::string RealRangeMessage(double minimum, double maximum);
std::string UnsignedRangeMessage(std::uint64_t minimum, std::uint64_t maximum);

} // namespace potential::fields
