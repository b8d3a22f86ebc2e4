#pragma once

#include "render/command_line.h"

#include <optional>
#include <string>

namespace potential::render {

struct SequenceFailure {
    bool usage = false; // a usage error or a rejected value: nothing was written
    std::string message;
};

// Renders the frames a sequence's options ask for, one after another, each
// as one streamed picture: PNG files named by the -o pattern, each replaced
// whole or not at all, or one YUV4MPEG2 stream on standard output. Every
// check runs before the first byte is written.
std::optional<SequenceFailure> RenderSequence(const RenderOptions& options);

} // namespace potential::render
