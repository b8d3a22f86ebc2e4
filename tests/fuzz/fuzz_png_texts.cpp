// A picture's texts read from any bytes: the reader never keeps more than
// its limits allow, never keeps a text it should refuse, and gives the same
// answer whether the bytes come at once or one at a time.

#include "fuzz_check.h"
#include "picture/png_text_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace fuzz_reference;
using namespace potential::picture;

namespace {

const std::vector<std::string> Wanted = {"potential:top", "potential:size", "potential:maxiter"};
constexpr PngTextLimits Limits{64, 1 << 16};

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

bool SameRead(const PngTextsRead& a, const PngTextsRead& b)
{
    if (a.error != b.error || a.stoppedAtLimit != b.stoppedAtLimit || a.texts.size() != b.texts.size() ||
        a.palette != b.palette || a.paletteError != b.paletteError)
        return false;
    for (std::size_t i = 0; i < a.texts.size(); ++i) {
        if (a.texts[i].keyword != b.texts[i].keyword || a.texts[i].text != b.texts[i].text)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PngMemoryInput memory({data, size});
    const PngTextsRead read = ReadPngTexts(memory, Wanted, Limits);

    if (read.error)
        Check(read.texts.empty(), "a refused file yields no texts");
    for (std::size_t i = 0; i < read.texts.size(); ++i) {
        const PngText& text = read.texts[i];
        Check(std::find(Wanted.begin(), Wanted.end(), text.keyword) != Wanted.end(), "only wanted keywords");
        Check(text.text.size() <= Limits.mostTextBytes, "no text beyond the limit");
        Check(text.text.find('\0') == std::string::npos, "no NUL in a text");
        for (std::size_t j = 0; j < i; ++j)
            Check(read.texts[j].keyword != text.keyword, "each keyword once");
    }
    // Within the limit, a higher one changes nothing.
    if (!read.stoppedAtLimit) {
        PngMemoryInput again({data, size});
        Check(SameRead(ReadPngTexts(again, Wanted, {Limits.mostTextBytes, Limits.mostBytesRead * 16}), read),
              "a higher limit reads the same");
    }

    TrickleInput trickle(data, size);
    Check(SameRead(ReadPngTexts(trickle, Wanted, Limits), read), "the same bytes one at a time read the same");
    return 0;
}
