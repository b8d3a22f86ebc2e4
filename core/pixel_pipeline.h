#pragma once

#include "core/parameter_set.h"
#include "core/potential_kernel.h"
#include "core/shading.h"
#include "core/source.h"

#include <array>
#include <cstdint>

namespace potential {

// Columns [x0, x0 + width) and rows [y0, y0 + height) of a picture of
// pictureWidth x pictureHeight pixels. A zoomed tile pyramid is a picture far
// larger than memory (256 * 2^44 pixels across), so the whole picture and
// the offsets are 64-bit; the window itself is computed, so it fits an int.
struct PictureWindow {
    std::int64_t pictureWidth = 1;
    std::int64_t pictureHeight = 1;
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    int width = 1;
    int height = 1;

    // The whole of a width x height picture.
    static PictureWindow Whole(int width, int height) { return {width, height, 0, 0, width, height}; }

    // Sides up to 2^53 pixels, where every column is still a whole double.
    static constexpr std::int64_t LargestPictureSide = std::int64_t{1} << 53;

    // Whether the window is non-empty and lies inside a picture of at most
    // LargestPictureSide pixels a side.
    bool FitsPicture() const
    {
        return pictureWidth > 0 && pictureWidth <= LargestPictureSide && pictureHeight > 0 &&
               pictureHeight <= LargestPictureSide && width > 0 && height > 0 && x0 >= 0 && y0 >= 0 &&
               x0 <= pictureWidth - width && y0 <= pictureHeight - height;
    }
};

// Window pixels to plane points. Row 0 of the picture carries Bottom and the
// imaginary coordinate grows downward; Right and Top themselves are never
// reached. A pixel's point is computed from its place in the whole picture,
// so a window holds exactly the points of the same part of the whole.
struct PlaneMapping {
    int width = 1;  // of the window
    int height = 1; // of the window
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    double left = 0.0;
    double bottom = 0.0;
    double dx = 0.0;
    double dy = 0.0;

    // x and y count from the window's corner; the column in the whole
    // picture converts to a double exactly (PictureWindow::LargestPictureSide).
    double RealAt(int x) const { return left + static_cast<double>(x0 + x) * dx; }
    double ImagAt(int y) const { return bottom + static_cast<double>(y0 + y) * dy; }
};

// Steps are (Right - Left) / W and (Top - Bottom) / H of the whole picture,
// computed once per pass. The window must fit the picture.
PlaneMapping MakePlaneMapping(const ParameterSet& parameters, const PictureWindow& window);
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
        return ComputePotential(SourceValue(sources[SourceZr], real, imag), SourceValue(sources[SourceZi], real, imag),
                                SourceValue(sources[SourceCr], real, imag), SourceValue(sources[SourceCi], real, imag),
                                radius, maxIter);
    }

    std::uint8_t LevelAt(int x, double imag) const { return ShadeGray(PotentialAt(plane.RealAt(x), imag), intensity); }
};

// The four sources in the order Zr, Zi, Cr, Ci.
std::array<Source, SourceCount> ClassifySources(const ParameterSet& parameters);

PixelPipeline MakePixelPipeline(const ParameterSet& parameters, const std::array<Source, SourceCount>& sources,
                                const PictureWindow& window);
PixelPipeline MakePixelPipeline(const ParameterSet& parameters, const std::array<Source, SourceCount>& sources,
                                int width, int height);
// The same with the sources classified from the parameter set's texts.
PixelPipeline MakePixelPipeline(const ParameterSet& parameters, const PictureWindow& window);
PixelPipeline MakePixelPipeline(const ParameterSet& parameters, int width, int height);

// The limit as the kernel takes it: the same number for every value the form
// accepts; larger ones are held at the largest signed value.
std::int32_t KernelIterationLimit(std::uint32_t maxIter);

} // namespace potential
