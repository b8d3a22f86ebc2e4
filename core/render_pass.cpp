#include "render_pass.h"

#include <algorithm>
#include <cstdint>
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

    const PixelPipeline pipeline = MakePixelPipeline(m_host.Parameters(), sources, size.width, size.height);
    m_running = true;
    PaintRows(pipeline, size.width, size.height);
    m_host.ReleaseSurface();
    m_running = false;
}

void RenderPass::PaintRows(const PixelPipeline& pipeline, int width, int height)
{
    std::vector<std::uint8_t> band(static_cast<std::size_t>(width) * BandRows);
    int completedRows = 0;
    for (int bandStart = 0; bandStart < height && m_running; bandStart += BandRows) {
        const int rows = std::min(BandRows, height - bandStart);
        m_renderer.RenderBand(pipeline, bandStart, rows, band);
        for (int row = 0; row < rows && m_running; ++row) {
            const int y = bandStart + row;
            const std::uint8_t* levels = band.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
            for (int x = 0; x < width && m_running; ++x)
                m_host.SetPixel(x, y, GreyFromLevel(levels[x]));
            ++completedRows;
            if (completedRows % BandRows == 0)
                LetInputThrough();
        }
    }
}

void RenderPass::LetInputThrough()
{
    while (m_host.InputPending() && m_running) {
        if (!m_host.PumpOne())
            m_running = false;
    }
}

} // namespace potential
