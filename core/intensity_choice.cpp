#include "intensity_choice.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>

namespace potential {

namespace {

// Every step-th index from half a step in: up to IntensitySampleSide of them.
int SampleStep(int extent)
{
    return (extent + IntensitySampleSide - 1) / IntensitySampleSide;
}

} // namespace

std::vector<double> SamplePotentials(const PixelPipeline& pipeline)
{
    const PlaneMapping& plane = pipeline.plane;
    const int stepX = SampleStep(plane.width);
    const int stepY = SampleStep(plane.height);
    std::vector<double> potentials;
    potentials.reserve(static_cast<std::size_t>(IntensitySampleSide) * IntensitySampleSide);
    for (int y = stepY / 2; y < plane.height; y += stepY) {
        const double imag = plane.ImagAt(y);
        for (int x = stepX / 2; x < plane.width; x += stepX)
            potentials.push_back(pipeline.PotentialAt(plane.RealAt(x), imag));
    }
    return potentials;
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
    return IntensityForPotentials(SamplePotentials(pipeline));
}

} // namespace potential
