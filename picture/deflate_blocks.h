#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace potential::picture {

// Where the blocks of a raw DEFLATE stream (RFC 1951) lie. Bit offsets count
// from bit 0 of byte 0, least significant bit first, as DEFLATE packs them:
// bit offset b is bit (b % 8) of byte b / 8.
struct DeflateLayout {
    std::uint64_t lastBlockBit = 0; // bit offset of the last block's header (its BFINAL bit)
    std::uint64_t endBit = 0;       // bit offset just past the end-of-block code of the last block

    friend bool operator==(const DeflateLayout&, const DeflateLayout&) = default;
};

// Walks every block of `stream` (stored, fixed and dynamic Huffman), decoding
// codes without writing any output. Returns nothing where the stream is
// malformed or truncated, or ends without a block marked final. A stream that
// inflate accepts gives the same layout; one it rejects gives nothing, a
// distance reaching back before the first byte included. Bytes after the
// final block are not looked at. Reads only inside the span, for any bytes.
std::optional<DeflateLayout> ScanDeflateBlocks(std::span<const std::uint8_t> stream);

} // namespace potential::picture
