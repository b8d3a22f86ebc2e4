#include "serve/program_renderer.h"

#include "core/threads/parallel_band_renderer.h"

namespace potential::serve {

ProgramRenderers MakeProgramRenderers(int tileThreads, int pictureThreads)
{
    ProgramRenderers renderers;
    for (int i = 0; i < tileThreads; ++i)
        renderers.tiles.push_back(std::make_unique<ParallelBandRenderer>(1));
    renderers.picture = std::make_unique<ParallelBandRenderer>(pictureThreads);
    return renderers;
}

} // namespace potential::serve
