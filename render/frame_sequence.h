#pragma once

#include "render/command_line.h"

#include <optional>
#include <string>

namespace potential::render {

struct SequenceFailure {
    bool usage = false; // a usage error, a rejected value or a terminal as output
    std::string message;
};

// Renders the frames a sequence's options ask for, one after another, each
// as one streamed picture: PNG files named by the -o pattern, each replaced
// whole or not at all, or one YUV4MPEG2 stream on standard output. The
// options, the first and the last frame's texts and the output are checked
// before the first byte is written; every other frame's texts just before
// that frame, so a failure there keeps the whole frames written before it.
std::optional<SequenceFailure> RenderSequence(const RenderOptions& options);

} // namespace potential::render
