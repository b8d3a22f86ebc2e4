#pragma once

#include "render/command_line.h"

#include <functional>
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
// Notes and warnings for the user (what an automatic intensity chose,
// frames that show almost nothing) go to tell, one line each.
std::optional<SequenceFailure> RenderSequence(const RenderOptions& options,
                                              const std::function<void(const std::string&)>& tell);

} // namespace potential::render
