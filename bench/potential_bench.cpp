// Whole pictures rendered band by band, as the render pass asks for them: the
// plain scalar loop on one core, then the vector kernel on one core and on
// every core. Each fast run is checked against the scalar picture.
//
// Columns: "Giter/s" counts the iterations the plain loop performs (counted
// once, in a separate untimed run; the vector kernel skips the repeats of
// orbits that cycle, so its rate can exceed what the arithmetic allows);
// "vs_scalar" is the speedup over the scalar loop on one core; "vs_1_thread"
// the speedup of the threaded run over the vector kernel on one core.

#include "core/threads/band_loop.h"
#include "core/threads/band_renderer.h"
#include "core/threads/parallel_band_renderer.h"
#include "core/vector_kernel/simd_kernel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <numeric>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace potential {
namespace {

struct BenchCase {
    std::string name;
    ParameterSet parameters;
    int width;
    int height;
};

ParameterSet DefaultView(std::uint32_t maxIter)
{
    ParameterSet parameters;
    parameters.m_maxIter = maxIter;
    return parameters;
}

ParameterSet PlaneView(double left, double right, double bottom, double top, std::uint32_t maxIter)
{
    ParameterSet parameters = DefaultView(maxIter);
    parameters.m_left = left;
    parameters.m_right = right;
    parameters.m_bottom = bottom;
    parameters.m_top = top;
    return parameters;
}

ParameterSet JuliaView()
{
    ParameterSet parameters = PlaneView(-1.6, 1.6, -1.6, 1.6, 1000);
    parameters.m_source = {"r", "i", "-0.8", "0.156"};
    return parameters;
}

// Width 1e-3 across the boundary near -0.7436 + 0.1318i, where most orbits
// are long; the intensity makes the long ones visible.
ParameterSet BoundaryZoomView()
{
    constexpr double CentreReal = -0.743643887037151;
    constexpr double CentreImag = 0.131825904205330;
    constexpr double HalfWidth = 0.5e-3;
    ParameterSet parameters = PlaneView(CentreReal - HalfWidth, CentreReal + HalfWidth, CentreImag - HalfWidth,
                                        CentreImag + HalfWidth, 32767);
    parameters.m_intensity = 1e15;
    return parameters;
}

// Every pixel of this window lies in the main cardioid and uses up the limit.
ParameterSet InsideView()
{
    return PlaneView(-0.45, 0.15, -0.3, 0.3, 32767);
}

// Around 0, where every orbit settles on a fixed point or a short cycle.
ParameterSet NearZeroView()
{
    return PlaneView(-0.1, 0.1, -0.1, 0.1, 32767);
}

const std::vector<BenchCase>& Cases()
{
    static const std::vector<BenchCase> cases = {
        {"default_305x305_limit96", DefaultView(96), 305, 305},
        {"default_1024x1024_limit96", DefaultView(96), 1024, 1024},
        {"default_305x305_limit32767", DefaultView(32767), 305, 305},
        {"default_1024x1024_limit32767", DefaultView(32767), 1024, 1024},
        {"julia_1024x1024_limit1000", JuliaView(), 1024, 1024},
        {"boundary_zoom_1024x1024_limit32767", BoundaryZoomView(), 1024, 1024},
        {"inside_256x256_limit32767", InsideView(), 256, 256},
        {"near_zero_128x128_limit32767", NearZeroView(), 128, 128},
        {"default_8000x512_limit96", DefaultView(96), 8000, 512},
        {"default_64x64_limit4", DefaultView(4), 64, 64},
    };
    return cases;
}

PixelPipeline PipelineOf(const BenchCase& c)
{
    return MakePixelPipeline(c.parameters, c.width, c.height);
}

// Iterations the picture takes, counted apart from every timed run.
double IterationCount(const BenchCase& c)
{
    static std::map<std::string, double> counted;
    if (const auto it = counted.find(c.name); it != counted.end())
        return it->second;
    const PixelPipeline pipeline = PipelineOf(c);
    const auto total = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
    std::vector<std::uint8_t> levels(total);
    std::vector<std::int32_t> iterations(total);
    ParallelBandRenderer renderer;
    renderer.RenderBand(pipeline, 0, c.height, BandOutputs{levels, iterations, {}});
    const double count = std::accumulate(iterations.begin(), iterations.end(), 0.0);
    counted[c.name] = count;
    return count;
}

// Results of the runs so far, for the speedup columns.
struct Reference {
    double scalarSeconds = 0.0;
    double oneThreadSeconds = 0.0;
    std::vector<std::uint8_t> scalarLevels;
};
std::map<std::string, Reference> references;
// Set when a fast picture differs from the scalar one; the run then fails.
bool pictureDiffers = false;

double SecondsPerPicture(const benchmark::State& state, double elapsed)
{
    return elapsed / static_cast<double>(state.iterations());
}

template <class Run>
double TimedLoop(benchmark::State& state, Run run)
{
    double elapsed = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return SecondsPerPicture(state, elapsed);
}

void SetIterationRate(benchmark::State& state, const BenchCase& c)
{
    state.counters["Giter/s"] =
        benchmark::Counter(IterationCount(c) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

void Scalar(benchmark::State& state, const BenchCase& c)
{
    const PixelPipeline pipeline = PipelineOf(c);
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
    ScalarBandRenderer renderer;
    const double seconds = TimedLoop(state, [&] {
        RenderPicture(renderer, pipeline, levels);
        benchmark::DoNotOptimize(levels.data());
    });
    Reference& reference = references[c.name];
    reference.scalarSeconds = seconds;
    reference.scalarLevels = levels;
    SetIterationRate(state, c);
}

void Fast(benchmark::State& state, const BenchCase& c, int threads)
{
    const PixelPipeline pipeline = PipelineOf(c);
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
    ParallelBandRenderer renderer(threads);
    const double seconds = TimedLoop(state, [&] {
        RenderPicture(renderer, pipeline, levels);
        benchmark::DoNotOptimize(levels.data());
    });
    Reference& reference = references[c.name];
    if (!reference.scalarLevels.empty() && levels != reference.scalarLevels) {
        state.SkipWithError("picture differs from the scalar reference");
        pictureDiffers = true;
        return;
    }
    SetIterationRate(state, c);
    if (reference.scalarSeconds > 0.0)
        state.counters["vs_scalar"] = reference.scalarSeconds / seconds;
    if (threads == 1)
        reference.oneThreadSeconds = seconds;
    else if (reference.oneThreadSeconds > 0.0)
        state.counters["vs_1_thread"] = reference.oneThreadSeconds / seconds;
}

void RegisterAll()
{
    const int cores = static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
    benchmark::AddCustomContext("simd_target", std::string(BestSimdTarget().name));
    for (const BenchCase& c : Cases()) {
        benchmark::RegisterBenchmark((c.name + "/scalar_1_thread").c_str(), Scalar, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((c.name + "/fast_1_thread").c_str(), Fast, c, 1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (cores > 1) {
            benchmark::RegisterBenchmark((c.name + "/fast_" + std::to_string(cores) + "_threads").c_str(), Fast, c,
                                         cores)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

} // namespace
} // namespace potential

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    potential::RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return potential::pictureDiffers ? 1 : 0;
}
