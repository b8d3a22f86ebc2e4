#include "serve/view_escapes.h"

#include "core/intensity_choice.h"
#include "core/potential_kernel.h"
#include "fields/data_exchange.h"

#include <bit>
#include <cstdint>

namespace potential::serve {

namespace {

// The counter an orbit escapes at, ComputePotential's steps up to the
// largest limit, or 0 when it stays inside (an orbit that comes back to an
// earlier state bit for bit stays inside for good).
std::int32_t EscapeCounter(double zr, double zi, double cr, double ci, double radius)
{
    const double radiusSquared = radius * radius;
    const auto limit = static_cast<std::int32_t>(fields::MaxIterMaximum);
    std::uint64_t savedReal = std::bit_cast<std::uint64_t>(zr);
    std::uint64_t savedImag = std::bit_cast<std::uint64_t>(zi);
    std::int32_t savedAt = 1;
    std::int32_t window = 1;
    double x2 = zr * zr;
    double y2 = zi * zi;
    for (std::int32_t n = 2; n <= limit; ++n) {
        zi = 2.0 * zr * zi + ci;
        zr = x2 - y2 + cr;
        x2 = zr * zr;
        y2 = zi * zi;
        if (!(x2 + y2 < radiusSquared))
            return n;
        const std::uint64_t real = std::bit_cast<std::uint64_t>(zr);
        const std::uint64_t imag = std::bit_cast<std::uint64_t>(zi);
        if (real == savedReal && imag == savedImag)
            return 0;
        if (n - savedAt == window) {
            savedReal = real;
            savedImag = imag;
            savedAt = n;
            window *= 2;
        }
    }
    return 0;
}

// Every step-th index from half a step in, as the intensity's sample takes them.
std::int64_t SampleStep(std::int64_t extent)
{
    return (extent + IntensitySampleSide - 1) / IntensitySampleSide;
}

} // namespace

EscapeCounts CountEscapes(const ParameterSet& parameters, const std::array<Source, SourceCount>& sources,
                          const PictureWindow& window)
{
    const PixelPipeline pipeline = MakePixelPipeline(parameters, sources, window);
    const PlaneMapping& plane = pipeline.plane;
    const std::int64_t stepX = SampleStep(window.pictureWidth);
    const std::int64_t stepY = SampleStep(window.pictureHeight);
    EscapeCounts counts;
    for (std::int64_t y = stepY / 2; y < window.pictureHeight; y += stepY) {
        const double imag = plane.bottom + static_cast<double>(y) * plane.dy;
        for (std::int64_t x = stepX / 2; x < window.pictureWidth; x += stepX) {
            const double real = plane.left + static_cast<double>(x) * plane.dx;
            const std::int32_t n = EscapeCounter(SourceValue(sources[SourceZr], real, imag),
                                                 SourceValue(sources[SourceZi], real, imag),
                                                 SourceValue(sources[SourceCr], real, imag),
                                                 SourceValue(sources[SourceCi], real, imag), pipeline.radius);
            // Past 1024 is white whatever the limit, so it comes first.
            if (n == 0)
                ++counts.inside;
            else if (n > LastFiniteDivisorCounter)
                ++counts.past1024;
            else if (n >= pipeline.maxIter)
                ++counts.pastLimit;
            else
                ++counts.shaded;
        }
    }
    return counts;
}

} // namespace potential::serve
