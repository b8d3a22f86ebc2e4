#include "tests/picture/grey_png.h"
#include "picture/picture_stream.h"
#include "picture/png_row_writer.h"
#include "core/threads/parallel_band_renderer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace potential::picture {
namespace {

// Levels that change from pixel to pixel with no pattern zlib could shrink,
// so every band reaches the file descriptor at once.
std::uint8_t NoiseLevel(int x, int y)
{
    std::uint32_t mixed = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    mixed ^= mixed >> 15;
    mixed *= 2246822519u;
    mixed ^= mixed >> 13;
    return static_cast<std::uint8_t>(mixed >> 24);
}

// Fills every band from the pixels' positions and counts the bands asked for.
class NoiseRenderer final : public BandRenderer {
public:
    void RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount, std::span<std::uint8_t> levels) override
    {
        ++bandsRendered;
        const int width = pipeline.plane.width;
        for (int row = 0; row < rowCount; ++row) {
            for (int x = 0; x < width; ++x)
                levels[static_cast<std::size_t>(row * width + x)] = NoiseLevel(x, firstRow + row);
        }
    }

    int bandsRendered = 0;
};

PixelPipeline Canvas(int width, int height)
{
    PixelPipeline pipeline;
    pipeline.plane.width = width;
    pipeline.plane.height = height;
    return pipeline;
}

struct Streamed {
    bool written = false;
    std::vector<long long> progress;
    std::string error;
};

Streamed Stream(int fd, const PixelPipeline& pipeline, BandRenderer& renderer)
{
    Streamed result;
    PngRowWriter png(fd);
    result.written =
        png.Start(pipeline.plane.width, pipeline.plane.height, PngPixelFormat::Grey8) &&
        StreamPicture(pipeline, renderer, png, [&result](long long rowsDone) { result.progress.push_back(rowsDone); });
    result.error = png.Error();
    return result;
}

// 300 rows: two bands of 128 and the last 44 rows in bands of 32, so a band
// buffer is filled again while the others are being written.
TEST(PictureStreamTest, EveryRowReachesTheFileInOrder)
{
    constexpr int Width = 301;
    constexpr int Height = 300;
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(file);
    NoiseRenderer renderer;
    const Streamed streamed = Stream(fileno(file.get()), Canvas(Width, Height), renderer);
    ASSERT_TRUE(streamed.written) << streamed.error;
    // Narrow rows come 128 to a band, but for the last band's.
    EXPECT_EQ(streamed.progress, (std::vector<long long>{128, 256, 288, 300}));

    std::string bytes;
    ASSERT_EQ(::lseek(fileno(file.get()), 0, SEEK_SET), 0);
    char chunk[4096];
    for (ssize_t got; (got = ::read(fileno(file.get()), chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(got));
    const std::optional<test_png::GreyImage> image = test_png::DecodeGreyPng(bytes);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, Width);
    ASSERT_EQ(image->height, Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x)
            ASSERT_EQ(image->At(x, y), NoiseLevel(x, y)) << "pixel (" << x << ", " << y << ")";
    }
}

// The first band alone is more than the writer compresses at a time (a
// quarter of a megabyte) and overflows its output buffer, so its write fails;
// the stream may have computed the next band meanwhile, never more.
TEST(PictureStreamTest, StopsOneBandAfterAFailedWrite)
{
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    NoiseRenderer renderer;
    const Streamed streamed = Stream(fd, Canvas(9000, 320), renderer);
    ::close(fd);
    EXPECT_FALSE(streamed.written);
    EXPECT_EQ(streamed.error, "No space left on device");
    EXPECT_TRUE(streamed.progress.empty());
    EXPECT_LE(renderer.bandsRendered, 2);
}

// On many threads, a picture of many bands and pieces (pieces straddling
// bands) makes the file the plain loop makes, byte for byte; and a write
// that fails stops the stream within a few bands, every thread with it.
TEST(PictureStreamTest, ManyThreadsMakeTheSameFile)
{
    // Several bands, each of more than one piece of the image data.
    const PixelPipeline pipeline = MakePixelPipeline(ParameterSet{}, 3001, 500);
    const auto fileOf = [&](BandRenderer& renderer) {
        std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::tmpfile(), &std::fclose);
        const Streamed streamed = Stream(fileno(file.get()), pipeline, renderer);
        EXPECT_TRUE(streamed.written) << streamed.error;
        std::string bytes;
        ::lseek(fileno(file.get()), 0, SEEK_SET);
        char chunk[65536];
        for (ssize_t got; (got = ::read(fileno(file.get()), chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, static_cast<std::size_t>(got));
        return bytes;
    };
    ScalarBandRenderer plain;
    ParallelBandRenderer parallel(8);
    const std::string expected = fileOf(plain);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(fileOf(parallel), expected);
}

TEST(PictureStreamTest, ManyThreadsStopSoonAfterAFailedWrite)
{
    // The file's first write (64 KiB of compressed data) fails some bands
    // in; one thread stops at that band, many within the pieces allowed to
    // wait (two megabytes, a few bands) and the bands in flight.
    const auto failedWith = [](BandRenderer& renderer) {
        const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        const Streamed failed = Stream(fd, MakePixelPipeline(ParameterSet{}, 3000, 3200), renderer);
        ::close(fd);
        EXPECT_FALSE(failed.written);
        EXPECT_EQ(failed.error, "No space left on device");
        return failed.progress.size();
    };
    ScalarBandRenderer plain;
    ParallelBandRenderer parallel(8);
    const std::size_t oneThread = failedWith(plain);
    EXPECT_LT(oneThread, 20u);
    EXPECT_LE(failedWith(parallel), oneThread + 5);
}

} // namespace
} // namespace potential::picture
