#pragma once

// PNG files put together chunk by chunk, valid or broken on purpose, for the
// tests of the text reader: every chunk gets its true CRC unless told.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace potential::crafted_png {

inline void AppendBigEndian32(std::string& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>(value >> shift & 0xFF);
}

inline std::string Deflated(std::string_view text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

class CraftedPng {
public:
    // The signature and a 1x1 grey image header.
    CraftedPng()
    {
        m_bytes = std::string("\x89PNG\r\n\x1a\n", 8);
        std::string header;
        AppendBigEndian32(header, 1);
        AppendBigEndian32(header, 1);
        header += std::string("\x08\x00\x00\x00\x00", 5);
        Chunk("IHDR", header);
    }

    // A chunk whose length field says `length` (its data's size unless told).
    CraftedPng& Chunk(std::string_view type, std::string_view data, bool trueCrc = true)
    {
        return ChunkClaiming(type, data, static_cast<std::uint32_t>(data.size()), trueCrc);
    }
    CraftedPng& ChunkClaiming(std::string_view type, std::string_view data, std::uint32_t length, bool trueCrc = true)
    {
        AppendBigEndian32(m_bytes, length);
        const std::string typed = std::string(type) + std::string(data);
        m_bytes += typed;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
        AppendBigEndian32(m_bytes, static_cast<std::uint32_t>(trueCrc ? crc : crc ^ 1));
        return *this;
    }

    CraftedPng& Text(std::string_view keyword, std::string_view text)
    {
        return Chunk("tEXt", std::string(keyword) + '\0' + std::string(text));
    }
    CraftedPng& CompressedText(std::string_view keyword, std::string_view text)
    {
        return Chunk("zTXt", std::string(keyword) + std::string("\0\0", 2) + Deflated(text));
    }
    CraftedPng& InternationalText(std::string_view keyword, std::string_view text, bool compressed = false)
    {
        return Chunk("iTXt", std::string(keyword) + '\0' + static_cast<char>(compressed ? 1 : 0) + '\0' + "en" + '\0' +
                                 '\0' + (compressed ? Deflated(text) : std::string(text)));
    }
    // The image data of the one black pixel.
    CraftedPng& ImageData() { return Chunk("IDAT", Deflated(std::string(2, '\0'))); }
    CraftedPng& End() { return Chunk("IEND", ""); }

    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

} // namespace potential::crafted_png
