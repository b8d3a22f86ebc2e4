#include "picture/deflate_blocks.h"

#include <array>
#include <bit>
#include <cstring>

namespace potential::picture {
namespace {

constexpr unsigned kMaxCodeLength = 15;
// Codes up to this many bits are found with one look-up; the longer ones are
// rare symbols and are walked a bit at a time.
constexpr unsigned kTableBits = 10;
constexpr unsigned kTableSize = 1u << kTableBits;

constexpr unsigned kEndOfBlock = 256;
constexpr unsigned kFirstLengthSymbol = 257;
// The fixed code also gives codes to 286, 287 and distances 30, 31, which
// never stand for anything.
constexpr unsigned kFixedLiteralLengthSymbols = 288;
constexpr unsigned kFixedDistanceSymbols = 32;
constexpr unsigned kMaxLiteralLengthSymbols = 286;
constexpr unsigned kMaxDistanceSymbols = 30;
constexpr unsigned kCodeLengthSymbols = 19;

constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, kMaxDistanceSymbols> kDistanceBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, kMaxDistanceSymbols> kDistanceExtraBits{
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the lengths of the code-length code.
constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// A peek loads 8 bytes and drops up to 7 bits of the first.
constexpr unsigned kPeekBits = 56;

// Reads the stream at any bit offset; past the end it sees zero bits, so a
// caller decodes freely and asks Overran() before trusting the result.
class BitStream {
public:
    explicit BitStream(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // At least kPeekBits bits from the current position, the next bit lowest.
    std::uint64_t Peek() const
    {
        const std::uint64_t first = m_position >> 3;
        std::uint64_t word = 0;
        if (first + 8 <= m_bytes.size() && std::endian::native == std::endian::little) {
            std::memcpy(&word, m_bytes.data() + first, sizeof word);
        } else {
            for (std::uint64_t i = first; i < m_bytes.size() && i < first + 8; ++i)
                word |= std::uint64_t{m_bytes[i]} << (8 * (i - first));
        }
        return word >> (m_position & 7);
    }

    void Skip(std::uint64_t bits) { m_position += bits; }
    void AlignToByte() { m_position = (m_position + 7) & ~std::uint64_t{7}; }
    std::uint64_t Position() const { return m_position; }
    bool Overran() const { return m_position > 8 * std::uint64_t{m_bytes.size()}; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::uint64_t m_position = 0;
};

struct Symbol {
    unsigned value = 0;
    unsigned length = 0; // bits of its code; 0 where the bits are no code
};

// A canonical Huffman code as DEFLATE sends it: code lengths by symbol.
class HuffmanCode {
public:
    // False where the lengths cannot form a code inflate accepts: an
    // over-subscribed set, or an incomplete one other than a single one-bit
    // code (where `singleCodeAllowed`) or no code at all.
    [[nodiscard]] bool Build(std::span<const std::uint8_t> lengths, bool singleCodeAllowed)
    {
        m_count.fill(0);
        for (const std::uint8_t length : lengths)
            ++m_count[length];
        m_count[0] = 0;

        int unused = 1; // codes of the current length not yet taken
        unsigned longest = 0;
        for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
            unused = 2 * unused - m_count[length];
            if (unused < 0)
                return false;
            if (m_count[length] != 0)
                longest = length;
        }
        if (unused > 0 && longest != 0 && !(singleCodeAllowed && longest == 1))
            return false;

        std::array<std::uint16_t, kMaxCodeLength + 2> next{};
        for (unsigned length = 1; length <= kMaxCodeLength; ++length)
            next[length + 1] = static_cast<std::uint16_t>(next[length] + m_count[length]);
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            if (lengths[symbol] != 0)
                m_sorted[next[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
        }

        // Entries left 0 send the decoder to the slow walk, which also
        // rejects the bits that are no code.
        m_table.fill(0);
        unsigned code = 0;
        unsigned index = 0;
        for (unsigned length = 1; length <= kTableBits; ++length) {
            for (unsigned k = 0; k < m_count[length]; ++k, ++code, ++index) {
                const auto entry = static_cast<std::uint16_t>((m_sorted[index] << 4) | length);
                for (unsigned slot = Reversed(code, length); slot < kTableSize; slot += 1u << length)
                    m_table[slot] = entry;
            }
            code <<= 1;
        }
        return true;
    }

    // The symbol whose code starts `bits` (next bit lowest).
    Symbol Decode(std::uint64_t bits) const
    {
        const unsigned entry = m_table[bits & (kTableSize - 1)];
        if (entry != 0)
            return {entry >> 4, entry & 15};
        return DecodeBitByBit(bits);
    }

private:
    static unsigned Reversed(unsigned code, unsigned length)
    {
        unsigned reversed = 0;
        for (unsigned i = 0; i < length; ++i, code >>= 1)
            reversed = (reversed << 1) | (code & 1);
        return reversed;
    }

    // Canonical codes of one length are consecutive numbers: compare the code
    // read so far with the first code of each length in turn.
    Symbol DecodeBitByBit(std::uint64_t bits) const
    {
        unsigned code = 0;
        unsigned first = 0;
        unsigned index = 0;
        for (unsigned length = 1; length <= kMaxCodeLength; ++length, bits >>= 1) {
            code |= static_cast<unsigned>(bits & 1);
            const unsigned count = m_count[length];
            if (code < first + count)
                return {m_sorted[index + code - first], length};
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return {};
    }

    // (symbol << 4) | code length, for every code of up to kTableBits bits
    // followed by every possible rest.
    std::array<std::uint16_t, kTableSize> m_table{};
    std::array<std::uint16_t, kMaxCodeLength + 1> m_count{};
    std::array<std::uint16_t, kFixedLiteralLengthSymbols> m_sorted{}; // symbols in code order
};

const HuffmanCode& FixedLiteralLengthCode()
{
    static const HuffmanCode code = [] {
        std::array<std::uint8_t, kFixedLiteralLengthSymbols> lengths{};
        for (unsigned symbol = 0; symbol < kFixedLiteralLengthSymbols; ++symbol)
            lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
        HuffmanCode fixed;
        static_cast<void>(fixed.Build(lengths, false));
        return fixed;
    }();
    return code;
}

const HuffmanCode& FixedDistanceCode()
{
    static const HuffmanCode code = [] {
        std::array<std::uint8_t, kFixedDistanceSymbols> lengths{};
        lengths.fill(5);
        HuffmanCode fixed;
        static_cast<void>(fixed.Build(lengths, false));
        return fixed;
    }();
    return code;
}

// Past the block type; leaves `in` after the stored bytes.
bool SkipStoredBlock(BitStream& in, std::uint64_t& produced)
{
    in.AlignToByte();
    const std::uint64_t bits = in.Peek();
    const auto length = static_cast<unsigned>(bits & 0xFFFF);
    const auto complement = static_cast<unsigned>((bits >> 16) & 0xFFFF);
    if ((length ^ complement) != 0xFFFF)
        return false;
    in.Skip(32 + 8 * std::uint64_t{length});
    produced += length;
    return true;
}

// Past the block type; leaves `in` at the block's first code.
bool ReadDynamicCodes(BitStream& in, HuffmanCode& literalLengths, HuffmanCode& distances)
{
    const std::uint64_t counts = in.Peek();
    const unsigned literalLengthCount = kFirstLengthSymbol + static_cast<unsigned>(counts & 31);
    const unsigned distanceCount = 1 + static_cast<unsigned>((counts >> 5) & 31);
    const unsigned codeLengthCount = 4 + static_cast<unsigned>((counts >> 10) & 15);
    in.Skip(14);
    if (literalLengthCount > kMaxLiteralLengthSymbols || distanceCount > kMaxDistanceSymbols)
        return false;

    std::array<std::uint8_t, kCodeLengthSymbols> codeLengthLengths{};
    for (unsigned i = 0; i < codeLengthCount; ++i) {
        codeLengthLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(in.Peek() & 7);
        in.Skip(3);
    }
    HuffmanCode codeLengthCode;
    if (!codeLengthCode.Build(codeLengthLengths, false))
        return false;

    // Repeats may run on from the literal/length lengths into the distance lengths.
    std::array<std::uint8_t, kMaxLiteralLengthSymbols + kMaxDistanceSymbols> lengths{};
    const unsigned total = literalLengthCount + distanceCount;
    unsigned filled = 0;
    while (filled < total) {
        std::uint64_t bits = in.Peek();
        const Symbol symbol = codeLengthCode.Decode(bits);
        if (symbol.length == 0)
            return false;
        bits >>= symbol.length;
        if (symbol.value < 16) {
            lengths[filled++] = static_cast<std::uint8_t>(symbol.value);
            in.Skip(symbol.length);
            continue;
        }
        std::uint8_t repeated = 0;
        unsigned times = 0;
        unsigned extraBits = 0;
        if (symbol.value == 16) {
            if (filled == 0)
                return false;
            repeated = lengths[filled - 1];
            extraBits = 2;
            times = 3 + static_cast<unsigned>(bits & 3);
        } else if (symbol.value == 17) {
            extraBits = 3;
            times = 3 + static_cast<unsigned>(bits & 7);
        } else {
            extraBits = 7;
            times = 11 + static_cast<unsigned>(bits & 127);
        }
        if (times > total - filled)
            return false;
        for (unsigned i = 0; i < times; ++i)
            lengths[filled++] = repeated;
        in.Skip(symbol.length + extraBits);
    }

    if (lengths[kEndOfBlock] == 0)
        return false;
    const std::span<const std::uint8_t> all(lengths.data(), total);
    return literalLengths.Build(all.first(literalLengthCount), true) &&
           distances.Build(all.subspan(literalLengthCount), true);
}

// Walks the codes of one block up to and past its end-of-block code.
// `produced` counts the bytes the stream stands for, so that no distance
// reaches back before the first of them.
bool SkipCodes(BitStream& in, const HuffmanCode& literalLengths, const HuffmanCode& distances, std::uint64_t& produced)
{
    for (;;) {
        std::uint64_t bits = in.Peek();
        Symbol symbol = literalLengths.Decode(bits);
        // Runs of literals, as noisy stretches of a picture give, are decoded
        // from one peek while it surely holds the next code.
        unsigned used = 0;
        while (symbol.length != 0 && symbol.value < kEndOfBlock && used + symbol.length + kMaxCodeLength <= kPeekBits) {
            used += symbol.length;
            ++produced;
            symbol = literalLengths.Decode(bits >> used);
        }
        if (used != 0) {
            in.Skip(used);
            bits = in.Peek();
        }
        if (symbol.length == 0)
            return false;
        if (symbol.value < kEndOfBlock) {
            in.Skip(symbol.length);
            ++produced;
        } else if (symbol.value == kEndOfBlock) {
            in.Skip(symbol.length);
            return true;
        } else {
            // One peek holds a whole match: at most 15 + 5 + 15 + 13 bits.
            static_assert(2 * kMaxCodeLength + 5 + 13 <= kPeekBits);
            const unsigned lengthIndex = symbol.value - kFirstLengthSymbol;
            if (lengthIndex >= kLengthBase.size())
                return false;
            bits >>= symbol.length;
            const unsigned lengthExtraBits = kLengthExtraBits[lengthIndex];
            const unsigned length =
                kLengthBase[lengthIndex] + static_cast<unsigned>(bits & ((1u << lengthExtraBits) - 1));
            bits >>= lengthExtraBits;
            const Symbol distanceSymbol = distances.Decode(bits);
            if (distanceSymbol.length == 0 || distanceSymbol.value >= kMaxDistanceSymbols)
                return false;
            bits >>= distanceSymbol.length;
            const unsigned distanceExtraBits = kDistanceExtraBits[distanceSymbol.value];
            const std::uint64_t distance =
                kDistanceBase[distanceSymbol.value] + (bits & ((std::uint64_t{1} << distanceExtraBits) - 1));
            if (distance > produced)
                return false;
            produced += length;
            in.Skip(symbol.length + lengthExtraBits + distanceSymbol.length + distanceExtraBits);
        }
        if (in.Overran())
            return false;
    }
}

enum BlockType : unsigned { kStored = 0, kFixed = 1, kDynamic = 2 };

} // namespace

std::optional<DeflateLayout> ScanDeflateBlocks(std::span<const std::uint8_t> stream)
{
    BitStream in(stream);
    HuffmanCode literalLengths;
    HuffmanCode distances;
    std::uint64_t produced = 0;
    for (;;) {
        const std::uint64_t header = in.Position();
        const std::uint64_t bits = in.Peek();
        const bool final = (bits & 1) != 0;
        in.Skip(3);
        bool valid = false;
        switch (static_cast<unsigned>((bits >> 1) & 3)) {
        case kStored: valid = SkipStoredBlock(in, produced); break;
        case kFixed: valid = SkipCodes(in, FixedLiteralLengthCode(), FixedDistanceCode(), produced); break;
        case kDynamic:
            valid = ReadDynamicCodes(in, literalLengths, distances) &&
                    SkipCodes(in, literalLengths, distances, produced);
            break;
        default: break;
        }
        if (!valid || in.Overran())
            return std::nullopt;
        if (final)
            return DeflateLayout{header, in.Position()};
    }
}

} // namespace potential::picture
