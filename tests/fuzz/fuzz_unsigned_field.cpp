// An unsigned field's text of any bytes: accepted exactly when a digit
// follows the blanks and sign within the 63-character cut, and then worth
// the digits' number modulo 2^32, negated modulo 2^32 after a minus sign.

#include "fuzz_check.h"
#include "reference_rules.h"
#include "fields/data_exchange.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace fuzz_reference;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const RecognisedUnsigned recognised = RecogniseUnsignedField(text);
    const std::optional<std::uint32_t> scanned = potential::fields::ScanUnsignedField(text);
    Check(scanned.has_value() == recognised.accepted, "accepted exactly when a digit is within the cut");
    if (scanned)
        Check(*scanned == recognised.value, "the value is the digits' number modulo 2^32");
    return 0;
}
