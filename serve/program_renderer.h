#pragma once

#include "core/threads/band_renderer.h"

#include <memory>
#include <vector>

namespace potential::serve {

// The band renderers the program's render queue owns, one one-thread
// renderer for each of threadCount render threads: tiles are made side by
// side, and pictures' bands are shared out among the same threads. Defined
// in a file of its own, so that the tests can link the program with a
// renderer they hold busy.
std::vector<std::unique_ptr<BandRenderer>> MakeProgramRenderers(int threadCount);

} // namespace potential::serve
