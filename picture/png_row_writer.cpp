#include "picture/png_row_writer.h"

#include "picture/deflate_blocks.h"
#include "picture/descriptor_write.h"
#include "picture/kept_buffers.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

namespace potential::picture {

namespace {
// Large enough that a 30000-pixel-wide picture costs a handful of writes a row.
constexpr std::size_t OutputBufferBytes = 64 * 1024;

// Encoding shares the cores with the computation and must stay well below
// it. Every row takes the Sub filter, and the rows are compressed by
// libdeflate at level 4: for the default 8000 x 8000 picture that took 0.21 s
// of CPU, joining the pieces included, where zlib's level 4 took 0.29 s, for
// a file 0.2 % larger. (libpng's default, every filter tried on every row at
// zlib level 6, took 0.77 s for a file 9 % smaller; no filter at level 6 made
// files up to 27 % larger.)
constexpr int CompressionLevel = 4;
constexpr std::uint8_t SubFilter = 1;

// Filtered rows compressed as one piece. Each piece is compressed on its own,
// so its first row finds no match in the piece before; a quarter of a
// megabyte is 32 rows of an 8000-pixel picture, and costs its size well
// under 1 %.
constexpr std::size_t PieceBytes = 256 * 1024;

// Pieces handed on and not yet taken by a thread, beyond which the rows'
// thread compresses them itself: memory stays a few megabytes however fast
// the rows come.
constexpr std::size_t MostWaitingPieces = 8;

// A picture whose filtered rows make one piece no larger than this is
// compressed by zlib with a window and tables sized to it: libdeflate sets
// up and clears tables of several hundred kilobytes for any piece however
// small, which took about a tenth of the run of a 64 x 64 picture.
constexpr std::size_t SmallPictureBytes = 16 * 1024;
constexpr int SmallestWindowBits = 9;
constexpr int LargestWindowBits = 15;
constexpr int SmallestMemoryLevel = 1;

// The zlib stream around the pieces: deflate with a 32 KiB window, no
// dictionary, the level hint "fast"; the two bytes are a multiple of 31.
constexpr std::uint8_t ZlibHeader[] = {0x78, 0x5E};
// After a piece that is not the last: an empty stored block (3 zero bits of
// header, zero bits to the byte, then LEN 0 and NLEN 0xFFFF), as a zlib sync
// flush writes, so the next piece starts on a byte.
constexpr std::uint8_t EmptyStoredBlockLengths[] = {0x00, 0x00, 0xFF, 0xFF};
constexpr std::size_t EmptyStoredBlockHeaderBits = 3;

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// The Sub filter: each byte less the byte one pixel to its left, 0 left of
// the first pixel; wrapping, as PNG defines it.
void SubFilterRow(const std::uint8_t* row, std::size_t length, std::size_t pixelBytes, std::uint8_t* out)
{
    std::size_t i = 0;
    for (; i < pixelBytes && i < length; ++i)
        out[i] = row[i];
    for (; i + sizeof(Bytes16) <= length; i += sizeof(Bytes16)) {
        Bytes16 here;
        Bytes16 left;
        std::memcpy(&here, row + i, sizeof here);
        std::memcpy(&left, row + i - pixelBytes, sizeof left);
        here -= left;
        std::memcpy(out + i, &here, sizeof here);
    }
    for (; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - row[i - pixelBytes]);
}

// `size` bytes as raw deflate data ending in a final block, by zlib with a
// window just large enough; 0 where it failed.
std::size_t DeflateSmall(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t capacity)
{
    int windowBits = SmallestWindowBits;
    while (windowBits < LargestWindowBits && (std::size_t{1} << windowBits) < size)
        ++windowBits;
    z_stream stream{};
    if (deflateInit2(&stream, CompressionLevel, Z_DEFLATED, -windowBits, SmallestMemoryLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(capacity);
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t written = capacity - stream.avail_out;
    deflateEnd(&stream);
    return result == Z_STREAM_END ? written : 0;
}

// libdeflate's compressors, kept from picture to picture: one is made for
// each thread that compresses at the same time as others, once, so that a
// sequence of frames does not make (and the allocator keep) new ones for
// every frame on every thread.
class CompressorPool {
public:
    // An idle compressor, or a new one; null where none can be made.
    libdeflate_compressor* Take()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                libdeflate_compressor* compressor = m_idle.back();
                m_idle.pop_back();
                return compressor;
            }
        }
        return libdeflate_alloc_compressor(CompressionLevel);
    }

