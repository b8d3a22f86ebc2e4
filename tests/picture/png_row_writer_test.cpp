#include "picture/palette.h"
#include "picture/png_row_writer.h"
#include "tests/picture/grey_png.h"

#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace potential::picture {
namespace {

// What a writer put into a file of its own.
class WrittenFile {
public:
    WrittenFile() : m_file(std::tmpfile(), &std::fclose) {}

    int Descriptor() const { return fileno(m_file.get()); }

    std::string Bytes() const
    {
        std::string bytes;
        ::lseek(Descriptor(), 0, SEEK_SET);
        char chunk[65536];
        for (ssize_t got; (got = ::read(Descriptor(), chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, static_cast<std::size_t>(got));
        return bytes;
    }

private:
    std::unique_ptr<std::FILE, decltype(&std::fclose)> m_file;
};

// Bytes like a picture's: long runs of one value with noisy stretches, so
// that pieces compress to blocks of every kind.
std::vector<std::uint8_t> PictureBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        const std::size_t run = random() % 3000;
        const bool noisy = random() % 3 == 0;
        const auto level = static_cast<std::uint8_t>(random());
        for (std::size_t i = 0; i < run && bytes.size() < count; ++i)
            bytes.push_back(noisy ? static_cast<std::uint8_t>(random()) : level);
    }
    return bytes;
}

template <class Start>
bool WriteAll(PngRowWriter& png, Start start, const std::vector<std::uint8_t>& pixels, std::size_t rowBytes, int height)
{
    if (!start())
        return false;
    for (int y = 0; y < height; ++y) {
        if (!png.WriteRow(pixels.data() + static_cast<std::size_t>(y) * rowBytes))
            return false;
    }
    return png.Finish();
}

// libpng's own reading of an RGBA picture.
std::vector<std::uint8_t> DecodeRgba(const std::string& bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

// The image data is compressed in pieces of a quarter of a megabyte joined
// into one stream, and a picture of 16 KiB or less of filtered rows by zlib
// alone: pictures on both sides of that edge, of one piece and of several,
// in every format, read back pixel for pixel.
TEST(PngRowWriter, PiecesJoinIntoOneStreamInEveryFormat)
{
    struct Case {
        int width;
        int height;
    };
    for (const Case size : {Case{1, 1}, Case{3, 2}, Case{128, 127}, Case{128, 128}, Case{9000, 70}, Case{257, 3000}}) {
        const auto pixels = PictureBytes(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height),
                                         static_cast<unsigned>(size.width));
        const auto rowBytes = static_cast<std::size_t>(size.width);
        {
            WrittenFile file;
            PngRowWriter png(file.Descriptor(), {{"potential:size", "x"}});
            ASSERT_TRUE(WriteAll(
                png, [&] { return png.Start(size.width, size.height, PngPixelFormat::Grey8); }, pixels, rowBytes,
                size.height))
                << png.Error();
            const auto image = test_png::DecodeGreyPng(file.Bytes());
            ASSERT_TRUE(image.has_value()) << size.width << "x" << size.height;
            EXPECT_EQ(image->levels, pixels) << size.width << "x" << size.height;
        }
        {
            WrittenFile file;
            PngRowWriter png(file.Descriptor());
            Palette palette{};
            for (std::size_t i = 0; i < palette.size(); ++i)
                palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7};
            ASSERT_TRUE(WriteAll(
                png, [&] { return png.StartIndexed(size.width, size.height, palette); }, pixels, rowBytes, size.height))
                << png.Error();
            const auto image = test_png::DecodeIndexedPng(file.Bytes());
            ASSERT_TRUE(image.has_value()) << size.width << "x" << size.height;
            EXPECT_EQ(image->indices.levels, pixels) << size.width << "x" << size.height;
        }
        {
            // Four bytes a pixel: the filter takes the byte one pixel back.
            const auto rgba = PictureBytes(pixels.size() * 4, static_cast<unsigned>(size.height));
            WrittenFile file;
            PngRowWriter png(file.Descriptor());
            ASSERT_TRUE(WriteAll(
                png, [&] { return png.Start(size.width, size.height, PngPixelFormat::Rgba8); }, rgba, rowBytes * 4,
                size.height))
                << png.Error();
            EXPECT_EQ(DecodeRgba(file.Bytes()), rgba) << size.width << "x" << size.height;
        }
    }
}

// Pieces compressed by several threads at once, in whatever order they
// finish, make the file one thread makes, byte for byte: pictures of one
// piece (zlib's), of several, and rows wider than a piece.
TEST(PngRowWriter, PiecesSharedOutMakeTheSameFile)
{
    struct Case {
        int width;
        int height;
    };
    for (const Case size : {Case{100, 100}, Case{3001, 400}, Case{300000, 4}}) {
        const auto pixels = PictureBytes(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height),
                                         static_cast<unsigned>(size.height));
        const auto rowBytes = static_cast<std::size_t>(size.width);
        WrittenFile alone;
        {
            PngRowWriter png(alone.Descriptor());
            ASSERT_TRUE(WriteAll(
                png, [&] { return png.Start(size.width, size.height, PngPixelFormat::Grey8); }, pixels, rowBytes,
                size.height));
        }
        WrittenFile shared;
        {
            PngRowWriter png(shared.Descriptor());
            png.ShareWork();
            std::atomic<bool> rowsDone = false;
            std::vector<std::thread> helpers;
            for (int i = 0; i < 4; ++i) {
                helpers.emplace_back([&] {
                    while (!rowsDone.load())
                        png.HelpOnce();
                });
            }
            const bool written = WriteAll(
                png, [&] { return png.Start(size.width, size.height, PngPixelFormat::Grey8); }, pixels, rowBytes,
                size.height);
            rowsDone = true;
            for (std::thread& helper : helpers)
                helper.join();
            ASSERT_TRUE(written) << png.Error();
        }
        EXPECT_EQ(shared.Bytes(), alone.Bytes()) << size.width << "x" << size.height;
    }
}

// A picture has the rows its header says: one more is refused, and so is an
// end before the last.
TEST(PngRowWriter, RowsMustMatchTheHeader)
{
    const std::vector<std::uint8_t> row(5, 9);
    {
        WrittenFile file;
        PngRowWriter png(file.Descriptor());
        ASSERT_TRUE(png.Start(5, 1, PngPixelFormat::Grey8));
        ASSERT_TRUE(png.WriteRow(row.data()));
        EXPECT_FALSE(png.WriteRow(row.data()));
        EXPECT_EQ(png.Error(), "more rows than the picture has");
    }
    {
        WrittenFile file;
        PngRowWriter png(file.Descriptor());
        ASSERT_TRUE(png.Start(5, 2, PngPixelFormat::Grey8));
        ASSERT_TRUE(png.WriteRow(row.data()));
        EXPECT_FALSE(png.Finish());
        EXPECT_EQ(png.Error(), "fewer rows than the picture has");
    }
}

} // namespace
} // namespace potential::picture
