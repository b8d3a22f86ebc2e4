#include "picture/picture_stream.h"

#include "core/band_loop.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

namespace potential::picture {

namespace {

bool WriteRows(RowSink& png, std::span<const std::uint8_t> levels, int rowCount, int width)
{
    const auto rowBytes = static_cast<std::size_t>(width);
    for (int row = 0; row < rowCount; ++row) {
        if (!png.WriteRow(levels.data() + static_cast<std::size_t>(row) * rowBytes))
            return false;
    }
    return true;
}

// One thread for the whole picture that writes the bands handed to it, one at
// a time, while the caller computes the next: starting a thread for every
// band cost more than the handing on. Where no thread can be started, every
// band is written on the caller's thread: slower, never wrong.
class BandWriter {
public:
    BandWriter(RowSink& png, int width) : m_png(png), m_width(width)
    {
        try {
            m_thread = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
        }
    }

    ~BandWriter()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_quitting = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    BandWriter(const BandWriter&) = delete;
    BandWriter& operator=(const BandWriter&) = delete;

    // Hands a band on after the one before it is written (see Wait). Its
    // levels must stay untouched until the next Wait returns.
    void Write(std::span<const std::uint8_t> levels, int rowCount)
    {
        if (!m_thread.joinable()) {
            m_ok = m_ok && WriteRows(m_png, levels, rowCount, m_width);
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_levels = levels;
            m_rowCount = rowCount;
            m_pending = true;
        }
        m_changed.notify_all();
    }

    // Waits until the band handed on last is written; false once a write
    // has failed.
    bool Wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pending; });
        return m_ok;
    }

private:
    void Loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_quitting || m_pending; });
            if (m_quitting)
                return;
            const std::span<const std::uint8_t> levels = m_levels;
            const int rowCount = m_rowCount;
            const bool ok = m_ok;
            lock.unlock();
            const bool written = ok && WriteRows(m_png, levels, rowCount, m_width);
            lock.lock();
            m_ok = written;
            m_pending = false;
            m_changed.notify_all();
        }
    }

    RowSink& m_png;
    const int m_width;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::span<const std::uint8_t> m_levels;
    int m_rowCount = 0;
    bool m_pending = false;
    bool m_ok = true;
    bool m_quitting = false;
    std::thread m_thread; // last: started once everything it reads exists
};

} // namespace

bool StreamPicture(const PixelPipeline& pipeline, BandRenderer& renderer, RowSink& png,
                   const std::function<void(long long rowsDone)>& rowsDone)
{
    const int width = pipeline.plane.width;
    const auto bandBytes = static_cast<std::size_t>(width) * BandRows;
    // Two bands: the renderer fills one while the encoder writes the other.
    // Declared before the writer, which may still read one of them.
    std::array<std::vector<std::uint8_t>, 2> bands{std::vector<std::uint8_t>(bandBytes),
                                                   std::vector<std::uint8_t>(bandBytes)};
    BandWriter writer(png, width);
    bool writing = false;
    Band writingBand;

    // Waits for the band being written, if any, and reports it.
    const auto written = [&] {
        if (!writing)
            return true;
        writing = false;
        if (!writer.Wait())
            return false;
        rowsDone(writingBand.firstRow + writingBand.rowCount);
        return true;
    };

    const bool handedOn = RenderBands(
        renderer, pipeline, BandRows,
        [&bands](const Band& band) { return std::span<std::uint8_t>(bands[band.index % 2]); },
        [&](const Band& band, std::span<const std::uint8_t> levels) {
            if (!written())
                return false;
            writingBand = band;
            writing = true;
            writer.Write(levels, band.rowCount);
            return true;
        });
    return handedOn && written() && png.Finish();
}

} // namespace potential::picture
