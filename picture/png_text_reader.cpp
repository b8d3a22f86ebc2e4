#include "picture/png_text_reader.h"

#include "core/number_text.h"
#include "picture/quoted_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

namespace potential::picture {

namespace {

constexpr std::array<unsigned char, 8> Signature = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::size_t ChunkHeaderBytes = 8; // length and type
constexpr std::size_t CrcBytes = 4;
// The largest length PNG allows a chunk.
constexpr std::uint32_t MostChunkLength = 0x7FFFFFFF;
constexpr std::size_t ImageHeaderLength = 13;
// A keyword has 1 to 79 bytes and ends with a NUL.
constexpr std::size_t MostKeywordBytes = 79;
// What a wanted chunk may hold beyond its text: the keyword, the iTXt flags,
// language tag and translated keyword, and zlib's framing of a short text.
constexpr std::size_t TextChunkOverhead = 1024;
// How much of a file is read or skipped at once.
constexpr std::size_t FileBufferBytes = 64 * 1024;
constexpr std::size_t IndexedColourTypeAt = 9; // within the image header
constexpr unsigned char IndexedColourType = 3;
constexpr std::uint32_t PaletteChunkLength = 3 * std::tuple_size_v<Palette>;

std::string_view ChunkTypeOf(const unsigned char* header)
{
    return {reinterpret_cast<const char*>(header + 4), 4};
}

// Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would be
// shifted into the sign bit. The bytes 0, 0, 1, 2 give 258.
std::uint32_t BigEndian32(const unsigned char* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           std::uint32_t{bytes[3]};
}

bool IsChunkType(std::string_view type)
{
    return std::all_of(type.begin(), type.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

bool IsTextChunk(std::string_view type)
{
    return type == "tEXt" || type == "zTXt" || type == "iTXt";
}

enum class Inflated { Done, TooLong, Broken };

// A zlib stream inflated into at most `most` bytes: the output never grows
// beyond that, whatever the stream would make.
Inflated InflateText(std::string_view compressed, std::size_t most, std::string& text)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return Inflated::Broken;
    // One byte more than allowed, so that a text of exactly `most` bytes can be told from a longer
    // one: with most = 10, a text of 10 leaves one byte free, a longer one fills all 11 and is
    // TooLong.
    text.assign(most + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = static_cast<uInt>(text.size());
    // Input and output room are complete, so one call with Z_FINISH is enough. A stream cut short
    // does not reach Z_STREAM_END and comes out as Broken.
    const int status = inflate(&stream, Z_FINISH);
    const std::size_t produced = text.size() - stream.avail_out;
    inflateEnd(&stream);
    text.resize(produced);
    if (produced > most || (status == Z_BUF_ERROR && stream.avail_out == 0))
        return Inflated::TooLong;
    return status == Z_STREAM_END ? Inflated::Done : Inflated::Broken;
}

// Counts every byte it passes, so the reader can stop at its limit.
class ChunkStream {
public:
    ChunkStream(PngInput& input, std::uint64_t limit) : m_input(input), m_limit(limit) {}

    // Room for `count` more bytes within the limit.
    bool Allows(std::uint64_t count) const { return count <= m_limit - std::min(m_limit, m_passed); }
    // Exactly `size` bytes, or false (Failed() tells an error from the end).
    bool Read(unsigned char* data, std::size_t size)
    {
        // An input may deliver less than asked without being at its end, so the loop goes on until
        // `size` bytes are there; only a count of 0 means the end.
        std::size_t got = 0;
        while (got < size) {
            const std::optional<std::size_t> now = m_input.Read(data + got, size - got);
            if (!now) {
                m_failed = true;
                return false;
            }
            if (*now == 0)
                return false;
            got += *now;
        }
        m_passed += size;
        return true;
    }
    bool Skip(std::uint64_t count)
    {
        if (!m_input.Skip(count)) {
            // Skip has just one way to say no, so an error is told from the end by whether the
            // input has an error text.
            m_failed = !m_input.Error().empty();
            return false;
        }
        m_passed += count;
        return true;
    }
    bool Failed() const { return m_failed; }

private:
    PngInput& m_input;
    std::uint64_t m_limit;
    // Can exceed m_limit, as the signature is read without asking Allows: with a limit of 5 this
    // becomes 8, and the std::min in Allows then leaves room for 0 bytes instead of wrapping
    // around.
    std::uint64_t m_passed = 0;
    bool m_failed = false;
};

class TextsReader {
public:
    TextsReader(PngInput& input, std::span<const std::string> keywords, const PngTextLimits& limits)
        : m_input(input), m_stream(input, limits.mostBytesRead), m_keywords(keywords), m_limits(limits)
    {
    }

    PngTextsRead Run()
    {
        std::array<unsigned char, Signature.size()> signature{};
        if (!m_stream.Read(signature.data(), signature.size()) || signature != Signature)
            return Refuse(m_stream.Failed() ? m_input.Error() : "is not a PNG file");
        for (bool first = true;; first = false) {
            std::array<unsigned char, ChunkHeaderBytes> header{};
            if (!m_stream.Allows(header.size()))
                return StopAtLimit();
            if (!m_stream.Read(header.data(), header.size()))
                return Ended();
            const std::uint32_t length = BigEndian32(header.data());
            const std::string_view type = ChunkTypeOf(header.data());
            if (length > MostChunkLength || !IsChunkType(type))
                return Damaged("a chunk's length or type is invalid");
            if (first != (type == "IHDR") || (first && length != ImageHeaderLength))
                return Damaged("it does not start with an image header");
            if (type == "IEND")
                return std::move(m_result);
            if (type == "IDAT")
                m_imageData = true;
            else if (++m_otherChunks > MostPngChunksBesidesImageData)
                return Damaged("it holds more than " + IntegerText(MostPngChunksBesidesImageData) +
                               " chunks besides its image data");
            const bool ownPalette = type == "PLTE" && m_indexed && !m_imageData;
            const Step step = IsTextChunk(type)                            ? ReadTextChunk(header.data(), length)
                              : first                                      ? ReadWholeChunk(header.data(), length)
                              : ownPalette && length == PaletteChunkLength ? ReadWholeChunk(header.data(), length)
                                                                           : SkipChunk(length);
            if (first && step == Step::Next)
                m_indexed = m_data[IndexedColourTypeAt] == IndexedColourType;
            if (ownPalette && step == Step::Next && !m_result.error)
                KeepPalette(length);
            if (m_result.error)
                return Refuse(*m_result.error);
            if (step == Step::Ended)
                return Ended();
            if (step == Step::Limit)
                return StopAtLimit();
        }
    }

private:
    PngTextsRead Refuse(std::string message)
    {
        // No partial result accompanies an error; StopAtLimit, in contrast, returns what was
        // found.
        m_result.texts.clear();
        m_result.error = std::move(message);
        return std::move(m_result);
    }
    PngTextsRead Damaged(std::string_view why) { return Refuse("is not a readable PNG file: " + std::string(why)); }
    PngTextsRead Ended()
    {
        return m_stream.Failed() ? Refuse(m_input.Error()) : Damaged("it ends before its last chunk");
    }
    PngTextsRead StopAtLimit()
    {
        m_result.stoppedAtLimit = true;
        return std::move(m_result);
    }

    bool IsWanted(std::string_view keyword) const
    {
        return std::find(m_keywords.begin(), m_keywords.end(), keyword) != m_keywords.end();
    }

    // What became of a chunk: read or passed over, or the file or the
    // reader's limit ended in it.
    enum class Step { Next, Ended, Limit };

    // `rest` is the chunk data not read yet; the CRC behind it is passed over too. The sum is 64
    // bits wide, so even the largest chunk length cannot overflow it.
    Step SkipChunk(std::uint64_t rest)
    {
        if (!m_stream.Allows(rest + CrcBytes))
            return Step::Limit;
        return m_stream.Skip(rest + CrcBytes) ? Step::Next : Step::Ended;
    }

    // A chunk read whole and its CRC checked; the data is in m_data.
    Step ReadWholeChunk(const unsigned char* header, std::uint32_t length, std::size_t alreadyRead = 0)
    {
        m_data.resize(length + CrcBytes);
        if (!m_stream.Allows(m_data.size() - alreadyRead))
            return Step::Limit;
        if (!m_stream.Read(m_data.data() + alreadyRead, m_data.size() - alreadyRead))
            return Step::Ended;
        uLong crc = crc32(0, header + 4, 4);
        crc = crc32(crc, m_data.data(), static_cast<uInt>(length));
        if (crc != BigEndian32(m_data.data() + length)) {
            m_result.error =
                "is not a readable PNG file: its " + std::string(ChunkTypeOf(header)) + " chunk fails its CRC check";
            return Step::Ended;
        }
        m_data.resize(length);
        return Step::Next;
    }

    // Only the keyword of another program's text is read; the rest is skipped.
    Step ReadTextChunk(const unsigned char* header, std::uint32_t length)
    {
        // Byte by byte up to the NUL: a chunk may end right after it.
        const std::size_t most = std::min<std::size_t>(length, MostKeywordBytes + 1);
        m_data.clear();
        // Ends at the NUL, at the end of the chunk's data or after 80 bytes. For an empty chunk it
        // does not run at all, and the chunk is skipped as one without a keyword.
        while (m_data.size() < most && (m_data.empty() || m_data.back() != 0)) {
            unsigned char byte = 0;
            if (!m_stream.Allows(1))
                return Step::Limit;
            if (!m_stream.Read(&byte, 1))
                return Step::Ended;
            m_data.push_back(byte);
        }
        const std::size_t head = m_data.size();
        const auto nul = std::find(m_data.begin(), m_data.end(), 0);
        // A copy, because ReadWholeChunk may move m_data when it grows.
        const std::string keyword(m_data.begin(), nul);
        // A keyword without a NUL in reach is passed over, not refused. `head` is at most
        // `length`, so the difference cannot wrap: a 500-byte chunk with the unwanted keyword
        // Title has 6 bytes read, and 494 plus the CRC are skipped.
        if (nul == m_data.end() || !IsWanted(keyword))
            return SkipChunk(std::uint64_t{length} - head);
        // Refused on what the chunk claims, before any of it is read.
        if (length > m_limits.mostTextBytes + TextChunkOverhead) {
            TooLong(keyword);
            return Step::Ended;
        }
        // The keyword bytes already in m_data are handed on through `head`, as the CRC needs the
        // data from its start.
        const Step step = ReadWholeChunk(header, length, head);
        if (step != Step::Next)
            return step;
        // No text means that ChunkText has set m_result.error; the step is still Next, and Run
        // stops on the error.
        if (const auto text = ChunkText(ChunkTypeOf(header), keyword))
            Keep(keyword, *text);
        return Step::Next;
    }

    void TooLong(const std::string& keyword)
    {
        m_result.error = "holds a " + keyword + " text longer than " + IntegerText(m_limits.mostTextBytes) + " bytes";
    }

    // The text of a tEXt, zTXt or iTXt chunk held in m_data.
    std::optional<std::string> ChunkText(std::string_view type, const std::string& keyword)
    {
        const std::string_view data(reinterpret_cast<const char*>(m_data.data()), m_data.size());
        std::string_view rest = data.substr(keyword.size() + 1);
        bool compressed = type == "zTXt";
        if (type == "iTXt") {
            // Compression flag and method, language tag, translated keyword.
            if (rest.size() < 2 || rest[0] > 1)
                return Broken(keyword);
            compressed = rest[0] == 1;
            if (compressed && rest[1] != 0)
                return Broken(keyword);
            rest.remove_prefix(2);
            for (int skipped = 0; skipped < 2; ++skipped) {
                const std::size_t end = rest.find('\0');
                if (end == std::string_view::npos)
                    return Broken(keyword);
                rest.remove_prefix(end + 1);
            }
        } else if (compressed) {
            if (rest.empty() || rest[0] != 0)
                return Broken(keyword);
            rest.remove_prefix(1);
        }
        std::string text;
        if (!compressed) {
            text = rest;
        } else {
            switch (InflateText(rest, m_limits.mostTextBytes, text)) {
            case Inflated::Done: break;
            case Inflated::TooLong: TooLong(keyword); return std::nullopt;
            case Inflated::Broken: return Broken(keyword);
            }
        }
        if (text.size() > m_limits.mostTextBytes) {
            TooLong(keyword);
            return std::nullopt;
        }
        if (text.find('\0') != std::string::npos) {
            m_result.error = "holds a " + keyword + " text with a NUL character in it";
            return std::nullopt;
        }
        return text;
    }

    // Returns an empty optional so that ChunkText can record the error and leave in one statement.
    std::optional<std::string> Broken(const std::string& keyword)
    {
        m_result.error = "is not a readable PNG file: the chunk of its " + keyword + " text is malformed";
        return std::nullopt;
    }

    // A grey or true-colour picture's PLTE is only a suggestion, not its own.
    void KeepPalette(std::uint32_t length)
    {
        if (m_result.palette || m_result.paletteError)
            return; // the first one counts, as for the palette reader
        if (length != PaletteChunkLength) {
            m_result.paletteError = "has a palette of " + IntegerText(length / 3) + " colours, not 256";
            return;
        }
        Palette palette;
        for (std::size_t i = 0; i < palette.size(); ++i)
            palette[i] = {m_data[3 * i], m_data[3 * i + 1], m_data[3 * i + 2]};
        m_result.palette = palette;
    }

    // The first text of a keyword; another one must say the same.
    void Keep(const std::string& keyword, std::string text)
    {
        // A keyword is in the list at most once, so the first match decides: an equal text is
        // dropped, a different one refuses the file.
        for (const PngText& kept : m_result.texts) {
            if (kept.keyword == keyword) {
                if (kept.text != text)
                    m_result.error = "holds two different " + keyword + " texts";
                return;
            }
        }
        m_result.texts.push_back({keyword, std::move(text)});
    }

    PngInput& m_input;
    ChunkStream m_stream;
    std::span<const std::string> m_keywords;
    PngTextLimits m_limits;
    std::vector<unsigned char> m_data;
    PngTextsRead m_result;
    bool m_indexed = false;
    bool m_imageData = false;
    std::uint64_t m_otherChunks = 0;
};

} // namespace

// When this returns false, part of `count` may already have been consumed.
bool PngInput::Skip(std::uint64_t count)
{
    std::array<unsigned char, 4096> dropped{};
    while (count > 0) {
        const std::optional<std::size_t> got =
            Read(dropped.data(), static_cast<std::size_t>(std::min<std::uint64_t>(count, dropped.size())));
        if (!got || *got == 0)
            return false;
        count -= *got;
    }
    return true;
}

PngFileInput::PngFileInput(int fd) : m_fd(fd), m_buffer(FileBufferBytes)
{
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        const off_t position = ::lseek(fd, 0, SEEK_CUR);
        m_seekable = position >= 0;
        m_left = m_seekable ? static_cast<std::uint64_t>(status.st_size - std::min(status.st_size, position)) : 0;
    }
}

std::optional<std::size_t> PngFileInput::Read(unsigned char* data, std::size_t size)
{
    if (m_at == m_end && !Fill())
        return m_error ? std::nullopt : std::optional<std::size_t>(0);
    const std::size_t count = std::min(size, m_end - m_at);
    std::copy_n(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_at), count, data);
    m_at += count;
    return count;
}

bool PngFileInput::Skip(std::uint64_t count)
{
    const std::size_t buffered = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_end - m_at));
    m_at += buffered;
    count -= buffered;
    if (count == 0)
        return true;
    if (!m_seekable)
        return PngInput::Skip(count);
    // Seeking past the end succeeds; the file's size tells.
    if (count > m_left || ::lseek(m_fd, static_cast<off_t>(count), SEEK_CUR) < 0)
        return false;
    m_left -= count;
    return true;
}

