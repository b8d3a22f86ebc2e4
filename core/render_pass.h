#pragma once

#include "core/threads/band_loop.h"
#include "core/threads/band_renderer.h"
#include "core/render_host.h"

#include <string_view>

namespace potential {

inline constexpr std::string_view NoCanvasMessage =
    "Something has gone horribly wrong; can't find the window!\nPlease restart the program.";
inline constexpr std::string_view ZeroSizeMessage =
    "Somehow the window width is 0.\nThat's a problem.\nPlease restart the program.";
inline constexpr std::string_view NoSurfaceMessage =
    "Failure, failure, failure!\nCan't get a device context!\nPlease restart the program.";

// The Calculate command and one render pass against a host. Holds the running
// flag; everything else lives for one pass only.
class RenderPass {
public:
    explicit RenderPass(RenderHost& host, BandRenderer& renderer = DefaultBandRenderer())
        : m_host(host), m_renderer(renderer)
    {
    }

    // Starts a pass when none runs; stops the running one otherwise.
    void OnCalculate();

    // One pass: save and validate, classify the sources, find and measure the
    // canvas, then paint rows top to bottom, looking at the input after every
    // BandRows-th row. The surface is released and the flag cleared on return.
    void DrawPotential();

    bool IsRunning() const { return m_running; }
    // A stop request from outside the Calculate command (closing the dialog).
    void Stop() { m_running = false; }

private:
    void PaintRows(const PixelPipeline& pipeline);
    void LetInputThrough();

    RenderHost& m_host;
    BandRenderer& m_renderer;
    bool m_running = false;
};

} // namespace potential
