#include "picture/png_palette.h"

#include "core/number_text.h"
#include "picture/quoted_text.h"

#include <zlib.h>

#include <array>
#include <cstdint>

namespace potential::picture {

namespace {

constexpr std::string_view PngSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::size_t ChunkHeadBytes = 8; // length and type
constexpr std::size_t CrcBytes = 4;
constexpr std::size_t HeaderDataBytes = 13;
// After four bytes each of width and height and one of bit depth.
constexpr std::size_t ColourTypeAt = 9; // within the header's data
constexpr std::uint8_t IndexedColourType = 3;
constexpr std::size_t PaletteBytes = 3 * std::tuple_size_v<Palette>;

std::uint32_t BigEndian32(const unsigned char* bytes)
{
    // Widened before shifting, since a first byte of 0x80 or more shifted by 24 would not fit an
    // int. The bytes 00 00 03 00 give 768.
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           std::uint32_t{bytes[3]};
}

bool ReadExactly(PngInput& input, unsigned char* into, std::size_t count)
{
    while (count > 0) {
        const std::optional<std::size_t> got = input.Read(into, count);
        if (!got || *got == 0)
            return false;
        into += *got;
        count -= *got;
    }
    return true;
}

} // namespace

bool StartsLikePng(std::string_view bytes)
{
    return bytes.starts_with(PngSignature);
}

PngPaletteRead ReadPngPalette(const std::string& path)
{
    return ReadPngFile<PngPaletteRead>(path,
                                       [&](PngFileInput& input) { return ReadPngPalette(input, QuotedText(path)); });
}

PngPaletteRead ReadPngPalette(PngInput& input, const std::string& name)
{
    PngPaletteRead read;
    const auto damaged = [&](const std::string& what) {
        const std::string failure = input.Error();
        read.error = failure.empty() ? name + " is not a readable PNG file: " + what
                                     : "cannot read " + name + ": " + failure;
        return read;
    };

    std::array<unsigned char, PaletteBytes> data{};
    if (!ReadExactly(input, data.data(), PngSignature.size()) ||
        !StartsLikePng({reinterpret_cast<const char*>(data.data()), PngSignature.size()})) {
        read.error = name + " is not a PNG file";
        return read;
    }

    bool indexed = false;
    bool first = true;
    long long walked = 0;
    for (std::uint64_t chunks = 0;; ++chunks) {
        if (chunks == MostPngChunksBesidesImageData)
            return damaged("no image data in its first " + IntegerText(MostPngChunksBesidesImageData) + " chunks");
        std::array<unsigned char, ChunkHeadBytes> head{};
        if (!ReadExactly(input, head.data(), head.size()))
            return damaged("it ends before its image data");
        const std::uint32_t length = BigEndian32(head.data());
        const std::string_view type(reinterpret_cast<const char*>(head.data()) + 4, 4);
        if (first != (type == "IHDR"))
            return damaged("it does not start with its header");
        if (type == "IDAT" || type == "IEND")
            return read;
        walked += static_cast<long long>(ChunkHeadBytes) + length + CrcBytes;
        if (walked > MostPaletteSearchBytes)
            return damaged("no image data in its first " + IntegerText(MostPaletteSearchBytes / (1024 * 1024)) +
                           " MiB");

        if (type == "IHDR" || (type == "PLTE" && indexed)) {
            if (type == "IHDR" ? length != HeaderDataBytes : length != PaletteBytes) {
                if (type == "IHDR")
                    return damaged("its header is damaged");
                read.error = name + " has a palette of " + IntegerText(length / 3) + " colours, not 256";
                return read;
            }
            std::array<unsigned char, CrcBytes> crc{};
            if (!ReadExactly(input, data.data(), length) || !ReadExactly(input, crc.data(), crc.size()))
                return damaged("it ends before its image data");
            uLong expected = crc32(0L, head.data() + 4, 4);
            expected = crc32(expected, data.data(), length);
            if (expected != BigEndian32(crc.data()))
                return damaged(std::string(type) + " chunk checksum is wrong");
            if (type == "IHDR") {
                indexed = data[ColourTypeAt] == IndexedColourType;
            } else {
                Palette palette;
                for (std::size_t i = 0; i < palette.size(); ++i)
                    palette[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
                read.palette = palette;
                return read;
            }
        } else if (!input.Skip(std::uint64_t{length} + CrcBytes)) {
            return damaged("it ends before its image data");
        }
        first = false;
    }
}

} // namespace potential::picture
