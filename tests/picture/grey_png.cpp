/*
 * Turns PNG bytes held in memory back into pixels through libpng. Grey files pass a check of their
 * raw header and then go through libpng's simplified API; indexed files go through its row-by-row
 * API, which hands over the stored palette indices unconverted. On that second path
 * DecodeIndexedPng owns the libpng structures, ReadIndexed drives them, and ReadFromMemory feeds
 * them from a cursor that advances with each request.
 */
#include "grey_png.h"

#include <png.h>

namespace potential::test_png {

std::optional<GreyImage> DecodeGreyPng(const std::string& bytes)
{
    // The header fields sit at fixed offsets: bit depth 24, colour type 25,
    // interlace method 28.
    constexpr std::size_t HeaderEnd = 29;
    if (bytes.size() < HeaderEnd || bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    // The simplified API converts other formats to the one asked for, so the stored format has to
    // be tested here, before libpng could turn a colour file into grey.
    if (bytes[24] != 8 || bytes[25] != PNG_COLOR_TYPE_GRAY || bytes[28] != PNG_INTERLACE_NONE)
        return std::nullopt;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    image.format = PNG_FORMAT_GRAY;
    GreyImage decoded;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    // The macro derives the size from the format, which must be set first: a 3x2 grey image takes
    // 6 bytes. The row stride of 0 passed below means rows packed without padding, as At()
    // expects.
    decoded.levels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.levels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return decoded;
}

namespace {

struct MemoryReader {
    const std::string& bytes;
    std::size_t at = 0;
};

// libpng takes a return as success, so this either delivers all the bytes or leaves through
// png_error, which jumps to the setjmp in ReadIndexed. With 10 bytes held and the cursor at 8, a
// request for 4 fails because 12 > 10.
void ReadFromMemory(png_structp png, png_bytep data, std::size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->at + length > reader->bytes.size())
        png_error(png, "truncated");
    reader->bytes.copy(reinterpret_cast<char*>(data), length, reader->at);
    reader->at += length;
}

// Holds no object with a destructor, so libpng's longjmp skips nothing.
bool ReadIndexed(png_structp png, png_infop info, IndexedImage& image)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return false;
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) == 0)
        return false;
    // The PLTE array belongs to info and goes away with it, so the colours are copied. There may
    // be fewer than 256.
    for (int i = 0; i < count; ++i)
        image.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    image.indices.width = static_cast<int>(png_get_image_width(png, info));
    image.indices.height = static_cast<int>(png_get_image_height(png, info));
    image.indices.levels.resize(static_cast<std::size_t>(image.indices.width) *
                                static_cast<std::size_t>(image.indices.height));
    for (int y = 0; y < image.indices.height; ++y)
        png_read_row(png, image.indices.levels.data() + static_cast<std::size_t>(y) * image.indices.width, nullptr);
    // Reads on to the end chunk, so a file cut off after its last row fails too.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

std::optional<IndexedImage> DecodeIndexedPng(const std::string& bytes)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    MemoryReader reader{bytes};
    // Declared here, outside the frame that a longjmp returns to, so it is destroyed normally.
    // After a failure it may be half filled and is dropped.
    IndexedImage image;
    bool read = false;
    if (png && info) {
        png_set_read_fn(png, &reader, &ReadFromMemory);
        read = ReadIndexed(png, info, image);
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    if (!read)
        return std::nullopt;
    return image;
}

} // namespace potential::test_png
