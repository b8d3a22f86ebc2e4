#include "ui/icon/icon_image.h"

#include "core/parameter_set.h"
#include "core/pixel_pipeline.h"

#include <cstddef>

namespace potential::icon {
namespace {

// The whole Mandelbrot set with a little room around it, square.
constexpr double ViewLeft = -2.2;
// Both axes span 3.0, which matches the square sample grid; changing one span alone would stretch
// the set.
constexpr double ViewRight = 0.8;
constexpr double ViewBottom = -1.5;
constexpr double ViewTop = 1.5;
// Half the dialog's default, so that the halo round the set still shows as a
// gradient at the small sizes.
constexpr double IconIntensity = 100.0;
constexpr std::uint32_t IconMaxIter = 64;
// Samples per pixel along each axis: smooths both the picture and the round edge.
constexpr int Oversampling = 4;

PixelPipeline IconPipeline(int samplesAcross)
{
    ParameterSet parameters;
    parameters.m_left = ViewLeft;
    parameters.m_right = ViewRight;
    parameters.m_bottom = ViewBottom;
    parameters.m_top = ViewTop;
    parameters.m_maxIter = IconMaxIter;
    parameters.m_intensity = IconIntensity;
    return MakePixelPipeline(parameters, samplesAcross, samplesAcross);
}

} // namespace

std::vector<std::uint8_t> IconRgba(int size)
{
    if (size < 1)
        return {};

    const int samplesAcross = size * Oversampling;
    const PixelPipeline pipeline = IconPipeline(samplesAcross);
    const double centre = samplesAcross / 2.0;
    const double radiusSquared = centre * centre;

    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int covered = 0;
            int levelSum = 0;
            for (int sy = py * Oversampling; sy < (py + 1) * Oversampling; ++sy) {
                const double imag = pipeline.plane.ImagAt(sy);
                const double dy = sy + 0.5 - centre;
                for (int sx = px * Oversampling; sx < (px + 1) * Oversampling; ++sx) {
                    const double dx = sx + 0.5 - centre;
                    if (dx * dx + dy * dy > radiusSquared)
                        continue;
                    ++covered;
                    levelSum += pipeline.LevelAt(sx, imag);
                }
            }
            constexpr int samples = Oversampling * Oversampling;
            const auto grey = static_cast<std::uint8_t>(covered > 0 ? (levelSum + covered / 2) / covered : 0);
            const auto alpha = static_cast<std::uint8_t>((covered * 255 + samples / 2) / samples);
            std::uint8_t* pixel =
                &rgba[(static_cast<std::size_t>(py) * static_cast<std::size_t>(size) + static_cast<std::size_t>(px)) *
                      4];
            pixel[0] = grey;
            pixel[1] = grey;
            pixel[2] = grey;
            pixel[3] = alpha;
        }
    }
    return rgba;
}

} // namespace potential::icon
