#pragma once

#include "core/threads/band_renderer.h"

#include <memory>
#include <vector>

namespace potential::serve {

// The band renderers the program's render queue owns: one one-thread
// renderer per tile thread, so tiles are made side by side, and one over
// every core for the bands of streamed pictures.
struct ProgramRenderers {
    std::vector<std::unique_ptr<BandRenderer>> tiles;
    std::unique_ptr<BandRenderer> picture;
};

// The renderers for tileThreads tile threads and a picture renderer of
// pictureThreads threads (0: one per processor). Defined in a file of its
// own, so that the tests can link the program with a renderer they hold busy.
ProgramRenderers MakeProgramRenderers(int tileThreads, int pictureThreads);

} // namespace potential::serve
