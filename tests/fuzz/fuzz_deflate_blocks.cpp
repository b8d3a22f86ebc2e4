// The DEFLATE block scanner from any bytes, held to zlib's inflate: it
// finds a layout exactly when inflate decodes a whole stream, and then the
// same last block and the same end, to the bit.

#include "fuzz_check.h"
#include "picture/deflate_blocks.h"

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

using namespace fuzz_reference;
using namespace potential::picture;

namespace {

// Inflate's layout of a raw stream: the bit where the last block starts and
// the bit past its end, from the block boundaries Z_BLOCK stops at.
std::optional<DeflateLayout> InflateLayout(const std::uint8_t* data, std::size_t size)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        Fail("inflateInit2");
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    std::array<Bytef, 1 << 16> output;
    std::uint64_t boundary = 0;       // the latest block boundary
    std::optional<std::uint64_t> end; // where the final block ended
    std::optional<DeflateLayout> layout;
    for (;;) {
        stream.next_out = output.data();
        stream.avail_out = output.size();
        // Z_OK is progress; anything else but the stream's end is a failure
        // (Z_BUF_ERROR: the input ended first).
        const int status = inflate(&stream, Z_BLOCK);
        if (status == Z_STREAM_END && end) {
            layout = DeflateLayout{boundary, *end};
            break;
        }
        if (status != Z_OK)
            break;
        // Stopped at a block's end (128): data_type also holds the unused
        // bits of the last byte taken (below 64) and, after the final
        // block, 64. At the stream's end those bits are gone, so the final
        // block's end is taken here.
        if ((stream.data_type & 128) != 0) {
            const std::uint64_t bit = std::uint64_t{stream.total_in} * 8 - (stream.data_type & 63);
            if ((stream.data_type & 64) != 0)
                end = bit;
            else
                boundary = bit;
        }
    }
    inflateEnd(&stream);
    return layout;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<DeflateLayout> scanned = ScanDeflateBlocks({data, size});
    const std::optional<DeflateLayout> inflated = InflateLayout(data, size);
    Check(scanned.has_value() == inflated.has_value(), "a layout exactly where inflate decodes the stream");
    if (scanned) {
        Check(scanned->endBit == inflated->endBit, "the same end");
        Check(scanned->lastBlockBit == inflated->lastBlockBit, "the same last block");
    }
    return 0;
}
