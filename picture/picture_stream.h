#pragma once

#include "core/threads/band_renderer.h"
#include "core/pixel_pipeline.h"
#include "picture/row_sink.h"

#include <functional>

namespace potential::picture {

// Computes the picture one band of rows at a time (32 to 128 rows, a
// multiple of the dialog's band, at most a megabyte of levels), and hands
// every band to the PNG while the next ones are computed: row 0 (the Bottom
// edge) first, so the file's rows are the canvas's rows. Memory is three
// bands and the pieces the PNG lets wait. Reports the rows handed to the PNG
// after every band, one report at a time, on whichever of the renderer's
// threads handed the band on; where the renderer has several threads, those
// with nothing else to do take the PNG's waiting pieces (HelpOnce)
// meanwhile, so a report may come before the band's bytes reach the file.
// Stops at the first write failure (within a band or two on many threads)
// and returns false.
bool StreamPicture(const PixelPipeline& pipeline, BandRenderer& renderer, RowSink& png,
                   const std::function<void(long long rowsDone)>& rowsDone);

} // namespace potential::picture
