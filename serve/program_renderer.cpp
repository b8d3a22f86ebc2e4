#include "serve/program_renderer.h"

#include "core/threads/parallel_band_renderer.h"

namespace potential::serve {

std::vector<std::unique_ptr<BandRenderer>> MakeProgramRenderers(int threadCount)
{
    std::vector<std::unique_ptr<BandRenderer>> renderers;
    for (int i = 0; i < threadCount; ++i)
        renderers.push_back(std::make_unique<ParallelBandRenderer>(1));
    return renderers;
}

} // namespace potential::serve