std::string PngFileInput::Error() const
{
    return m_error ? std::generic_category().message(m_error) : std::string();
}

bool PngFileInput::Fill()
{
    ssize_t got = 0;
    do {
        got = ::read(m_fd, m_buffer.data(), m_buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        m_error = errno;
    m_at = 0;
    m_end = got > 0 ? static_cast<std::size_t>(got) : 0;
    m_left -= std::min<std::uint64_t>(m_left, m_end);
    return m_end > 0;
}

std::optional<std::size_t> PngPrefixedInput::Read(unsigned char* data, std::size_t size)
{
    if (m_front.empty())
        return m_rest.Read(data, size);
    const std::size_t count = std::min(size, m_front.size());
    std::copy_n(m_front.begin(), count, data);
    m_front = m_front.subspan(count);
    return count;
}

bool PngPrefixedInput::Skip(std::uint64_t count)
{
    const std::size_t front = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_front.size()));
    m_front = m_front.subspan(front);
    return count == front || m_rest.Skip(count - front);
}

std::optional<std::size_t> PngMemoryInput::Read(unsigned char* data, std::size_t size)
{
    const std::size_t count = std::min(size, m_bytes.size());
    std::copy_n(m_bytes.begin(), count, data);
    m_bytes = m_bytes.subspan(count);
    return count;
}

// Too large a count leaves the position where it was.
bool PngMemoryInput::Skip(std::uint64_t count)
{
    if (count > m_bytes.size())
        return false;
    m_bytes = m_bytes.subspan(static_cast<std::size_t>(count));
    return true;
}

int OpenPngFile(const std::string& path, std::optional<std::string>& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        error = "cannot read " + QuotedText(path) + ": " + std::generic_category().message(errno);
    return fd;
}

void ClosePngFile(int fd)
{
    ::close(fd);
}

PngTextsRead ReadPngTexts(PngInput& input, std::span<const std::string> keywords, const PngTextLimits& limits)
{
    return TextsReader(input, keywords, limits).Run();
}

PngTextsRead ReadPngTextsFromFile(const std::string& path, std::span<const std::string> keywords,
                                  const PngTextLimits& limits)
{
    return ReadPngFile<PngTextsRead>(path, [&](PngFileInput& input) {
        PngTextsRead result = ReadPngTexts(input, keywords, limits);
        if (result.error) {
            const std::string failure = input.Error();
            result.error = failure.empty() ? QuotedText(path) + " " + *result.error
                                           : "cannot read " + QuotedText(path) + ": " + failure;
        }
        return result;
    });
}

} // namespace potential::picture
