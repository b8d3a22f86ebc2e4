#pragma once

#include "parameter_set.h"
#include "potential_kernel.h"
#include "shading.h"
#include "source.h"

#include <array>
#include <cstdint>

namespace potential {

// Canvas pixels to plane points. Row 0 carries Bottom and the imaginary
// coordinate grows downward; Right and Top themselves are never reached.
struct PlaneMapping {
    int width = 1;
    int height = 1;
    double left = 0.0;
    double bottom = 0.0;
    double dx = 0.0;
    double dy = 0.0;

    double RealAt(int x) const { return left + static_cast<double>(x) * dx; }
    double ImagAt(int y) const { return bottom + static_cast<double>(y) * dy; }
};

// Steps are (Right - Left) / w and (Top - Bottom) / h, computed once per pass.
PlaneMapping MakePlaneMapping(const ParameterSet& parameters, int width, int height);

// Everything a pixel needs, fixed for one pass.
struct PixelPipeline {
    std::array<Source, SourceCount> sources;
    PlaneMapping plane;
    double radius = 1000.0;
    std::int32_t maxIter = 96;
    double intensity = 200.0;

    double PotentialAt(double real, double imag) const
    {
        return ComputePotential(SourceValue(sources[SourceZr], real, imag),
                                SourceValue(sources[SourceZi], real, imag),
                                SourceValue(sources[SourceCr], real, imag),
                                SourceValue(sources[SourceCi], real, imag),
                                radius, maxIter);
    }

    std::uint8_t LevelAt(int x, double imag) const
    {
        return ShadeGray(PotentialAt(plane.RealAt(x), imag), intensity);
    }
};

// The four sources in the order Zr, Zi, Cr, Ci.
std::array<Source, SourceCount> ClassifySources(const ParameterSet& parameters);

PixelPipeline MakePixelPipeline(const ParameterSet& parameters,
                                const std::array<Source, SourceCount>& sources,
                                int width, int height);
// The same with the sources classified from the parameter set's texts.
PixelPipeline MakePixelPipeline(const ParameterSet& parameters, int width, int height);

// The limit as the kernel takes it: the same number for every value the form
// accepts; larger ones are held at the largest signed value.
std::int32_t KernelIterationLimit(std::uint32_t maxIter);

} // namespace potential
