#pragma once

#include "core/pixel_pipeline.h"
#include "serve/render_queue.h"
#include "picture/png_text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace potential::serve {

// Grey levels, rows top to bottom, as PNG bytes with the texts in front:
// the picture library's writer, into memory.
std::string EncodePng(std::span<const std::uint8_t> levels, int width, int height, std::vector<picture::PngText> texts);

// A window rendered and encoded in one queue job, through the picture
// library's PNG writer into memory; nothing when the queue is full. A
// request whose key is already being made waits for that one's answer.
std::optional<std::string> TilePng(RenderQueue& queue, const std::string& key, const PixelPipeline& pipeline,
                                   std::vector<picture::PngText> texts);

// Starts streaming a window as a PNG into a pipe, band by band as the queue
// renders them, on a thread of its own; returns the pipe's read end, or -1
// when no pipe or thread can be had. A reader that goes away ends the stream
// at the next band. onEnd runs on that thread once the stream is over, before
// the pipe is closed.
int StartPictureStream(RenderQueue& queue, const PixelPipeline& pipeline, std::vector<picture::PngText> texts,
                       std::function<void()> onEnd);

} // namespace potential::serve
