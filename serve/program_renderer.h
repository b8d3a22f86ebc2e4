#pragma once

#include "core/threads/band_renderer.h"

#include <memory>

namespace potential::serve {

// The band renderer the program's render queue owns, with threadCount
// threads (0: one per processor). Defined in a file of its own, so that the
// tests can link the program with a renderer they hold busy.
std::unique_ptr<BandRenderer> MakeProgramRenderer(int threadCount);

} // namespace potential::serve
