#pragma once

#include "core/band_renderer.h"
#include "tools/row_sink.h"

#include <functional>

namespace potential::tools {

// Computes the picture one band of BandRows rows at a time, as the dialog's
// render pass does, and hands every row to the PNG as soon as its band is
// done: row 0 (the Bottom edge) first, so the file's rows are the canvas's
// rows. Memory is one band. Reports the rows done after every band; stops
// at the first write failure and returns false.
bool StreamPicture(const PixelPipeline& pipeline, BandRenderer& renderer, RowSink& png,
                   const std::function<void(long long rowsDone)>& rowsDone);

} // namespace potential::tools
