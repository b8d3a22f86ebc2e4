#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace potential::fields {

// The range messages with their bounds in place of "%1" and "%2", each
// bound as its field shows it: "Please enter a number between 2 and
// 1000000000." and the integer variant.
std::string RealRangeMessage(double minimum, double maximum);
std::string UnsignedRangeMessage(std::uint64_t minimum, std::uint64_t maximum);

// What the save exchange tells the user, word for word.
inline constexpr std::string_view NotANumberMessage = "Please enter a number.";
inline constexpr std::string_view NotAPositiveIntegerMessage = "Please enter a positive integer.";
inline constexpr std::string_view RealRangeMessagePattern = "Please enter a number between %1 and %2.";
inline constexpr std::string_view UnsignedRangeMessagePattern = "Please enter an integer between %1 and %2.";

} // namespace potential::fields
