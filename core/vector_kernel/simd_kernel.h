#pragma once

#include "core/pixel_pipeline.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace potential {

// Bytes that one core owns at a time. Two threads writing into the same line
// take it from each other on every write, however far apart their bytes are.
constexpr std::size_t CacheLineBytes = 64;

// Pixels of a band: a band of 32 rows of a very wide canvas has more than an
// int can count.
using PixelIndex = std::int64_t;

// Pixels in rowCount rows of width pixels, without overflow for any two ints.
constexpr PixelIndex BandPixelCount(int width, int rowCount)
{
    return PixelIndex{width} * PixelIndex{rowCount};
}

// Hands out the pixels of one band in runs of consecutive indices, to as many
// threads as ask at once. Every run but the first starts at a multiple of
// runLength after firstRunLength, so runs of whole cache lines of the output
// stay whole lines.
class PixelQueue {
public:
    struct Run {
        PixelIndex begin = 0;
        PixelIndex end = 0;
    };

    PixelQueue(PixelIndex pixelCount, PixelIndex runLength, PixelIndex firstRunLength = 0);

    // The next run nobody has taken yet; empty (begin == end) once all are gone.
    Run Take();

private:
    // The counter every taker writes has a line of its own; the constants
    // read with it sit on another, never written after construction.
    alignas(CacheLineBytes) std::atomic<PixelIndex> m_next{0};
    alignas(CacheLineBytes) const PixelIndex m_pixelCount;
    const PixelIndex m_runLength;
    const PixelIndex m_firstRunLength;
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
