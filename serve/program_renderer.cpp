#include "serve/program_renderer.h"

#include "core/threads/parallel_band_renderer.h"

namespace potential::serve {

std::unique_ptr<BandRenderer> MakeProgramRenderer(int threadCount)
{
    return std::make_unique<ParallelBandRenderer>(threadCount);
}

} // namespace potential::serve
