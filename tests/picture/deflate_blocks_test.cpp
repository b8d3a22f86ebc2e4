// The block scanner against zlib's inflate, which reports each block
// boundary it passes: every compressor and kind of data the PNG writer may
// meet, crafted streams at the edges of the format, and damaged streams.

#include "picture/deflate_blocks.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace potential::picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The layout as inflate sees it, or nothing where inflate fails or runs out
// of input before the final block ends. Asked to stop at every block
// boundary, inflate stops before each block's header and after the final
// block's end, which it marks as in the last block; at the stream's end it
// has dropped the final byte's unused bits.
std::optional<DeflateLayout> InflateLayout(const Bytes& stream)
{
    // Zeroed fields make zlib use its own allocator. The negative window size selects raw DEFLATE,
    // without a zlib header or checksum, and allows the full 32 KiB of history.
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return std::nullopt;
    z.next_in = const_cast<Bytes::value_type*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    // The decoded bytes are of no interest, so each round overwrites the same buffer. A block
    // longer than 64 KiB takes several rounds, which end away from a boundary and record nothing.
    std::array<std::uint8_t, 1 << 16> discarded;
    DeflateLayout layout;
    bool finalBlockEnded = false;
    int result = Z_OK;
    // Anything but Z_OK ends the loop: the stream's end, a data error, or Z_BUF_ERROR once the
    // input is used up and inflate can make no progress. A truncated stream therefore cannot loop
    // for ever.
    while (result == Z_OK) {
        z.next_out = discarded.data();
        z.avail_out = static_cast<uInt>(discarded.size());
        result = inflate(&z, Z_BLOCK);
        // The low bits of data_type count the bits of the last byte taken that are still unused,
        // and 64 and 128 are flags, which the mask removes. With 10 bytes taken and 3 bits unused,
        // the position is 80 - 3 = 77.
        const std::uint64_t bitsRead = 8 * std::uint64_t{z.total_in} - (z.data_type & 63);
        const bool atBoundary = (z.data_type & 128) != 0;
        const bool inLastBlock = (z.data_type & 64) != 0;
        // Each boundary before the last block overwrites the one before it, so the value left is
        // where the last block's header starts. Raw inflate runs through the first block without
        // stopping ahead of it, so a stream of one block keeps the layout's initial value.
        if (result == Z_OK && atBoundary && !inLastBlock)
            layout.lastBlockBit = bitsRead;
        // The end has to be taken here, while the unused bits still count. By the time inflate
        // reports Z_STREAM_END it has dropped them, and the position would be rounded up to a
        // whole byte.
        if (result == Z_OK && atBoundary && inLastBlock && !finalBlockEnded) {
            layout.endBit = bitsRead;
            finalBlockEnded = true;
        }
    }
    inflateEnd(&z);
    // Both signs are required, so a stream that breaks off or fails after some good blocks gives
    // nothing, even though the layout is partly filled in.
    if (result != Z_STREAM_END || !finalBlockEnded)
        return std::nullopt;
    return layout;
}

Bytes Libdeflate(const Bytes& data, int level)
{
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
    Bytes stream(libdeflate_deflate_compress_bound(compressor.get(), data.size()));
    stream.resize(
        libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), stream.data(), stream.size()));
    return stream;
}

