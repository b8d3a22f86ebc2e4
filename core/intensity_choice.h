#pragma once

#include "core/pixel_pipeline.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace potential {

// Columns and rows of the grid of pixels an automatic intensity looks at:
// a few thousand points, cheap next to any picture worth choosing for.
constexpr int IntensitySampleSide = 64;

// Significant decimal digits of a chosen intensity, so that its text is short.
constexpr int IntensityDigits = 3;

// The largest intensity of IntensityDigits digits that a double holds; a
// choice that would exceed it (the median potential below about 4e-309)
// takes this instead.
constexpr double LargestChosenIntensity = 1.79e308;

// ComputePotential(zr, zi, cr, ci, radius, maxIter), bit for bit, but an
// orbit that comes back to an earlier state (zr, zi) bit for bit repeats
// from there forever, so its whole periods are skipped (Brent's doubling
// checkpoints): a sample inside the set costs hundreds of iterations a
// point instead of the limit.
double PotentialSkippingCycles(double zr, double zi, double cr, double ci, double radius, std::int32_t maxIter);

// Potentials of a grid of up to IntensitySampleSide x IntensitySampleSide
// pixels of the picture: every step-th column and row, starting half a step
// in, each at exactly the plane point the picture computes for that pixel.
std::vector<double> SamplePotentials(const PixelPipeline& pipeline);
// The same for a pipeline of any window of a pictureWidth x pictureHeight
// picture: the grid is laid over the whole picture, wherever the window is.
std::vector<double> SamplePotentials(const PixelPipeline& pipeline, std::int64_t pictureWidth,
                                     std::int64_t pictureHeight);

// value rounded to the nearest double of `digits` significant decimal digits
// (halves to even, as the decimal text rounds). Finite positive values only.
double RoundToSignificantDigits(double value, int digits);

// The intensity that shades the median of the finite positive potentials at
// mid-grey, ln 2 / median, rounded to IntensityDigits digits and at most
// LargestChosenIntensity. Nothing when no potential is finite and positive
// (no sampled pixel escaped).
std::optional<double> IntensityForPotentials(std::span<const double> potentials);

// IntensityForPotentials of the pipeline's own sample: what an automatic
// intensity for this view and size is. The pipeline's intensity is not read.
// The sample's orbits stop one step past LastFiniteDivisorCounter, which
// changes none of the potentials the choice counts.
std::optional<double> ChooseIntensity(const PixelPipeline& pipeline);
// What it is for the whole picture a window belongs to, so that every
// window of one picture (a tile, a strip) gets the same number.
std::optional<double> ChooseIntensity(const ParameterSet& parameters, const PictureWindow& window);

} // namespace potential
