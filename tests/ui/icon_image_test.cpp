#include "ui/icon/icon_image.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace potential::icon {
namespace {

struct Rgba {
    std::uint8_t r, g, b, a;
};

Rgba PixelAt(const std::vector<std::uint8_t>& image, int size, int x, int y)
{
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4;
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

class IconImageTest : public testing::TestWithParam<int> {};

TEST_P(IconImageTest, IsAGreyDiscWithTheSetInside)
{
    const int size = GetParam();
    const auto image = IconRgba(size);
    ASSERT_EQ(image.size(), static_cast<std::size_t>(size * size * 4));

    int opaque = 0;
    int dark = 0;
    int light = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Rgba p = PixelAt(image, size, x, y);
            ASSERT_EQ(p.r, p.g) << x << "," << y;
            ASSERT_EQ(p.r, p.b) << x << "," << y;
            if (p.a == 255) {
                ++opaque;
                dark += p.r < 64;
                light += p.r > 192;
            }
        }
    }
    // Corners lie outside the disc, its middle inside.
    for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
        EXPECT_EQ(PixelAt(image, size, x, y).a, 0) << x << "," << y;
    EXPECT_EQ(PixelAt(image, size, size / 2, size / 2).a, 255);
    // A disc covers pi/4 of the square; the edge pixels are partly covered.
    EXPECT_GT(opaque, size * size * 6 / 10);
    EXPECT_LT(opaque, size * size * 8 / 10);
    // Both the white set and the black far field show.
    EXPECT_GT(dark, opaque / 20);
    EXPECT_GT(light, opaque / 20);
}

INSTANTIATE_TEST_SUITE_P(InstalledSizes, IconImageTest, testing::ValuesIn(IconSizes));

TEST(IconImage, TheMiddleIsTheSetSeenByTheCore)
{
    // The view is centred on -0.7 + 0i, a point deep inside the set: the
    // dialog's shading makes it white.
    const auto image = IconRgba(48);
    EXPECT_EQ(PixelAt(image, 48, 24, 24).r, 255);
}

TEST(IconImage, NoPicturesBelowOnePixel)
{
    EXPECT_TRUE(IconRgba(0).empty());
    EXPECT_TRUE(IconRgba(-16).empty());
    EXPECT_EQ(IconRgba(1).size(), 4u);
}

} // namespace
} // namespace potential::icon
