// A real field's text of any bytes: accepted exactly when the recognised
// prefix (within the 399-character cut and 349 characters after the sign)
// holds a mantissa digit, and then worth that prefix correctly rounded.

#include "fuzz_check.h"
#include "reference_rules.h"
#include "fields/data_exchange.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace fuzz_reference;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const Recognised recognised = RecogniseRealField(text);
    const std::optional<double> scanned = potential::fields::ScanRealField(text);
    Check(scanned.has_value() == recognised.accepted, "accepted exactly when a mantissa digit is within the cuts");
    if (!scanned)
        return 0;
    CheckSameDouble(*scanned, CorrectlyRounded(recognised), "the value is the nearest double to the recognised prefix");
    Check(!std::isnan(*scanned), "a real field never reads as NaN");
    Check(std::signbit(*scanned) == recognised.negative, "zeros and infinities keep the text's sign");
    return 0;
}
