#include "serve/program_renderer.h"

#include "core/threads/parallel_band_renderer.h"

#include <system_error>

namespace potential::serve {

ProgramRenderers MakeProgramRenderers(int tileThreads, int pictureThreads)
{
    ProgramRenderers renderers;
    for (int i = 0; i < tileThreads; ++i)
        renderers.tiles.push_back(std::make_unique<ParallelBandRenderer>(1));
    renderers.picture = std::make_unique<ParallelBandRenderer>(pictureThreads);
    // Every thread or none, as when each was started by the caller.
    if (const std::error_code failed = renderers.picture->ThreadStartFailure())
        throw std::system_error(failed);
    return renderers;
}

} // namespace potential::serve
