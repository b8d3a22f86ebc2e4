// potential-serve for the tests of a full queue, linked with a renderer the
// test holds busy. POTENTIAL_SERVE_HOLD=SAID,GO names two descriptors the
// program inherits: before the first rows of each tile, and of each whole
// picture, the renderer writes one byte to SAID and waits for one from GO;
// once GO is closed it holds nothing more. With the variable it has one
// render thread; without it, it is the program's own.

#include "core/threads/parallel_band_renderer.h"
#include "serve/program_renderer.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace potential::serve {

namespace {

class HeldBandRenderer final : public BandRenderer {
public:
    HeldBandRenderer(int said, int go) : m_renderer(1), m_said(said), m_go(go) {}

    void RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount, std::span<std::uint8_t> levels) override
    {
        if (firstRow == 0)
            Hold();
        m_renderer.RenderBand(pipeline, firstRow, rowCount, levels);
    }

private:
    // Only the one render thread renders here, so the descriptors need no lock.
    void Hold()
    {
        if (m_go < 0)
            return;
        char byte = 'h';
        if (::write(m_said, &byte, 1) != 1 || ::read(m_go, &byte, 1) != 1) {
            ::close(m_said);
            ::close(m_go);
            m_go = -1;
        }
    }

    ParallelBandRenderer m_renderer;
    int m_said;
    int m_go;
};

// "SAID,GO" as two descriptors; false when the text is not that.
bool ParseDescriptors(std::string_view text, int& said, int& go)
{
    const char* end = text.data() + text.size();
    const auto first = std::from_chars(text.data(), end, said);
    if (first.ec != std::errc{} || first.ptr == end || *first.ptr != ',')
        return false;
    const auto second = std::from_chars(first.ptr + 1, end, go);
    return second.ec == std::errc{} && second.ptr == end && said >= 0 && go >= 0;
}

} // namespace

std::vector<std::unique_ptr<BandRenderer>> MakeProgramRenderers(int threadCount)
{
    int said = -1;
    int go = -1;
    const char* hold = std::getenv("POTENTIAL_SERVE_HOLD");
    std::vector<std::unique_ptr<BandRenderer>> renderers;
    if (!hold || !ParseDescriptors(hold, said, go)) {
        for (int i = 0; i < threadCount; ++i)
            renderers.push_back(std::make_unique<ParallelBandRenderer>(1));
    } else {
        // One render thread, held: the tiles and pictures' parts asked for
        // meanwhile wait in the queue or find it full, however many cores
        // the machine has.
        renderers.push_back(std::make_unique<HeldBandRenderer>(said, go));
    }
    return renderers;
}

} // namespace potential::serve
