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

std::string Y4mHeader(int width, int height)
{
    return "YUV4MPEG2 W" + IntegerText(width) + " H" + IntegerText(height) + " F" + IntegerText(Y4mFramesPerSecond) +
           ":1 Ip A1:1 Cmono\n";
}

Y4mWriter::Y4mWriter(int fd, int width, int height) : m_fd(fd), m_width(width), m_height(height)
{
    m_buffer.reserve(OutputBufferBytes);
}

bool Y4mWriter::StartFrame()
{
    if (!m_headerWritten) {
        const std::string header = Y4mHeader(m_width, m_height);
        Append(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
        m_headerWritten = true;
    }
    Append(reinterpret_cast<const std::uint8_t*>(FrameMarker.data()), FrameMarker.size());
    return m_writeErrno == 0;
}

bool Y4mWriter::WriteRow(const std::uint8_t* row)
{
    Append(row, static_cast<std::size_t>(m_width));
    return m_writeErrno == 0;
}

bool Y4mWriter::Finish()
{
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
    m_buffer.clear();
}

} // namespace potential::picture
