#pragma once

#include <string_view>

namespace potential {

// Converts a decimal text that a recogniser has already cut out to the double
// nearest to it (ties to even), for any number of digits. Accepted form:
//   [+|-] digits [. digits] [ (e|E|d|D) [+|-] digits ]
// where either digit run of the mantissa may be empty and the exponent's
// digits may be absent (an exponent of 0). A mantissa without any digit gives
// +0. Overflow gives an infinity and underflow a zero, both with the text's
// sign; "-0" gives -0. Never looks at the C locale.
double DecimalToDouble(std::string_view text);

} // namespace potential
