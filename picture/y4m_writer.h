#pragma once

#include "picture/row_sink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace potential::picture {

// Frames per second written into the stream's header.
inline constexpr int Y4mFramesPerSecond = 25;

// "YUV4MPEG2 W640 H480 F25:1 Ip A1:1 Cmono\n": progressive grey frames with
// square pixels.
std::string Y4mHeader(int width, int height);

// A YUV4MPEG2 stream of grey frames on a file descriptor, as video tools
// read it from a pipe. The header goes out before the first frame; each
// frame is "FRAME\n" and its rows, top to bottom.
class Y4mWriter final : public RowSink {
public:
    Y4mWriter(int fd, int width, int height);

    // Begins the next frame; its rows follow through WriteRow.
    bool StartFrame();
    bool WriteRow(const std::uint8_t* row) override;
    // Ends the frame and hands its bytes to the descriptor.
    bool Finish() override;

    // The system's text for the failed write, once one failed.
    std::string Error() const;

private:
    void Append(const std::uint8_t* data, std::size_t length);
    void Flush();

    int m_fd;
    int m_width;
    int m_height;
    bool m_headerWritten = false;
    std::vector<std::uint8_t> m_buffer;
    int m_writeErrno = 0;
};

} // namespace potential::picture
