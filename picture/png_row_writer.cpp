#include "picture/png_row_writer.h"

#include "picture/descriptor_write.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace potential::picture {

namespace {
// Large enough that a 30000-pixel-wide picture costs a handful of writes a row.
constexpr std::size_t OutputBufferBytes = 64 * 1024;

// Encoding runs beside the computation and must stay well below it. For the
// default 8000 x 8000 picture libpng's default (every filter tried on every
// row, zlib level 6) took 0.77 s of CPU; the Sub filter alone at level 4 took
// 0.24 s for a file 9 % larger (18 % for a deep zoom, 15 % for a Julia set),
// where no filter at level 6 took 0.26 s but made files up to 27 % larger.
constexpr int RowFilter = PNG_FILTER_SUB;
constexpr int CompressionLevel = 4;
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
    m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &PngRowWriter::OnError,
                                    &PngRowWriter::OnWarning);
    if (m_png)
        m_info = png_create_info_struct(m_png);
    if (!m_png || !m_info) {
        m_pngFailed = true;
        std::strncpy(m_pngMessage.data(), "libpng could not be set up", m_pngMessage.size() - 1);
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
    if (Failed())
        return false;
    return WriteOneRow(row) && !Failed();
}

bool PngRowWriter::Finish()
{
    if (Failed())
        return false;
    if (!WriteEnd())
        return false;
    FlushBuffer();
    return !Failed();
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
    png_set_IHDR(m_png, m_info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!m_palette.empty())
        png_set_PLTE(m_png, m_info, m_palette.data(), static_cast<int>(m_palette.size()));
    if (!m_pngTexts.empty())
        png_set_text(m_png, m_info, m_pngTexts.data(), static_cast<int>(m_pngTexts.size()));
    png_set_filter(m_png, PNG_FILTER_TYPE_BASE, RowFilter);
    png_set_compression_level(m_png, CompressionLevel);
    png_write_info(m_png, m_info);
    return true;
}

bool PngRowWriter::WriteOneRow(const std::uint8_t* row)
{
    if (setjmp(png_jmpbuf(m_png)))
        return false;
    png_write_row(m_png, row);
    return true;
}

bool PngRowWriter::WriteEnd()
{
    if (setjmp(png_jmpbuf(m_png)))
        return false;
    png_write_end(m_png, nullptr);
    return true;
}

void PngRowWriter::FlushBuffer()
{
    if (m_writeErrno == 0)
        m_writeErrno = WriteAll(m_fd, m_buffer.data(), m_buffer.size());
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
        if (self->m_buffer.size() == OutputBufferBytes)
            self->FlushBuffer();
    }
}

void PngRowWriter::FlushData(png_structp png)
{
    static_cast<PngRowWriter*>(png_get_io_ptr(png))->FlushBuffer();
}

void PngRowWriter::OnError(png_structp png, png_const_charp message)
{
    auto* self = static_cast<PngRowWriter*>(png_get_error_ptr(png));
    self->m_pngFailed = true;
    std::strncpy(self->m_pngMessage.data(), message ? message : "libpng error", self->m_pngMessage.size() - 1);
    png_longjmp(png, 1);
}

void PngRowWriter::OnWarning(png_structp, png_const_charp)
{
    // Nothing we write can draw a warning that matters to the user.
}

} // namespace potential::picture
