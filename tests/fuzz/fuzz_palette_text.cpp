// A colour map text from any bytes: the reader never fails but by its
// message, and what it accepts, written back as plain lines, reads the
// same.

#include "fuzz_check.h"
#include "picture/palette.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace fuzz_reference;
using namespace potential::picture;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PaletteTextRead read = ParsePaletteText(text);
    if (read.error) {
        Check(!read.error->empty(), "a refusal says why");
        return 0;
    }
    std::string lines;
    for (const PaletteColour& colour : read.palette)
        lines +=
            std::to_string(colour.red) + " " + std::to_string(colour.green) + " " + std::to_string(colour.blue) + "\n";
    const PaletteTextRead again = ParsePaletteText(lines);
    Check(!again.error, "its own lines are a colour map");
    Check(again.palette == read.palette, "its own lines read the same colours");
    return 0;
}