    void Return(libdeflate_compressor* compressor)
    {
        const std::lock_guard lock(m_mutex);
        m_idle.push_back(compressor);
    }

private:
    std::mutex m_mutex;
    std::vector<libdeflate_compressor*> m_idle;
};

// The pools below are never destroyed: the program's exit returns their
// memory at once, where freeing it piece by piece unmapped each compressor
// and buffer on its own, every core that ran a thread told to forget the
// mapping each time: about a millisecond at the exit of a picture on 15
// cores.
CompressorPool& Compressors()
{
    static CompressorPool& pool = *new CompressorPool;
    return pool;
}

// The pieces' buffers, kept from picture to picture for the same reason.
// Enough for the pieces in flight on a large machine; a buffer grown for
// rows wider than a piece is not kept.
constexpr std::size_t MostKeptBuffers = 128;
constexpr std::size_t LargestKeptBuffer = 2 * PieceBytes;

KeptBuffers& Buffers()
{
    static KeptBuffers& pool = *new KeptBuffers(MostKeptBuffers, LargestKeptBuffer);
    return pool;
}

void AppendBigEndian(UnsetBytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

PngRowWriter::PngRowWriter(int fd, std::vector<PngText> texts) : m_fd(fd), m_texts(std::move(texts))
{
    for (PngText& text : m_texts) {
        png_text chunk{};
        chunk.compression = IsInternationalText(text.text) ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
        chunk.key = text.keyword.data();
        chunk.text = text.text.data();
        chunk.text_length = text.text.size();
        m_pngTexts.push_back(chunk);
    }
    m_buffer.reserve(OutputBufferBytes);
    m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &PngRowWriter::OnError, &PngRowWriter::OnWarning);
    if (m_png)
        m_info = png_create_info_struct(m_png);
    if (!m_png || !m_info) {
        Fail("libpng could not be set up");
        return;
    }
    png_set_write_fn(m_png, this, &PngRowWriter::WriteData, &PngRowWriter::FlushData);
}

PngRowWriter::~PngRowWriter()
{
    if (m_png)
        png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr);
}

bool PngRowWriter::Start(int width, int height, PngPixelFormat format)
{
    if (Failed())
        return false;
    const int colourType = format == PngPixelFormat::Grey8 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB_ALPHA;
    m_pixelBytes = format == PngPixelFormat::Grey8 ? 1 : 4;
    return WriteHeader(width, height, colourType) && !Failed();
}

bool PngRowWriter::StartIndexed(int width, int height, const Palette& palette)
{
    if (Failed())
        return false;
    m_palette.clear();
    for (const PaletteColour& colour : palette)
        m_palette.push_back({colour.red, colour.green, colour.blue});
    return WriteHeader(width, height, PNG_COLOR_TYPE_PALETTE) && !Failed();
}

bool PngRowWriter::WriteRow(const std::uint8_t* row)
{
    if (Failed()) {
        RethrowError();
        return false;
    }
    if (m_rowsLeft <= 0) {
        Fail("more rows than the picture has");
        return false;
    }
    const std::size_t filteredRowBytes = m_rowBytes + 1;
    if (!m_filtered.empty() && m_filtered.size() + filteredRowBytes > PieceBytes && !SubmitPiece(false))
        return false;
    const std::size_t start = m_filtered.size();
    m_filtered.resize(start + filteredRowBytes);
    m_filtered[start] = SubFilter;
    SubFilterRow(row, m_rowBytes, m_pixelBytes, m_filtered.data() + start + 1);
    --m_rowsLeft;
    return m_rowsLeft > 0 || SubmitPiece(true);
}

bool PngRowWriter::Finish()
{
    if (Failed()) {
        RethrowError();
        return false;
    }
    if (m_rowsLeft != 0 || !m_lastHandedOn) {
        Fail("fewer rows than the picture has");
        return false;
    }
    while (HelpOnce()) {
    }
    {
        std::unique_lock lock(m_mutex);
        m_pieceWritten.wait(lock, [this] { return Failed() || (m_pieces.empty() && !m_writing); });
    }
    m_lastHandedOn = false;
    if (Failed()) {
        RethrowError();
        return false;
    }
    if (!WriteChunk("IEND", nullptr, 0))
        return false;
    FlushBuffer();
    return !Failed();
}

std::size_t PngRowWriter::WaitingPieces()
{
    const std::lock_guard lock(m_mutex);
    return m_pieces.size() - m_piecesTaken;
}

