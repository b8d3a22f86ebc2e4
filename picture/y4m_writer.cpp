#include "picture/y4m_writer.h"

#include "picture/descriptor_write.h"
#include "core/number_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace potential::picture {

namespace {
constexpr std::size_t OutputBufferBytes = 64 * 1024;
constexpr std::string_view FrameMarker = "FRAME\n";

// An unnamed file for a colour frame's levels: nothing to remove after any
// way out, a crash included.
int OpenHeldLevels()
{
    const char* folder = std::getenv("TMPDIR");
    for (const char* candidate : {folder, "/tmp"}) {
        if (!candidate || !*candidate)
            continue;
        const int fd = ::open(candidate, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
    }
    // No O_TMPFILE there: a named file, removed at once.
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/.potential-y4m.XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(path.c_str());
    return fd;
}
} // namespace

std::string Y4mHeader(int width, int height, bool colour)
{
    return "YUV4MPEG2 W" + IntegerText(width) + " H" + IntegerText(height) + " F" + IntegerText(Y4mFramesPerSecond) +
           ":1 Ip A1:1 " + (colour ? "C444 XCOLORRANGE=FULL" : "Cmono") + "\n";
}

Y4mWriter::Y4mWriter(int fd, int width, int height, const std::optional<Palette>& colours)
    : m_fd(fd), m_width(width), m_height(height)
{
    m_buffer.reserve(OutputBufferBytes);
    if (colours) {
        m_colours = FullRangeBt709(*colours);
        m_heldFd = OpenHeldLevels();
        if (m_heldFd < 0)
            m_writeErrno = errno;
        m_heldBuffer.reserve(OutputBufferBytes);
        m_row.resize(static_cast<std::size_t>(width));
    }
}

Y4mWriter::~Y4mWriter()
{
    if (m_heldFd >= 0)
        ::close(m_heldFd);
}

bool Y4mWriter::StartFrame()
{
    // The header waits for the first frame, so constructing a writer puts nothing in the stream.
    if (!m_headerWritten) {
        const std::string header = Y4mHeader(m_width, m_height, m_colours.has_value());
        Append(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
        m_headerWritten = true;
    }
    Append(reinterpret_cast<const std::uint8_t*>(FrameMarker.data()), FrameMarker.size());
    return m_writeErrno == 0;
}

bool Y4mWriter::WriteRow(const std::uint8_t* row)
{
    const auto width = static_cast<std::size_t>(m_width);
    if (m_colours) {
        for (std::size_t i = 0; i < width; ++i)
            m_row[i] = (*m_colours)[row[i]].luma;
        Append(m_row.data(), width);
        Hold(row, width);
    } else {
        Append(row, width);
    }
    return m_writeErrno == 0;
}

bool Y4mWriter::Finish()
{
    if (m_colours) {
        // The planes one after another: luma (gone out already), then blue
        // and red difference from the held levels.
        if (m_writeErrno == 0 && !m_heldBuffer.empty())
            m_writeErrno = WriteAll(m_heldFd, m_heldBuffer.data(), m_heldBuffer.size());
        m_heldBuffer.clear();
        AppendHeldPlane(&VideoColour::blueDifference);
        AppendHeldPlane(&VideoColour::redDifference);
        if (m_writeErrno == 0 && (::ftruncate(m_heldFd, 0) != 0 || ::lseek(m_heldFd, 0, SEEK_SET) != 0))
            m_writeErrno = errno;
    }
    Flush();
    return m_writeErrno == 0;
}

std::string Y4mWriter::Error() const
{
    return m_writeErrno == 0 ? std::string() : std::generic_category().message(m_writeErrno);
}

void Y4mWriter::Append(const std::uint8_t* data, std::size_t length)
{
    while (length > 0 && m_writeErrno == 0) {
        // Never 0 here: a buffer that fills up is flushed at once below, so each pass takes at
        // least one byte.
        const std::size_t room = OutputBufferBytes - m_buffer.size();
        const std::size_t take = length < room ? length : room;
        m_buffer.insert(m_buffer.end(), data, data + take);
        data += take;
        length -= take;
        if (m_buffer.size() == OutputBufferBytes)
            Flush();
    }
}

void Y4mWriter::Hold(const std::uint8_t* levels, std::size_t length)
{
    while (length > 0 && m_writeErrno == 0) {
        const std::size_t take = std::min(length, OutputBufferBytes - m_heldBuffer.size());
        m_heldBuffer.insert(m_heldBuffer.end(), levels, levels + take);
        levels += take;
        length -= take;
        if (m_heldBuffer.size() == OutputBufferBytes) {
            m_writeErrno = WriteAll(m_heldFd, m_heldBuffer.data(), m_heldBuffer.size());
            m_heldBuffer.clear();
        }
    }
}

void Y4mWriter::AppendHeldPlane(std::uint8_t VideoColour::*plane)
{
    if (m_writeErrno != 0)
        return;
    std::vector<std::uint8_t> block(OutputBufferBytes);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(m_heldFd, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_writeErrno = errno;
            return;
        }
        if (got == 0)
            return;
        for (ssize_t i = 0; i < got; ++i)
            block[static_cast<std::size_t>(i)] = (*m_colours)[block[static_cast<std::size_t>(i)]].*plane;
        Append(block.data(), static_cast<std::size_t>(got));
        at += got;
    }
}

void Y4mWriter::Flush()
{
    if (m_writeErrno == 0)
        m_writeErrno = WriteAll(m_fd, m_buffer.data(), m_buffer.size());
    // Emptied after a failure too; the bytes are lost, but the buffer never stays full.
    m_buffer.clear();
}

} // namespace potential::picture
