#pragma once

#include "render/command_line.h"

#include <functional>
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
// Notes and warnings for the user (what an automatic intensity chose,
// frames that show almost nothing) go to tell, one line each.
std::optional<SequenceFailure> RenderSequence(const RenderOptions& options,
                                              const std::function<void(const std::string&)>& tell);

} // namespace potential::render