bool PngRowWriter::SubmitPiece(bool last)
{
    Piece piece;
    piece.filtered = std::move(m_filtered);
    piece.first = !m_streamStarted;
    piece.last = last;
    m_streamStarted = true;
    m_lastHandedOn = last;
    piece.compressed = Buffers().Take();
    {
        const std::lock_guard lock(m_mutex);
        m_pieces.push_back(std::move(piece));
    }
    if (!last)
        m_filtered = Buffers().Take();
    if (!last)
        m_filtered.reserve(PieceBytes + m_rowBytes + 1);
    // Where other threads help but all are busy computing, the rows' thread
    // compresses too: the pieces waiting stay few.
    const std::size_t mayWait = m_shareWork ? MostWaitingPieces : last ? 1 : 0;
    while (WaitingPieces() > mayWait && HelpOnce()) {
    }
    return !Failed();
}

bool PngRowWriter::HelpOnce()
{
    std::unique_lock lock(m_mutex);
    if (Failed() || m_piecesTaken == m_pieces.size())
        return false;
    // The deque keeps the piece where it is while others are added and the
    // ones before it written.
    Piece& piece = m_pieces[m_piecesTaken++];
    lock.unlock();
    const char* failure = nullptr;
    try {
        failure = CompressPiece(piece);
    } catch (...) {
        // Out of memory: thrown on the rows' side, once the threads stop.
        lock.lock();
        m_error = std::current_exception();
        lock.unlock();
        MarkFailed();
    }
    lock.lock();
    if (failure || Failed()) {
        lock.unlock();
        if (failure)
            Fail(failure);
        return false;
    }
    piece.done = true;
    WriteReadyPieces(lock);
    return true;
}

const char* PngRowWriter::CompressPiece(Piece& piece)
{
    const UnsetBytes& filtered = piece.filtered;
    const bool small = piece.first && piece.last && filtered.size() <= SmallPictureBytes;
    libdeflate_compressor* const compressor = small ? nullptr : Compressors().Take();
    if (!small && !compressor)
        return "libdeflate could not be set up";
    // Back to the pool on every way out.
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> held(
        compressor, [](libdeflate_compressor* taken) {
            if (taken)
                Compressors().Return(taken);
        });
    const std::size_t bound = small ? compressBound(static_cast<uLong>(filtered.size()))
                                    : libdeflate_deflate_compress_bound(compressor, filtered.size());
    const std::size_t start = piece.first ? sizeof ZlibHeader : 0;
    UnsetBytes& compressed = piece.compressed;
    // Room for the header, the piece, the byte the stored block's header
    // may add, and its lengths or the checksum.
    compressed.resize(start + bound + 1 + sizeof EmptyStoredBlockLengths);
    std::copy_n(ZlibHeader, start, compressed.begin());
    std::uint8_t* const out = compressed.data() + start;
    const std::size_t size =
        small ? DeflateSmall(filtered.data(), filtered.size(), out, bound)
              : libdeflate_deflate_compress(compressor, filtered.data(), filtered.size(), out, bound);
    if (size == 0)
        return "libdeflate could not compress the image data";
    piece.checksum = libdeflate_adler32(1, filtered.data(), filtered.size());
    std::size_t pieceBytes = size;
    if (!piece.last) {
        // libdeflate marks its last block final, and a stream has one final
        // block, at its end: the mark comes off, and the empty stored block
        // follows the piece's last code.
        const std::optional<DeflateLayout> layout = ScanDeflateBlocks({out, size});
        if (!layout || layout->endBit > std::uint64_t{size} * 8)
            return "the compressed image data could not be joined";
        out[layout->lastBlockBit / 8] &= static_cast<std::uint8_t>(~(1u << (layout->lastBlockBit % 8)));
        const std::uint64_t end = layout->endBit;
        const auto endByte = static_cast<std::size_t>(end / 8);
        if (end % 8 != 0)
            out[endByte] &= static_cast<std::uint8_t>((1u << (end % 8)) - 1u);
        const auto headerEnd = static_cast<std::size_t>((end + EmptyStoredBlockHeaderBits + 7) / 8);
        std::fill(out + (end % 8 != 0 ? endByte + 1 : endByte), out + headerEnd, std::uint8_t{0});
        std::copy_n(EmptyStoredBlockLengths, sizeof EmptyStoredBlockLengths, out + headerEnd);
        pieceBytes = headerEnd + sizeof EmptyStoredBlockLengths;
    }
    compressed.resize(start + pieceBytes);
    return nullptr;
}

