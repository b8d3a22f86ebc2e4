#pragma once

#include "core/threads/band_renderer.h"
#include "core/level_histogram.h"
#include "core/pixel_pipeline.h"
#include "render/output_file.h"
#include "picture/picture_texts.h"

#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace potential::render {

// Writes the picture into an opened output as a PNG that carries its
// parameters, band by band, grey or indexed by its palette, then puts the
// file in place (Commit). On failure the output is abandoned and the
// message says why. Where levels is given it receives the picture's most
// common level.
std::optional<std::string> WritePicture(OutputFile& output, const picture::PictureParameters& picture,
                                        const PixelPipeline& pipeline, BandRenderer& renderer,
                                        const std::function<void(long long rowsDone)>& rowsDone,
                                        CommonLevel* levels = nullptr);

// The message when the renderer's threads cannot all be started; described
// names the destination as OutputFile does.
std::string CannotStartThreadsMessage(const std::string& described, std::error_code error);

} // namespace potential::render
