#pragma once

#include "picture/palette.h"
#include "picture/png_text.h"
#include "picture/row_sink.h"

#include <libdeflate.h>
#include <png.h>

#include <array>
#include <cstddef>
#include <cstdint>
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
// png_row_writer.cpp). Write errors do not stop libpng in mid-call: the first
// one is kept, later output is dropped, and every call after it reports
// failure; Error() then tells what happened.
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
    // Writes the end of the image and hands every byte to the descriptor.
    bool Finish() override;

    bool Failed() const { return m_writeErrno != 0 || m_pngFailed; }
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

    // Compresses the filtered rows kept so far into the image data and
    // writes it out; the last piece ends the compressed stream.
    bool CompressPiece(bool last);
    void Fail(const char* message);
    void FlushBuffer();

    int m_fd;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    std::vector<std::uint8_t> m_buffer;
    std::vector<PngText> m_texts;
    std::vector<png_text> m_pngTexts; // points into m_texts
    std::vector<png_color> m_palette; // empty but for an indexed picture
    // The image data: rows filtered, waiting to be compressed; the
    // compressor; the checksum of every filtered byte so far.
    libdeflate_compressor* m_compressor = nullptr;
    std::size_t m_rowBytes = 0;
    std::size_t m_pixelBytes = 1;
    int m_rowsLeft = 0;
    std::vector<std::uint8_t> m_filtered;
    std::vector<std::uint8_t> m_compressed;
    std::uint32_t m_checksum = 1;
    bool m_streamStarted = false;
    int m_writeErrno = 0;
    bool m_pngFailed = false;
    std::array<char, 256> m_pngMessage{};
};

} // namespace potential::picture
