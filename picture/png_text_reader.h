#pragma once

#include "picture/palette.h"
#include "picture/png_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace potential::picture {

// What reading a picture's texts may cost. A PNG is often downloaded from
// strangers; its chunks may claim anything, so the reader pays for what it
// keeps, never for what a chunk says it holds.
struct PngTextLimits {
    std::size_t mostTextBytes = 0;   // a wanted text longer than this is refused
    std::uint64_t mostBytesRead = 0; // the reader stops after this many bytes of the file
};

// Where a PNG's bytes come from.
class PngInput {
public:
    virtual ~PngInput() = default;
    // Up to `size` bytes into `data`: how many (0 at the end), or nullopt on
    // an error that Error() then describes.
    virtual std::optional<std::size_t> Read(unsigned char* data, std::size_t size) = 0;
    // Passes over `count` bytes: false at the end or on an error. Reads and
    // drops them unless the input can do better.
    virtual bool Skip(std::uint64_t count);
    virtual std::string Error() const { return {}; }
};

// A PNG held in memory.
class PngMemoryInput final : public PngInput {
public:
    explicit PngMemoryInput(std::span<const unsigned char> bytes) : m_bytes(bytes) {}
    std::optional<std::size_t> Read(unsigned char* data, std::size_t size) override;
    bool Skip(std::uint64_t count) override;

private:
    std::span<const unsigned char> m_bytes;
};

// A descriptor read through a buffer of 64 KiB, so a walk over many small
// chunks reads in blocks; a regular file skips what is past the buffer by
// seeking. The descriptor stays the caller's.
class PngFileInput final : public PngInput {
public:
    explicit PngFileInput(int fd);
    std::optional<std::size_t> Read(unsigned char* data, std::size_t size) override;
    bool Skip(std::uint64_t count) override;
    std::string Error() const override;

private:
    bool Fill();

    int m_fd;
    bool m_seekable = false;
    std::uint64_t m_left = 0; // bytes of a regular file not yet in the buffer
    std::vector<unsigned char> m_buffer;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
    int m_error = 0;
};

// The descriptor of path opened for reading, or -1 with error set to
// "cannot read 'PATH': why"; and its close.
int OpenPngFile(const std::string& path, std::optional<std::string>& error);
void ClosePngFile(int fd);

// Runs read on the file at path, opened once for it and closed after, so a
// walk reads from the one descriptor it was opened as. When it cannot be
// opened, a Result whose error says why.
template <class Result, class Read>
Result ReadPngFile(const std::string& path, Read read)
{
    Result result;
    const int fd = OpenPngFile(path, result.error);
    if (fd < 0)
        return result;
    PngFileInput input(fd);
    result = read(input);
    ClosePngFile(fd);
    return result;
}

// Bytes already read from the front of an input, then the rest of it.
class PngPrefixedInput final : public PngInput {
public:
    PngPrefixedInput(std::span<const unsigned char> front, PngInput& rest) : m_front(front), m_rest(rest) {}
    std::optional<std::size_t> Read(unsigned char* data, std::size_t size) override;
    bool Skip(std::uint64_t count) override;
    std::string Error() const override { return m_rest.Error(); }

private:
    std::span<const unsigned char> m_front;
    PngInput& m_rest;
};

struct PngTextsRead {
    std::vector<PngText> texts;       // the wanted keywords found, each once, in file order
    bool stoppedAtLimit = false;      // mostBytesRead was reached before the image's end
    std::optional<std::string> error; // why the file is refused, without naming it
    // An indexed picture's own palette, read in the same walk, so a stream
    // read once keeps its colours; or why it is no palette of 256 colours.
    std::optional<Palette> palette;
    std::optional<std::string> paletteError; // without naming the file
};

// The chunks other than image data a reader walks before it gives up: a
// picture of this program has about twenty, and a file of millions of empty
// ones is no picture.
inline constexpr std::uint64_t MostPngChunksBesidesImageData = 1 << 16;

// The texts of the wanted keywords from tEXt, zTXt and iTXt chunks before
// and after the image data, which is passed over, never decoded. Chunks of
// other keywords are passed over whatever their number. Refused: a file
// that is not a PNG or whose structure is broken, a wanted text whose chunk
// fails its CRC, that is longer than mostTextBytes, holds a NUL or appears
// twice with different texts, or more than MostPngChunksBesidesImageData
// chunks besides the image data. Reading stops at the image's end (IEND) or at
// mostBytesRead, whichever comes first.
PngTextsRead ReadPngTexts(PngInput& input, std::span<const std::string> keywords, const PngTextLimits& limits);

// The same for a file, opened once; the messages name it. Standard input,
// pipes and FIFOs are read as they come, regular files skip what is not
// needed.
PngTextsRead ReadPngTextsFromFile(const std::string& path, std::span<const std::string> keywords,
                                  const PngTextLimits& limits);

} // namespace potential::picture
