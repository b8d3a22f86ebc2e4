#include "serve/png_bytes.h"

#include "core/threads/band_loop.h"
#include "picture/picture_stream.h"
#include "picture/png_row_writer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <thread>

namespace potential::serve {

namespace {

// The band renderer of a stream: each band is rendered by the queue's
// threads, behind the tiles.
class QueuedBandRenderer final : public BandRenderer {
public:
    explicit QueuedBandRenderer(RenderQueue& queue) : m_queue(queue) {}
    void RenderBand(const PixelPipeline& pipeline, int firstRow, int rowCount, std::span<std::uint8_t> levels) override
    {
        m_queue.RenderPictureBand(pipeline, firstRow, rowCount, levels);
    }

    // The next band is rendered while this one is handed on (compressed
    // and written), so the render threads do not wait for the writer, nor
    // the writer for the band's last part.
    bool StreamBands(const PixelPipeline& pipeline, int bandRows, std::span<const std::span<std::uint8_t>> buffers,
                     const BandHandOn& handOn, const BandSideWork& sideWork) override
    {
        const int width = pipeline.plane.width;
        const int height = pipeline.plane.height;
        const int bandCount = static_cast<int>((std::int64_t{height} + bandRows - 1) / bandRows);
        const auto bandAt = [&](int index) {
            const int firstRow = index * bandRows;
            return Band{index, firstRow, std::min(bandRows, height - firstRow)};
        };
        const auto start = [&](int index) {
            const Band band = bandAt(index);
            return m_queue.StartPictureBand(pipeline, band.firstRow, band.rowCount, StreamBuffer(buffers, band, width));
        };
        // Two bands at most on their way, each in a buffer of its own.
        std::optional<RenderQueue::PictureBand> bands[2];
        if (bandCount > 0)
            bands[0].emplace(start(0));
        for (int index = 0; index < bandCount; ++index) {
            std::optional<RenderQueue::PictureBand>& current = bands[index % 2];
            if (index + 1 < bandCount)
                bands[(index + 1) % 2].emplace(start(index + 1));
            current->Wait();
            const Band band = bandAt(index);
            if (!handOn(band, StreamBuffer(buffers, band, width)))
                return false;
            while (sideWork && sideWork()) {
            }
            current.reset();
        }
        return true;
    }

private:
    RenderQueue& m_queue;
};

// Closes a descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::optional<std::string> ReadAll(int fd)
{
    // The offset is at the end after writing. Seeking to the end gives the size, and seeking back
    // to 0 lets the reads start at the first byte.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        // An end of file before the measured size counts as a failure too, so a shortened picture
        // is not returned.
        if (got <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

} // namespace

std::string EncodePng(std::span<const std::uint8_t> levels, int width, int height, std::vector<picture::PngText> texts)
{
    // The PNG writer writes to a descriptor: a file in memory serves.
    Descriptor memory{::memfd_create("potential-tile", MFD_CLOEXEC)};
    if (memory.fd < 0)
        throw std::runtime_error("cannot make a file in memory");
    picture::PngRowWriter png(memory.fd, std::move(texts));
    // Grey8 is one byte per pixel with no padding between rows: at width 256, row 2 starts at byte
    // 512.
    const auto rowBytes = static_cast<std::size_t>(width);
    // The first failure stops the loop and skips Finish, so Error still tells of the step that
    // failed.
    bool written = png.Start(width, height, picture::PngPixelFormat::Grey8);
    for (int row = 0; written && row < height; ++row)
        written = png.WriteRow(levels.data() + static_cast<std::size_t>(row) * rowBytes);
    if (!written || !png.Finish())
        throw std::runtime_error("cannot encode a tile: " + png.Error());
    auto bytes = ReadAll(memory.fd);
    if (!bytes)
        throw std::runtime_error("cannot read an encoded tile back");
    return std::move(*bytes);
}

std::optional<std::string> TilePng(RenderQueue& queue, const std::string& key, const PixelPipeline& pipeline,
                                   std::vector<picture::PngText> texts)
{
    return queue.InFlight().Share(key, [&]() -> std::optional<std::string> {
        std::optional<std::string> bytes;
        // Rendered and encoded on the queue's thread, while other threads
        // make other tiles.
        const bool ran = queue.TryRun([&](BandRenderer& renderer) {
            std::vector<std::uint8_t> levels(static_cast<std::size_t>(pipeline.plane.width) *
                                             static_cast<std::size_t>(pipeline.plane.height));
            RenderPicture(renderer, pipeline, levels);
            bytes = EncodePng(levels, pipeline.plane.width, pipeline.plane.height, std::move(texts));
        });
        return ran ? std::move(bytes) : std::nullopt;
    });
}

int StartPictureStream(RenderQueue& queue, const PixelPipeline& pipeline, std::vector<picture::PngText> texts,
                       std::function<void()> onEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    try {
        std::thread([&queue, pipeline, texts = std::move(texts), onEnd = std::move(onEnd), writeEnd = ends[1]] {
            const Descriptor output{writeEnd};
            {
                picture::PngRowWriter png(writeEnd, texts);
                QueuedBandRenderer renderer(queue);
                if (png.Start(pipeline.plane.width, pipeline.plane.height, picture::PngPixelFormat::Grey8))
                    picture::StreamPicture(pipeline, renderer, png, [](long long) {});
            }
            // Before the pipe closes: the reader's client sees the end only
            // after this, so its next picture never finds the stream still
            // counted (an occasional 503 otherwise).
            onEnd();
        }).detach();
    } catch (const std::system_error&) {
        ::close(ends[0]);
        ::close(ends[1]);
        return -1;
    }
    return ends[0];
}

} // namespace potential::serve