// Raw zlib deflate; the data is cut into `pieces`, each but the last ended
// with `flushes` in turn.
Bytes Zlib(const Bytes& data, int strategy, std::vector<int> flushes = {}, std::size_t pieces = 1)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, strategy), Z_OK);
    // deflateBound is meant for data finished in a single call. Each flush adds a block end and
    // marker bytes of its own, which the 64 extra bytes per piece make room for.
    Bytes stream(deflateBound(&z, data.size()) + 64 * pieces);
    z.next_out = stream.data();
    z.avail_out = static_cast<uInt>(stream.size());
    // Adding 1 makes the pieces cover all the data, and the clamps below shorten or empty the last
    // ones. For 300 bytes in 7 pieces the size is 43: six full pieces take 258 bytes and the last
    // takes 42. One byte in 7 pieces fills the first and leaves six empty.
    const std::size_t pieceSize = data.size() / pieces + 1;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const std::size_t begin = std::min(data.size(), piece * pieceSize);
        const std::size_t end = std::min(data.size(), begin + pieceSize);
        z.next_in = const_cast<Bytes::value_type*>(data.data() + begin);
        z.avail_in = static_cast<uInt>(end - begin);
        const bool last = piece + 1 == pieces;
        // The list of flushes is looked at only for pieces before the last. With one piece it may
        // be empty, as it is by default; with more it must hold an entry, or the remainder would
        // divide by zero.
        const int result = deflate(&z, last ? Z_FINISH : flushes[piece % flushes.size()]);
        // A flush with nothing new to flush makes no progress, which is no fault.
        if (last)
            EXPECT_EQ(result, Z_STREAM_END);
        else
            EXPECT_TRUE(result == Z_OK || result == Z_BUF_ERROR) << result;
    }
    stream.resize(z.total_out);
    deflateEnd(&z);
    return stream;
}

// Rows of 0 and 255 runs with noisy stretches, as a picture's edges give.
Bytes PictureRows(std::size_t size, std::mt19937& random)
{
    Bytes data;
    while (data.size() < size) {
        // A quarter of the runs are noise of 8 to 71 bytes, the others a flat level for 16 to 415
        // bytes, so long matches and stretches of literals alternate in one stream.
        const bool noisy = random() % 4 == 0;
        const std::uint8_t level = random() % 2 == 0 ? 0 : 255;
        const std::size_t run = noisy ? 8 + random() % 64 : 16 + random() % 400;
        for (std::size_t i = 0; i < run && data.size() < size; ++i)
            data.push_back(noisy ? static_cast<std::uint8_t>(random()) : level);
    }
    return data;
}

Bytes Text(std::size_t size, std::mt19937& random)
{
    static const std::array<std::string, 12> words = {"the",   "potential",  "of",   "a",   "point",    "escapes",
                                                      "after", "iterations", "near", "set", "boundary", "Mandelbrot"};
    Bytes data;
    while (data.size() < size) {
        const std::string& word = words[random() % words.size()];
        data.insert(data.end(), word.begin(), word.end());
        data.push_back(random() % 9 == 0 ? '\n' : ' ');
    }
    data.resize(size);
    return data;
}

Bytes RandomBytes(std::size_t size, std::mt19937& random)
{
    Bytes data(size);
    for (std::uint8_t& byte : data)
        byte = static_cast<std::uint8_t>(random());
    return data;
}

struct Input {
    std::string name;
    Bytes data;
};

const std::vector<Input>& Inputs()
{
    // Built once and shared by the compressor cases, as the largest inputs are 1 MiB each. The
    // inputs draw on one generator with a fixed seed, so they are the same in each run, but adding
    // or reordering a draw changes the random data after it.
    static const std::vector<Input> inputs = [] {
        std::mt19937 random(20261215);
        std::vector<Input> made;
        for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{300}, std::size_t{1} << 20}) {
            const std::string suffix = " of " + std::to_string(size) + " bytes";
            made.push_back({"zeros" + suffix, Bytes(size, 0)});
            made.push_back({"random" + suffix, RandomBytes(size, random)});
            made.push_back({"text" + suffix, Text(size, random)});
            made.push_back({"picture rows" + suffix, PictureRows(size, random)});
        }
        return made;
    }();
    return inputs;
}

struct CompressorCase {
    const char* name;
    std::function<Bytes(const Bytes&)> compress;
};

class DeflateBlocksOf : public testing::TestWithParam<CompressorCase> {};

