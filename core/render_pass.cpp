#include "core/render_pass.h"

#include <cstdint>
#include <span>
#include <vector>

namespace potential {

void RenderPass::OnCalculate()
{
    if (m_running) {
        m_running = false;
        return;
    }
    DrawPotential();
}

void RenderPass::DrawPotential()
{
    if (!m_host.SaveAndValidate())
        return;

    // Must follow the save, which is what moves the field texts into the parameter set.
    const auto sources = ClassifySources(m_host.Parameters());

    if (!m_host.FindCanvas()) {
        m_host.ShowMessage(NoCanvasMessage);
        return;
    }
    const CanvasSize size = m_host.GetCanvasSize();
    if (size.width <= 0 || size.height <= 0) {
        m_host.ShowMessage(ZeroSizeMessage);
        return;
    }
    if (!m_host.ObtainSurface()) {
        m_host.ShowMessage(NoSurfaceMessage);
        return;
    }

    // No early return from here on, so the obtained surface meets its single release below.
    const PixelPipeline pipeline = MakePixelPipeline(m_host.Parameters(), sources, size.width, size.height);
    m_running = true;
    PaintRows(pipeline);
    m_host.ReleaseSurface();
    m_running = false;
}

void RenderPass::PaintRows(const PixelPipeline& pipeline)
{
    const int width = pipeline.plane.width;
    // One buffer serves every band, so its levels last only until the next band is computed.
    std::vector<std::uint8_t> band(static_cast<std::size_t>(width) * BandRows);
    int completedRows = 0;
    RenderBands(
        m_renderer, pipeline, BandRows, [&band](const Band&) { return std::span<std::uint8_t>(band); },
        [&](const Band& rows, std::span<std::uint8_t> levels) {
            for (int row = 0; row < rows.rowCount && m_running; ++row) {
                const int y = rows.firstRow + row;
                const auto rowStart = static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
                for (int x = 0; x < width && m_running; ++x)
                    m_host.SetPixel(x, y, GreyFromLevel(levels[rowStart + static_cast<std::size_t>(x)]));
                ++completedRows;
                if (completedRows % BandRows == 0)
                    LetInputThrough();
            }
            // False after a stop, telling the band loop that no further band is wanted.
            return m_running;
        });
}

void RenderPass::LetInputThrough()
{
    // Once the flag is cleared, input still waiting is left unhandled here.
    while (m_host.InputPending() && m_running) {
        if (!m_host.PumpOne())
            m_running = false;
    }
}

} // namespace potential