void PngRowWriter::WriteReadyPieces(std::unique_lock<std::mutex>& lock)
{
    if (m_writing)
        return; // the writing thread finds this piece when it looks again
    m_writing = true;
    while (!Failed() && !m_pieces.empty() && m_pieces.front().done) {
        Piece piece = std::move(m_pieces.front());
        m_pieces.pop_front();
        --m_piecesTaken;
        lock.unlock();
        WritePiece(piece);
        Buffers().Keep(std::move(piece.filtered));
        Buffers().Keep(std::move(piece.compressed));
        lock.lock();
    }
    m_writing = false;
    m_pieceWritten.notify_all();
}

bool PngRowWriter::WritePiece(Piece& piece)
{
    // The stream's checksum is the pieces' joined, as if taken in one go.
    const auto length = static_cast<z_off_t>(piece.filtered.size());
    m_checksum = piece.first ? piece.checksum
                             : static_cast<std::uint32_t>(adler32_combine(m_checksum, piece.checksum, length));
    if (piece.last)
        AppendBigEndian(piece.compressed, m_checksum);
    return WriteChunk("IDAT", piece.compressed.data(), piece.compressed.size());
}

void PngRowWriter::Fail(const char* message)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_pngFailed)
            std::strncpy(m_pngMessage.data(), message, m_pngMessage.size() - 1);
        m_pngFailed = true;
        m_failed.store(true, std::memory_order_release);
    }
    m_pieceWritten.notify_all();
}

void PngRowWriter::MarkFailed()
{
    {
        const std::lock_guard lock(m_mutex);
        m_failed.store(true, std::memory_order_release);
    }
    m_pieceWritten.notify_all();
}

void PngRowWriter::RethrowError()
{
    std::exception_ptr error;
    {
        const std::lock_guard lock(m_mutex);
        error = std::exchange(m_error, nullptr);
    }
    if (error)
        std::rethrow_exception(error);
}

std::string PngRowWriter::Error() const
{
    if (m_writeErrno != 0)
        return std::generic_category().message(m_writeErrno);
    if (m_pngFailed)
        return std::string(m_pngMessage.data());
    return {};
}

bool PngRowWriter::WriteHeader(int width, int height, int colourType)
{
    if (setjmp(png_jmpbuf(m_png)))
        return false;
    png_set_IHDR(m_png, m_info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!m_palette.empty())
        png_set_PLTE(m_png, m_info, m_palette.data(), static_cast<int>(m_palette.size()));
    if (!m_pngTexts.empty())
        png_set_text(m_png, m_info, m_pngTexts.data(), static_cast<int>(m_pngTexts.size()));
    png_write_info(m_png, m_info);
    m_rowBytes = static_cast<std::size_t>(width) * m_pixelBytes;
    m_rowsLeft = height;
    m_filtered = Buffers().Take();
    m_filtered.reserve(PieceBytes + m_rowBytes + 1);
    return true;
}

bool PngRowWriter::WriteChunk(const char* name, const std::uint8_t* data, std::size_t length)
{
    if (setjmp(png_jmpbuf(m_png)))
        return false;
    png_write_chunk(m_png, reinterpret_cast<png_const_bytep>(name), data, length);
    return !Failed();
}

void PngRowWriter::FlushBuffer()
{
    if (m_writeErrno == 0) {
        m_writeErrno = WriteAll(m_fd, m_buffer.data(), m_buffer.size());
        if (m_writeErrno != 0)
            MarkFailed();
    }
    m_buffer.clear();
}

void PngRowWriter::WriteData(png_structp png, png_bytep data, std::size_t length)
{
    auto* self = static_cast<PngRowWriter*>(png_get_io_ptr(png));
    if (self->m_writeErrno != 0)
        return;
    while (length > 0) {
        const std::size_t room = OutputBufferBytes - self->m_buffer.size();
        const std::size_t take = length < room ? length : room;
        self->m_buffer.insert(self->m_buffer.end(), data, data + take);
        data += take;
        length -= take;
        if (self->m_buffer.size() == OutputBufferBytes) {
            self->FlushBuffer();
            // Not for the last bytes, which the fsync that follows takes.
            if (self->m_startWriteback && self->m_writeErrno == 0)
                StartWriteback(self->m_fd);
        }
    }
}

void PngRowWriter::FlushData(png_structp png)
{
    static_cast<PngRowWriter*>(png_get_io_ptr(png))->FlushBuffer();
}

void PngRowWriter::OnError(png_structp png, png_const_charp message)
{
    static_cast<PngRowWriter*>(png_get_error_ptr(png))->Fail(message ? message : "libpng error");
    png_longjmp(png, 1);
}

void PngRowWriter::OnWarning(png_structp, png_const_charp)
{
    // Nothing we write can draw a warning that matters to the user.
}

} // namespace potential::picture
