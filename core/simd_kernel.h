#pragma once

#include "pixel_pipeline.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace potential {

// Hands out the pixels of one band in runs of consecutive indices, to as many
// threads as ask at once.
class PixelQueue {
public:
    struct Run {
        int begin = 0;
        int end = 0;
    };

    PixelQueue(int pixelCount, int runLength);

    // The next run nobody has taken yet; empty (begin == end) once all are gone.
    Run Take();

private:
    std::atomic<int> m_next{0};
    const int m_pixelCount;
    const int m_runLength;
};

// What a kernel writes for pixel i of a band: its grey level, and where the
// span is not empty, the number of iterations it took and its potential.
struct BandOutputs {
    std::span<std::uint8_t> levels;
    std::span<std::int32_t> iterations;
    std::span<double> potentials;
};

// One band as the vector kernels see it. Pixel i is column i % width of row
// firstRow + i / width.
struct BandWork {
    const PixelPipeline& pipeline;
    int firstRow = 0;
    BandOutputs outputs;
    PixelQueue& queue;
};

// Takes runs from work.queue until it is empty and fills in their levels,
// each equal to PixelPipeline::LevelAt for the same pixel. Several threads may
// run a kernel on the same work at once.
using BandKernel = void (*)(const BandWork& work);

// One compiled instruction set.
struct SimdTarget {
    std::string_view name;
    int lanes = 0; // doubles per vector
    BandKernel kernel = nullptr;
};

// Every compiled instruction set this processor can run, widest first.
std::vector<SimdTarget> SupportedSimdTargets();

// The widest of them, chosen on first use and kept.
const SimdTarget& BestSimdTarget();

} // namespace potential
