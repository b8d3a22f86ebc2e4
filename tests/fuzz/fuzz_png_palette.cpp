// A PNG's own palette from any bytes: the same answer at once, one byte at
// a time and after the bytes were read in part already (as --palette reads
// them); a palette only from a PLTE of 256 colours; and the texts reader's
// walk, which finds the palette of a --from picture, agrees.

#include "fuzz_check.h"
#include "picture/png_palette.h"
#include "picture/png_text_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace fuzz_reference;
using namespace potential::picture;

namespace {

// Hands out one byte per read and skips by reading, as a pipe might.
class TrickleInput final : public PngInput {
public:
    TrickleInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_left(size) {}
    std::optional<std::size_t> Read(unsigned char* data, std::size_t size) override
    {
        if (m_left == 0 || size == 0)
            return 0;
        *data = *m_data++;
        --m_left;
        return 1;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_left;
};

bool SameRead(const PngPaletteRead& a, const PngPaletteRead& b)
{
    return a.error == b.error && a.palette == b.palette;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name = "'fuzz.png'";
    PngMemoryInput memory({data, size});
    const PngPaletteRead read = ReadPngPalette(memory, name);
    Check(!(read.error && read.palette), "a palette or an error, not both");
    if (read.palette) {
        const std::string_view bytes(reinterpret_cast<const char*>(data), size);
        Check(bytes.find(std::string_view("\0\0\3\0PLTE", 8)) != std::string_view::npos,
              "a palette only from a PLTE chunk of 768 bytes");
    }

    TrickleInput trickle(data, size);
    Check(SameRead(ReadPngPalette(trickle, name), read), "the same bytes one at a time read the same");
    const std::size_t front = size / 2;
    PngMemoryInput rest({data + front, size - front});
    PngPrefixedInput prefixed({data, front}, rest);
    Check(SameRead(ReadPngPalette(prefixed, name), read), "bytes read in part first read the same");

    // The texts walk reads on past the image data, so it may refuse what the
    // palette walk never reached; where both read a palette, it is the same.
    PngMemoryInput again({data, size});
    const PngTextsRead texts = ReadPngTexts(again, {}, {1024, 1 << 20});
    if (!texts.error && read.palette && texts.palette)
        Check(*texts.palette == *read.palette, "both walks find the same palette");
    return 0;
}
