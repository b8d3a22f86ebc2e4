/*
 * Turns rows of levels into a video stream through one buffer in front of the descriptor. The
 * caller opens a frame with StartFrame, passes as many rows as the picture is high, and closes it
 * with Finish. Grey rows go straight to the buffer, while colour rows are gathered and split into
 * planes in Finish. The first failed write is remembered, and from then on each step returns false
 * and writes nothing more.
 */
#include "picture/y4m_writer.h"

#include "picture/descriptor_write.h"
#include "core/number_text.h"

#include <string_view>
#include <system_error>

namespace potential::picture {

namespace {
constexpr std::size_t OutputBufferBytes = 64 * 1024;
constexpr std::string_view FrameMarker = "FRAME\n";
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
    if (colours)
        m_colours = FullRangeBt709(*colours);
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
    if (m_colours)
        m_frameLevels.insert(m_frameLevels.end(), row, row + m_width);
    else
        Append(row, static_cast<std::size_t>(m_width));
    return m_writeErrno == 0;
}

bool Y4mWriter::Finish()
{
    if (m_colours) {
        // The planes one after another: luma, then blue and red difference.
        for (std::uint8_t VideoColour::*plane :
             {&VideoColour::luma, &VideoColour::blueDifference, &VideoColour::redDifference}) {
            std::vector<std::uint8_t> bytes(m_frameLevels.size());
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = (*m_colours)[m_frameLevels[i]].*plane;
            Append(bytes.data(), bytes.size());
        }
        // Without this the next frame's planes would begin with this frame's levels.
        m_frameLevels.clear();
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

void Y4mWriter::Flush()
{
    if (m_writeErrno == 0)
        m_writeErrno = WriteAll(m_fd, m_buffer.data(), m_buffer.size());
    // Emptied after a failure too; the bytes are lost, but the buffer never stays full.
    m_buffer.clear();
}

} // namespace potential::picture
