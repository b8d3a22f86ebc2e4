#pragma once

#include "picture/palette.h"
#include "picture/png_text.h"
#include "picture/row_sink.h"
#include "picture/unset_bytes.h"

#include <libdeflate.h>
#include <png.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace potential::picture {

enum class PngPixelFormat {
    Grey8, // one byte per pixel
    Rgba8, // four bytes per pixel, straight (not premultiplied) alpha
};

// Streams a non-interlaced 8-bit PNG to a file descriptor one row at a time,
// so memory stays proportional to the width. libpng writes the chunks; the
// image data is compressed here, piece by piece, by libdeflate (see
// png_row_writer.cpp). The pieces may be compressed on other threads
// (HelpOnce) while rows are still being written; they are written out in
// order, so the file is the same whoever compressed them. Write errors do not
// stop libpng in mid-call: the first one is kept, later output is dropped,
// and every call after it reports failure; Error() then tells what happened.
class PngRowWriter final : public RowSink {
public:
    // The texts go into text chunks in front of the image data.
    explicit PngRowWriter(int fd, std::vector<PngText> texts = {});
    ~PngRowWriter() override;
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // Writes the signature and header. Width and height from 1 to 1000000.
    bool Start(int width, int height, PngPixelFormat format);
    // The same for an indexed-colour picture: one byte per pixel, shown as
    // its colour in the palette (the PLTE chunk).
    bool StartIndexed(int width, int height, const Palette& palette);
    // Writes the next row, top to bottom: width pixels of the chosen format.
    bool WriteRow(const std::uint8_t* row) override;
    // Compresses the pieces still waiting, writes the end of the image and
    // hands every byte to the descriptor.
    bool Finish() override;
    // Until this is called, each piece is compressed and written as soon as
    // its rows are in (the last one by Finish), as by a writer of its own.
    void ShareWork() override { m_shareWork = true; }
    // Compresses the next waiting piece, and writes out every piece now
    // ready in order. Any thread, several at once, while rows are written.
    bool HelpOnce() override;
    // For a file that is synchronised at its end: the disk gets each
    // buffer's bytes as they are written, not all of them then.
    void StartWritebackAsItGoes() { m_startWriteback = true; }

    bool Failed() const { return m_failed.load(std::memory_order_acquire); }
    // What went wrong: the system's text for a failed write, or libpng's.
    std::string Error() const;

private:
    static void WriteData(png_structp png, png_bytep data, std::size_t length);
    static void FlushData(png_structp png);
    static void OnError(png_structp png, png_const_charp message);
    static void OnWarning(png_structp png, png_const_charp message);

    // The libpng calls: each sets its own jump point and holds no object
    // with a destructor, so libpng's longjmp skips nothing.
    bool WriteHeader(int width, int height, int colourType);
    bool WriteChunk(const char* name, const std::uint8_t* data, std::size_t length);

    // Filtered rows compressed as one piece of the image data.
    struct Piece {
        UnsetBytes filtered;
        UnsetBytes compressed;      // as it goes into its IDAT chunk
        std::uint32_t checksum = 1; // Adler-32 of the filtered rows alone
        bool first = false;
        bool last = false;
        bool done = false; // compressed, ready to be written
    };

    // Hands the filtered rows kept so far on as the next piece; the last
    // piece ends the compressed stream.
    bool SubmitPiece(bool last);
    // Nothing, or what went wrong.
    static const char* CompressPiece(Piece& piece);
    // Writes the compressed pieces at the front, in order, unless another
    // thread already does.
    void WriteReadyPieces(std::unique_lock<std::mutex>& lock);
    bool WritePiece(Piece& piece);
    std::size_t WaitingPieces();
    void Fail(const char* message);
    void MarkFailed();
    void RethrowError();
    void FlushBuffer();

    int m_fd;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    std::vector<std::uint8_t> m_buffer;
    bool m_startWriteback = false;
    std::vector<PngText> m_texts;
    std::vector<png_text> m_pngTexts; // points into m_texts
    std::vector<png_color> m_palette; // empty but for an indexed picture
    // The rows' side, on one thread at a time: the rows filtered into the
    // piece being filled.
    std::size_t m_rowBytes = 0;
    std::size_t m_pixelBytes = 1;
    int m_rowsLeft = 0;
    UnsetBytes m_filtered;
    bool m_streamStarted = false;
    bool m_lastHandedOn = false;
    bool m_shareWork = false;
    // The pieces handed on and not yet written, in order, with everything
    // the compressing threads share, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_pieceWritten;
    std::deque<Piece> m_pieces;
    std::size_t m_piecesTaken = 0; // of m_pieces, those compressed or being compressed
    bool m_writing = false;        // a thread writes the pieces at the front
    std::uint32_t m_checksum = 1;  // of every piece written, by the writing thread
    std::atomic<bool> m_failed = false;
    std::exception_ptr m_error; // thrown on another thread, for the rows' side
    int m_writeErrno = 0;
    bool m_pngFailed = false;
    std::array<char, 256> m_pngMessage{};
};

} // namespace potential::picture
