// A source text (Zr, Zi, Cr, Ci) of any bytes: it is classified exactly, and
// a Fixed source carries the correctly rounded value of the prefix that the
// number-text rule recognises, or +0 when there is no mantissa digit.

#include "core/source.h"
#include "fuzz_check.h"
#include "reference_rules.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace fuzz_reference;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const Recognised recognised = RecogniseSourceNumber(text);
    const double expected = CorrectlyRounded(recognised);
    const double number = potential::ReadNumberText(text);
    CheckSameDouble(number, expected, "ReadNumberText is the nearest double to the recognised prefix");
    Check(!std::isnan(number), "a number text never reads as NaN");
    if (recognised.accepted && number != 0.0)
        Check(std::signbit(number) == recognised.negative, "a non-zero number has the text's sign");
    if (!recognised.accepted)
        Check(!std::signbit(number), "a text without a mantissa digit reads as +0");

    const potential::Source source = potential::ClassifySource(text);
    const bool letterR = size == 1 && (text[0] == 'r' || text[0] == 'R');
    const bool letterI = size == 1 && (text[0] == 'i' || text[0] == 'I');
    if (letterR) {
        Check(source.kind == potential::SourceKind::Real, "\"r\" or \"R\" alone is the real coordinate");
    } else if (letterI) {
        Check(source.kind == potential::SourceKind::Imag, "\"i\" or \"I\" alone is the imaginary coordinate");
    } else {
        Check(source.kind == potential::SourceKind::Fixed, "any other text is a fixed number");
        CheckSameDouble(source.value, expected, "a fixed source is worth its number text");
    }
    return 0;
}
