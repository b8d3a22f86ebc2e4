#include "serve/palette_png.h"

#include "picture/quoted_text.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

namespace potential::serve {

namespace {

// The signature and the header chunk: 8 + 4 + 4 + 13 + 4 bytes.
constexpr std::size_t SignatureBytes = 8;
constexpr std::size_t HeaderEnd = SignatureBytes + 12 + 13;
// Where the header's 13 bytes of data start, and its colour type among them.
constexpr std::size_t HeaderDataAt = SignatureBytes + 8;
constexpr std::size_t HeaderDataBytes = 13;
constexpr std::size_t ColourTypeInHeader = 9;
constexpr char IndexedColour = 3;

void AppendBigEndian(std::string& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

// A chunk: length, name, data and the checksum of name and data.
void AppendChunk(std::string& bytes, std::string_view name, std::string_view data)
{
    AppendBigEndian(bytes, static_cast<std::uint32_t>(data.size()));
    const std::string named = std::string(name) + std::string(data);
    bytes += named;
    const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(named.data()), static_cast<uInt>(named.size()));
    AppendBigEndian(bytes, static_cast<std::uint32_t>(crc));
}

// The signature, the header made indexed and the palette chunk, from the
// grey PNG's first HeaderEnd bytes.
std::string IndexedStart(std::string_view greyStart, const picture::Palette& palette)
{
    std::string header(greyStart.substr(HeaderDataAt, HeaderDataBytes));
    header[ColourTypeInHeader] = IndexedColour;
    std::string bytes(greyStart.substr(0, SignatureBytes));
    AppendChunk(bytes, "IHDR", header);
    std::string colours;
    for (const picture::PaletteColour& colour : palette) {
        colours += static_cast<char>(colour.red);
        colours += static_cast<char>(colour.green);
        colours += static_cast<char>(colour.blue);
    }
    AppendChunk(bytes, "PLTE", colours);
    return bytes;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Reads up to `wanted` bytes, fewer only at the end of the stream.
std::string ReadUpTo(int fd, std::size_t wanted)
{
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < wanted) {
        const std::size_t room = std::min(sizeof buffer, wanted - bytes.size());
        const ssize_t got = ::read(fd, buffer, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

} // namespace

Parsed<PaletteRequest> ParsePaletteRequest(const std::map<std::string, std::string>& extras)
{
    Parsed<PaletteRequest> parsed;
    const auto given = extras.find("palette");
    if (given == extras.end() || given->second == picture::GreyPaletteName) {
        parsed.value = PaletteRequest{};
        return parsed;
    }
    if (const auto colours = picture::BuiltInPalette(given->second)) {
        parsed.value = PaletteRequest{given->second, colours};
        return parsed;
    }
    parsed.error.message = "--palette: cannot read " + picture::QuotedText(given->second) + ": " +
                           std::generic_category().message(ENOENT) + " (the built-in palettes are " +
                           picture::BuiltInPaletteList() + ")";
    return parsed;
}

std::string PaletteKey(const PaletteRequest& palette)
{
    return palette.colours ? "\npalette=" + palette.name : std::string();
}

std::string IndexedPng(std::string_view greyPng, const picture::Palette& palette)
{
    return IndexedStart(greyPng.substr(0, HeaderEnd), palette) + std::string(greyPng.substr(HeaderEnd));
}

int IndexedPngStream(int greyFd, const picture::Palette& palette)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ::close(greyFd);
        return -1;
    }
    try {
        std::thread([greyFd, palette, writeEnd = ends[1]] {
            const std::string start = ReadUpTo(greyFd, HeaderEnd);
            // A stream that ends before its header ends the same way here.
            bool open = start.size() == HeaderEnd ? WriteAll(writeEnd, IndexedStart(start, palette))
                                                  : WriteAll(writeEnd, start) && false;
            while (open) {
                const std::string more = ReadUpTo(greyFd, 65536);
                open = !more.empty() && WriteAll(writeEnd, more);
            }
            // Closing the grey end first tells its writer that the reader has gone.
            ::close(greyFd);
            ::close(writeEnd);
        }).detach();
    } catch (const std::system_error&) {
        ::close(ends[0]);
        ::close(ends[1]);
        ::close(greyFd);
        return -1;
    }
    return ends[0];
}

} // namespace potential::serve
