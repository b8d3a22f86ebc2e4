#include "core/pixel_pipeline.h"

#include <limits>

namespace potential {

PlaneMapping MakePlaneMapping(const ParameterSet& parameters, const PictureWindow& window)
{
    PlaneMapping plane;
    plane.width = window.width;
    plane.height = window.height;
    plane.x0 = window.x0;
    plane.y0 = window.y0;
    plane.left = parameters.m_left;
    plane.bottom = parameters.m_bottom;
    // Dividing by the picture's side rather than the window's gives all windows of one picture the
    // same step. With the default bounds and a 420-pixel side, dx is about 0.01 and the last
    // column lies near 2.09.
    plane.dx = (parameters.m_right - parameters.m_left) / static_cast<double>(window.pictureWidth);
    plane.dy = (parameters.m_top - parameters.m_bottom) / static_cast<double>(window.pictureHeight);
    return plane;
}

PlaneMapping MakePlaneMapping(const ParameterSet& parameters, int width, int height)
{
    return MakePlaneMapping(parameters, PictureWindow::Whole(width, height));
}

std::array<Source, SourceCount> ClassifySources(const ParameterSet& parameters)
{
    std::array<Source, SourceCount> sources;
    for (int i = 0; i < SourceCount; ++i)
        sources[i] = ClassifySource(parameters.m_source[i]);
    return sources;
}

std::int32_t KernelIterationLimit(std::uint32_t maxIter)
{
    // Compared while still unsigned, so 4294967295 becomes 2147483647 instead of a negative limit;
    // 0 stays 0.
    constexpr auto largest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(maxIter > largest ? largest : maxIter);
}

PixelPipeline MakePixelPipeline(const ParameterSet& parameters, const std::array<Source, SourceCount>& sources,
                                const PictureWindow& window)
{
    PixelPipeline pipeline;
    pipeline.sources = sources;
    pipeline.plane = MakePlaneMapping(parameters, window);
    pipeline.radius = parameters.m_radius;
    pipeline.maxIter = KernelIterationLimit(parameters.m_maxIter);
    pipeline.intensity = parameters.m_intensity;
    return pipeline;
}

PixelPipeline MakePixelPipeline(const ParameterSet& parameters, const std::array<Source, SourceCount>& sources,
                                int width, int height)
{
    return MakePixelPipeline(parameters, sources, PictureWindow::Whole(width, height));
}

PixelPipeline MakePixelPipeline(const ParameterSet& parameters, const PictureWindow& window)
{
    return MakePixelPipeline(parameters, ClassifySources(parameters), window);
}

PixelPipeline MakePixelPipeline(const ParameterSet& parameters, int width, int height)
{
    return MakePixelPipeline(parameters, ClassifySources(parameters), width, height);
}

} // namespace potential
