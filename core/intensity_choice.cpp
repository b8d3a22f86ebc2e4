#include "core/intensity_choice.h"
#include "core/escape_loop.h"
#include "core/potential_kernel.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>

namespace potential {

namespace {

// Every step-th index from half a step in: up to IntensitySampleSide of them.
std::int64_t SampleStep(std::int64_t extent)
{
    return (extent + IntensitySampleSide - 1) / IntensitySampleSide;
}

// The state of an orbit as bits, so that -0 and +0 differ as they may in
// later steps.
struct OrbitState {
    std::uint64_t real;
    std::uint64_t imag;

    friend bool operator==(const OrbitState&, const OrbitState&) = default;
};

OrbitState StateOf(double zr, double zi)
{
    return {std::bit_cast<std::uint64_t>(zr), std::bit_cast<std::uint64_t>(zi)};
}

// Past this counter the divisor 2^n is infinite, so an orbit stopped there
// has a potential of zero or NaN, never one the choice counts: the choice's
// sample need not run its orbits further, whatever the limit. On a boundary
// view at limit 32767 that is most of the sample's work.
constexpr std::int32_t LastCountedLimit = LastFiniteDivisorCounter + 1;

// PixelPipeline::PotentialAt with cycles skipped, at `maxIter`.
double PotentialAt(const PixelPipeline& pipeline, double real, double imag, std::int32_t maxIter)
{
    const auto& sources = pipeline.sources;
    return PotentialSkippingCycles(SourceValue(sources[SourceZr], real, imag),
                                   SourceValue(sources[SourceZi], real, imag),
                                   SourceValue(sources[SourceCr], real, imag),
                                   SourceValue(sources[SourceCi], real, imag), pipeline.radius, maxIter);
}

// The sample's potentials at `maxIter`.
std::vector<double> SampleAt(const PixelPipeline& pipeline, std::int64_t pictureWidth, std::int64_t pictureHeight,
                             std::int32_t maxIter)
{
    const PlaneMapping& plane = pipeline.plane;
    const std::int64_t stepX = SampleStep(pictureWidth);
    const std::int64_t stepY = SampleStep(pictureHeight);
    std::vector<double> potentials;
    potentials.reserve(static_cast<std::size_t>(IntensitySampleSide) * IntensitySampleSide);
    // The points of PlaneMapping::RealAt and ImagAt for the pixels' places in
    // the whole picture.
    for (std::int64_t y = stepY / 2; y < pictureHeight; y += stepY) {
        const double imag = plane.bottom + static_cast<double>(y) * plane.dy;
        for (std::int64_t x = stepX / 2; x < pictureWidth; x += stepX)
            potentials.push_back(PotentialAt(pipeline, plane.left + static_cast<double>(x) * plane.dx, imag, maxIter));
    }
    return potentials;
}

// What the choice reads of the sample: its potentials, except that those
// the choice cannot count may differ from the picture's.
std::vector<double> CountedSample(const PixelPipeline& pipeline, std::int64_t pictureWidth,
                                  std::int64_t pictureHeight)
{
    return SampleAt(pipeline, pictureWidth, pictureHeight, std::min(pipeline.maxIter, LastCountedLimit));
}

} // namespace

// The loop of ComputePotential step for step, with the look for a repeat
// between the escape test and the next step.
double PotentialSkippingCycles(double zr, double zi, double cr, double ci, double radius, std::int32_t maxIter)
{
    OrbitState saved = StateOf(zr, zi);
    std::int64_t savedAt = 1;
    std::int64_t window = 1;
    bool looking = true;
    return EscapeLoopPotential(zr, zi, cr, ci, radius, maxIter, [&](double real, double imag, std::int32_t& n) {
        if (!looking)
            return true;
        const OrbitState state = StateOf(real, imag);
        if (state == saved) {
            // Every state of the cycle was below the radius, so the full
            // loop runs to the limit; the state it ends in is this one,
            // whole periods later, or a few steps after it.
            const auto period = static_cast<std::int32_t>(n - savedAt);
            n += (maxIter - n) / period * period;
            looking = false;
            return n < maxIter;
        }
        if (n - savedAt == window) {
            saved = state;
            savedAt = n;
            window *= 2;
        }
        return true;
    });
}

std::vector<double> SamplePotentials(const PixelPipeline& pipeline, std::int64_t pictureWidth,
                                     std::int64_t pictureHeight)
{
    return SampleAt(pipeline, pictureWidth, pictureHeight, pipeline.maxIter);
}

std::vector<double> SamplePotentials(const PixelPipeline& pipeline)
{
    return SamplePotentials(pipeline, pipeline.plane.width, pipeline.plane.height);
}

double RoundToSignificantDigits(double value, int digits)
{
    // The decimal text does the rounding exactly; reading it back gives the
    // nearest double, whatever the locale.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits - 1);
    if (written.ec != std::errc{})
        return value;
    double rounded = value;
    const auto read = std::from_chars(text, written.ptr, rounded);
    return read.ec == std::errc{} ? rounded : value;
}

std::optional<double> IntensityForPotentials(std::span<const double> potentials)
{
    std::vector<double> positive;
    for (const double potential : potentials) {
        if (potential > 0.0 && std::isfinite(potential))
            positive.push_back(potential);
    }
    if (positive.empty())
        return std::nullopt;
    const auto middle = positive.begin() + static_cast<std::ptrdiff_t>((positive.size() - 1) / 2);
    std::nth_element(positive.begin(), middle, positive.end());
    const double rounded = RoundToSignificantDigits(std::numbers::ln2 / *middle, IntensityDigits);
    // Also catches the quotient that overflowed, and one that rounds above the largest double.
    return rounded <= LargestChosenIntensity ? rounded : LargestChosenIntensity;
}

std::optional<double> ChooseIntensity(const PixelPipeline& pipeline)
{
    return IntensityForPotentials(CountedSample(pipeline, pipeline.plane.width, pipeline.plane.height));
}

std::optional<double> ChooseIntensity(const ParameterSet& parameters, const PictureWindow& window)
{
    const PixelPipeline pipeline = MakePixelPipeline(parameters, window);
    return IntensityForPotentials(CountedSample(pipeline, window.pictureWidth, window.pictureHeight));
}

} // namespace potential
