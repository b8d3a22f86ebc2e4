#include "core/threads/band_loop.h"
#include "core/threads/band_renderer.h"
#include "core/threads/parallel_band_renderer.h"
#include "core/shading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace potential {
namespace {

// An odd size, so the last tile of every row and column is a short one.
constexpr int PictureWidth = 203;
constexpr int PictureHeight = 157;

std::vector<std::uint8_t> Render(BandRenderer& renderer, const PixelPipeline& pipeline)
{
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(pipeline.plane.width) *
                                     static_cast<std::size_t>(pipeline.plane.height));
    RenderPicture(renderer, pipeline, levels);
    return levels;
}

std::vector<std::uint8_t> Cut(const std::vector<std::uint8_t>& whole, const PictureWindow& window)
{
    std::vector<std::uint8_t> part;
    for (int y = 0; y < window.height; ++y) {
        const auto row = whole.begin() + (window.y0 + y) * PictureWidth + window.x0;
        part.insert(part.end(), row, row + window.width);
    }
    return part;
}

struct WindowCase {
    const char* name;
    std::int64_t x0, y0;
    int width, height;
};

TEST(PictureWindow, IsByteIdenticalToTheSamePartOfTheWholePicture)
{
    ParameterSet parameters;
    parameters.m_maxIter = 300;
    ScalarBandRenderer scalar;
    const auto whole = Render(scalar, MakePixelPipeline(parameters, PictureWidth, PictureHeight));
    const WindowCase cases[] = {
        {"whole", 0, 0, PictureWidth, PictureHeight},
        {"first tile", 0, 0, 64, 64},
        {"inner tile", 64, 64, 64, 64},
        {"last tile", 192, 128, 11, 29},
        {"one pixel", 202, 156, 1, 1},
        {"strip across several bands", 0, 31, PictureWidth, 70},
        {"odd window", 17, 5, 101, 33},
    };
    ParallelBandRenderer parallel(3);
    for (const WindowCase& c : cases) {
        const PictureWindow window{PictureWidth, PictureHeight, c.x0, c.y0, c.width, c.height};
        ASSERT_TRUE(window.FitsPicture()) << c.name;
        const PixelPipeline pipeline = MakePixelPipeline(parameters, window);
        EXPECT_EQ(Render(parallel, pipeline), Cut(whole, window)) << c.name;
        EXPECT_EQ(Render(scalar, pipeline), Cut(whole, window)) << c.name;
    }
}

TEST(PictureWindow, FitsOnlyInsideThePicture)
{
    constexpr std::int64_t Side = std::int64_t{256} << 44;
    constexpr std::int64_t Largest = PictureWindow::LargestPictureSide;
    EXPECT_TRUE((PictureWindow{Side, Side, Side - 256, Side - 256, 256, 256}.FitsPicture()));
    EXPECT_TRUE((PictureWindow{Largest, 1, Largest - 1, 0, 1, 1}.FitsPicture()));
    EXPECT_FALSE((PictureWindow{Side, Side, Side - 255, 0, 256, 256}.FitsPicture()));
    EXPECT_FALSE((PictureWindow{Side, Side, -1, 0, 256, 256}.FitsPicture()));
    EXPECT_FALSE((PictureWindow{Side, Side, 0, 0, 0, 256}.FitsPicture()));
    EXPECT_FALSE((PictureWindow{Largest + 1, 1, 0, 0, 1, 1}.FitsPicture()));
    EXPECT_FALSE((PictureWindow{INT64_MIN, 1, 0, 0, 1, 1}.FitsPicture()));
}

// The last tile of level 44 of a tile pyramid: 2^52 pixels across, offsets
// far beyond an int. The view is chosen so that this tile shows the set at
// 1/128 a pixel; every pixel must take the point of its column in the whole
// picture, which the vector kernel reads through the same mapping.
TEST(PictureWindow, FarZoomWindowTakesThePointsOfItsPlaceInTheWholePicture)
{
    constexpr std::int64_t Side = std::int64_t{256} << 44;
    constexpr int Tile = 256;
    constexpr double Step = 1.0 / 128.0;
    const PictureWindow window{Side, Side, Side - Tile, Side / 2 + 12345, Tile, Tile};
    ParameterSet parameters;
    parameters.m_left = -static_cast<double>(window.x0) * Step - 1.5;
    parameters.m_right = parameters.m_left + static_cast<double>(Side) * Step;
    parameters.m_bottom = -static_cast<double>(window.y0) * Step - 1.0;
    parameters.m_top = parameters.m_bottom + static_cast<double>(Side) * Step;
    const PixelPipeline pipeline = MakePixelPipeline(parameters, window);
    ASSERT_EQ(pipeline.plane.dx, Step);
    ASSERT_EQ(pipeline.plane.dy, Step);

    std::vector<std::uint8_t> expected;
    for (int y = 0; y < Tile; ++y)
        for (int x = 0; x < Tile; ++x)
            expected.push_back(
                ShadeGray(pipeline.PotentialAt(-1.5 + x * Step, -1.0 + y * Step), parameters.m_intensity));
    ParallelBandRenderer parallel(2);
    EXPECT_EQ(Render(parallel, pipeline), expected);
    // The offsets matter: the tile at the picture's left edge is another one.
    PictureWindow leftEdge = window;
    leftEdge.x0 = 0;
    EXPECT_NE(Render(parallel, MakePixelPipeline(parameters, leftEdge)), expected);
}

} // namespace
} // namespace potential