TEST_P(DeflateBlocksOf, EveryInputAgreeWithInflate)
{
    for (const Input& input : Inputs()) {
        SCOPED_TRACE(input.name);
        Bytes stream = GetParam().compress(input.data);
        // The compressors' output must satisfy inflate before the scanner is judged. Without this
        // check, a scanner and an inflate that both refused the stream would count as agreeing.
        const std::optional<DeflateLayout> expected = InflateLayout(stream);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(ScanDeflateBlocks(stream), expected);
        // Whatever follows the final block is not part of the stream.
        stream.insert(stream.end(), {0xFF, 0x00, 0xA5});
        EXPECT_EQ(ScanDeflateBlocks(stream), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Compressors, DeflateBlocksOf,
    testing::Values(CompressorCase{"LibdeflateStored", [](const Bytes& data) { return Libdeflate(data, 0); }},
                    CompressorCase{"LibdeflateLevel1", [](const Bytes& data) { return Libdeflate(data, 1); }},
                    CompressorCase{"LibdeflateLevel4", [](const Bytes& data) { return Libdeflate(data, 4); }},
                    CompressorCase{"LibdeflateLevel6", [](const Bytes& data) { return Libdeflate(data, 6); }},
                    CompressorCase{"LibdeflateLevel12", [](const Bytes& data) { return Libdeflate(data, 12); }},
                    CompressorCase{"ZlibFixed", [](const Bytes& data) { return Zlib(data, Z_FIXED); }},
                    CompressorCase{"ZlibHuffmanOnly", [](const Bytes& data) { return Zlib(data, Z_HUFFMAN_ONLY); }},
                    CompressorCase{"ZlibRunLength", [](const Bytes& data) { return Zlib(data, Z_RLE); }},
                    CompressorCase{"ZlibDefault", [](const Bytes& data) { return Zlib(data, Z_DEFAULT_STRATEGY); }},
                    CompressorCase{
                        "ZlibFlushes",
                        [](const Bytes& data) {
                            return Zlib(data, Z_DEFAULT_STRATEGY, {Z_FULL_FLUSH, Z_SYNC_FLUSH, Z_SYNC_FLUSH}, 7);
                        }}),
    [](const testing::TestParamInfo<CompressorCase>& info) { return std::string(info.param.name); });

// Writes bits as DEFLATE packs them: values from their lowest bit, Huffman
// codes from their highest.
class BitWriter {
public:
    BitWriter& Bits(std::uint64_t value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            Put(static_cast<unsigned>((value >> i) & 1));
        return *this;
    }
    // The order differs from Bits: Code(6, 3) writes 1, 1, 0, while Bits(6, 3) writes 0, 1, 1. A
    // Huffman code sent with Bits would be read backwards.
    BitWriter& Code(unsigned code, unsigned length)
    {
        for (unsigned i = length; i-- > 0;)
            Put((code >> i) & 1);
        return *this;
    }
    // The reference lives as long as the writer. The crafted cases return it from lambdas whose
    // deduced return type is a value, so the bytes are copied before the local writer goes.
    const Bytes& bytes() const { return m_bytes; }

private:
    void Put(unsigned bit)
    {
        // A new zero byte is added only when a bit needs it, so the bits above the last one
        // written stay 0 and the stream ends in the byte that holds its final bit.
        if (m_bits % 8 == 0)
            m_bytes.push_back(0);
        m_bytes.back() |= static_cast<std::uint8_t>(bit << (m_bits % 8));
        ++m_bits;
    }
    Bytes m_bytes;
    std::size_t m_bits = 0;
};

// A dynamic block whose code lengths are sent with a code-length code giving
// each of the lengths 0 to 15 a four-bit code, the length itself.
class DynamicBlock {
public:
    DynamicBlock(BitWriter& out, bool final, std::vector<std::uint8_t> literalLengths,
                 std::vector<std::uint8_t> distanceLengths)
        : m_out(out), m_literalLengths(std::move(literalLengths)), m_distanceLengths(std::move(distanceLengths))
    {
        constexpr std::array<unsigned, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        out.Bits(final ? 1 : 0, 1).Bits(2, 2);
        out.Bits(static_cast<unsigned>(m_literalLengths.size() - 257), 5);
        out.Bits(static_cast<unsigned>(m_distanceLengths.size() - 1), 5);
        out.Bits(19 - 4, 4);
        for (const unsigned symbol : order)
            out.Bits(symbol < 16 ? 4 : 0, 3);
        for (const std::uint8_t length : m_literalLengths)
            out.Code(length, 4);
        for (const std::uint8_t length : m_distanceLengths)
            out.Code(length, 4);
    }
    DynamicBlock& Literal(unsigned symbol)
    {
        Send(m_literalLengths, symbol);
        return *this;
    }
    DynamicBlock& Distance(unsigned symbol)
    {
        Send(m_distanceLengths, symbol);
        return *this;
    }

private:
    // The canonical code of `symbol` among `lengths`.
    void Send(const std::vector<std::uint8_t>& lengths, unsigned symbol)
    {
        // The first loop finds the first code of the symbol's length, the second steps past lower
        // symbols of that length. For lengths a: 2, end: 2, 257: 1, symbol 257 gets 0; for length
        // 2 the one shorter code gives (0 + 1) * 2 = 2, so a is 10 and end is 11. A symbol of
        // length 0 writes no bits.
        unsigned code = 0;
        for (unsigned length = 1; length < lengths[symbol]; ++length) {
            for (const std::uint8_t other : lengths)
                code += other == length ? 1 : 0;
            code <<= 1;
        }
        for (unsigned other = 0; other < symbol; ++other)
            code += lengths[other] == lengths[symbol] ? 1 : 0;
        m_out.Code(code, lengths[symbol]);
    }

    BitWriter& m_out;
    std::vector<std::uint8_t> m_literalLengths;
    std::vector<std::uint8_t> m_distanceLengths;
};

std::vector<std::uint8_t> Lengths(std::size_t count, std::vector<std::pair<unsigned, std::uint8_t>> codes)
{
    std::vector<std::uint8_t> lengths(count, 0);
    for (const auto& [symbol, length] : codes)
        lengths[symbol] = length;
    return lengths;
}

constexpr unsigned A = 'a';
constexpr unsigned B = 'b';
constexpr unsigned End = 256;
// The first length symbol: a match of three bytes, with no extra bits. A distance code must follow
// it.
constexpr unsigned LengthThree = 257;
// Literal, end and one length code: a complete set.
const std::vector<std::uint8_t> LiteralEndLength = Lengths(257 + 1, {{A, 2}, {End, 2}, {LengthThree, 1}});

struct CraftedCase {
    const char* name;
    std::function<Bytes()> stream;
    // The verdict is written by hand as well as taken from inflate, so a case that fails for both
    // by mistake, say through a badly built stream, is noticed.
    bool valid;
};

class CraftedDeflate : public testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedDeflate, AgreesWithInflate)
{
    const Bytes stream = GetParam().stream();
    const std::optional<DeflateLayout> scanned = ScanDeflateBlocks(stream);
    EXPECT_EQ(scanned.has_value(), GetParam().valid);
    EXPECT_EQ(scanned, InflateLayout(stream));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CraftedDeflate,
    testing::Values(
        CraftedCase{
            "SingleOneBitDistanceCode",
            [] {
                BitWriter out;
                DynamicBlock(out, true, LiteralEndLength, {1}).Literal(A).Literal(LengthThree).Distance(0).Literal(End);
                return out.bytes();
            },
            true},
        CraftedCase{"MissingHalfOfASingleDistanceCode",
                    [] {
                        BitWriter out;
                        DynamicBlock(out, true, LiteralEndLength, {1}).Literal(A).Literal(LengthThree);
                        out.Bits(1, 1).Bits(0, 16);
                        return out.bytes();
                    },
                    false},
        CraftedCase{
            "NoDistanceCodesAndOnlyLiterals",
            [] {
                BitWriter out;
                DynamicBlock(out, true, Lengths(257, {{A, 1}, {End, 1}}), {0}).Literal(A).Literal(A).Literal(End);
                return out.bytes();
            },
            true},
        CraftedCase{"MatchWithNoDistanceCodes",
                    [] {
                        BitWriter out;
                        DynamicBlock(out, true, LiteralEndLength, {0}).Literal(A).Literal(LengthThree);
                        out.Bits(0, 24);
                        return out.bytes();
                    },
                    false},
        CraftedCase{"OnlyAnEndOfBlockCode",
                    [] {
                        BitWriter out;
                        DynamicBlock(out, true, Lengths(257, {{End, 1}}), {0}).Literal(End);
                        return out.bytes();
                    },
                    true},
        CraftedCase{"DistanceBeforeTheFirstByte",
                    [] {
                        BitWriter out;
                        DynamicBlock(out, true, LiteralEndLength, {1, 1})
                            .Literal(A)
                            .Literal(LengthThree)
                            .Distance(1)
                            .Literal(End);
                        return out.bytes();
                    },
                    false},
        CraftedCase{"CodesLongerThanOneLookUp",
                    [] {
                        // Lengths 1 to 15 and a second 15: complete, with codes far past a table.
                        std::vector<std::pair<unsigned, std::uint8_t>> codes;
                        for (unsigned symbol = 0; symbol < 15; ++symbol)
                            codes.push_back({symbol, static_cast<std::uint8_t>(symbol + 1)});
                        codes.push_back({End, 15});
                        BitWriter out;
                        DynamicBlock(out, true, Lengths(257, codes), {0})
                            .Literal(14)
                            .Literal(11)
                            .Literal(0)
                            .Literal(9)
                            .Literal(End);
                        return out.bytes();
                    },
                    true},
        CraftedCase{"IncompleteLiteralLengths",
                    [] {
                        BitWriter out;
                        DynamicBlock(out, true, Lengths(257, {{A, 2}, {End, 2}}), {0}).Literal(A).Literal(End);
                        return out.bytes();
                    },
                    false},
        CraftedCase{"OversubscribedLiteralLengths",
                    [] {
                        BitWriter out;
                        DynamicBlock(out, true, Lengths(257, {{A, 1}, {B, 1}, {End, 1}}), {0}).Literal(A).Literal(End);
                        return out.bytes();
                    },
                    false},
        CraftedCase{"NoEndOfBlockCode",
                    [] {
                        BitWriter out;
                        DynamicBlock(out, true, Lengths(257, {{A, 1}, {B, 1}}), {0}).Literal(A).Literal(B);
                        return out.bytes();
                    },
                    false},
        CraftedCase{
            "SingleTwoBitDistanceCode",
            [] {
                BitWriter out;
                DynamicBlock(out, true, LiteralEndLength, {2}).Literal(A).Literal(LengthThree).Distance(0).Literal(End);
                return out.bytes();
            },
            false},
        CraftedCase{
            "ThirtyOneDistanceCodes",
            [] {
                BitWriter out;
                DynamicBlock(out, true, LiteralEndLength, Lengths(31, {{0, 1}, {1, 1}})).Literal(A).Literal(End);
                return out.bytes();
            },
            false},
        CraftedCase{"RepeatOfNoEarlierLength",
                    [] {
                        // Code-length code: 16 is '0', 0 is '10', 1 is '11'; the first length sent repeats.
                        BitWriter out;
                        out.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(18 - 4, 4);
                        for (const unsigned length : {1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2})
                            out.Bits(length, 3);
                        out.Code(0, 1).Bits(3, 2).Bits(0, 64);
                        return out.bytes();
                    },
                    false},
        CraftedCase{"FixedLiteralLength286",
                    [] {
                        BitWriter out;
                        out.Bits(1, 1).Bits(1, 2).Code(0xC0 + 286 - 280, 8).Code(0, 7);
                        return out.bytes();
                    },
                    false},
        CraftedCase{"FixedDistance30",
                    [] {
                        BitWriter out;
                        out.Bits(1, 1).Bits(1, 2).Code(0x30 + A, 8).Code(1, 7).Code(30, 5).Bits(0, 13).Code(0, 7);
                        return out.bytes();
                    },
                    false},
        CraftedCase{"FixedMatchOfTheFirstByte",
                    [] {
                        BitWriter out;
                        out.Bits(1, 1).Bits(1, 2).Code(0x30 + A, 8).Code(1, 7).Code(0, 5).Code(0, 7);
                        return out.bytes();
                    },
                    true},
        CraftedCase{"EmptyFixedBlockNotFinal",
                    [] {
                        BitWriter out;
                        out.Bits(0, 1).Bits(1, 2).Code(0, 7);
                        return out.bytes();
                    },
                    false},
        CraftedCase{"StoredLengthsDisagree",
                    [] {
                        BitWriter out;
                        out.Bits(1, 1).Bits(0, 2).Bits(0, 5).Bits(2, 16).Bits(0xFFFE, 16).Bits(A, 8).Bits(A, 8);
                        return out.bytes();
                    },
                    false},
        CraftedCase{"StoredAfterFixed",
                    [] {
                        BitWriter out;
                        out.Bits(0, 1).Bits(1, 2).Code(0x30 + A, 8).Code(0, 7);
                        out.Bits(1, 1).Bits(0, 2).Bits(0, 3).Bits(1, 16).Bits(0xFFFE, 16).Bits(B, 8);
                        return out.bytes();
                    },
                    true},
        CraftedCase{"ReservedBlockType",
                    [] {
                        BitWriter out;
                        out.Bits(1, 1).Bits(3, 2).Bits(0, 29);
                        return out.bytes();
                    },
                    false}),
    [](const testing::TestParamInfo<CraftedCase>& info) { return std::string(info.param.name); });

// Small streams with stored, fixed and dynamic blocks, several in one.
std::vector<Bytes> SmallStreams()
{
    std::mt19937 random(7);
    const Bytes text = Text(400, random);
    return {Libdeflate(text, 6), Libdeflate(text, 0), Zlib(text, Z_FIXED),
            Zlib(text, Z_DEFAULT_STRATEGY, {Z_SYNC_FLUSH, Z_FULL_FLUSH}, 4)};
}

TEST(DeflateBlocks, EveryTruncationIsRefused)
{
    for (const Bytes& stream : SmallStreams()) {
        // The whole stream has to be accepted first; otherwise a scanner that refused everything
        // would pass the loop below. The loop stops one byte short of the full size.
        ASSERT_TRUE(ScanDeflateBlocks(stream).has_value());
        for (std::size_t size = 0; size < stream.size(); ++size)
            EXPECT_EQ(ScanDeflateBlocks(std::span(stream).first(size)), std::nullopt) << size << " bytes";
    }
}

TEST(DeflateBlocks, FlippedBitsGetInflatesVerdict)
{
    for (const Bytes& stream : SmallStreams()) {
        // A step of 13 is odd, so eight steps in a row touch all eight bit positions within a
        // byte, at a fraction of the cost of trying each bit.
        for (std::size_t bit = 0; bit < 8 * stream.size(); bit += 13) {
            Bytes damaged = stream;
            damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            // A flipped bit need not break the stream: it may only change a literal, or move the
            // block boundaries. The scanner is therefore held to inflate's answer, layout
            // included, and not to a refusal.
            EXPECT_EQ(ScanDeflateBlocks(damaged), InflateLayout(damaged)) << "bit " << bit;
        }
    }
}

} // namespace
} // namespace potential::picture
