#pragma once

#include "picture/palette.h"
#include "picture/row_sink.h"
#include "picture/video_colours.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace potential::picture {

// Frames per second written into the stream's header.
inline constexpr int Y4mFramesPerSecond = 25;

// "YUV4MPEG2 W640 H480 F25:1 Ip A1:1 Cmono\n": progressive grey frames with
// square pixels; with colour, "C444 XCOLORRANGE=FULL" in place of "Cmono":
// full-resolution Y'CbCr over the whole byte range.
std::string Y4mHeader(int width, int height, bool colour = false);

// A YUV4MPEG2 stream on a file descriptor, as video tools read it from a
// pipe: grey frames, or with a palette colour frames whose levels are shown
// as the palette's colours in full-range BT.709 (FullRangeBt709). The header
// goes out before the first frame; each frame is "FRAME\n" and its rows, top
// to bottom; a colour frame's three planes follow one another: its luma
// goes out as the rows come, and its levels wait in an unnamed temporary
// file (in $TMPDIR, else /tmp) for the two colour-difference planes, so
// memory follows the width, as for grey, and the disk holds a byte a pixel.
class Y4mWriter final : public RowSink {
public:
    Y4mWriter(int fd, int width, int height, const std::optional<Palette>& colours = std::nullopt);
    ~Y4mWriter() override;
    Y4mWriter(const Y4mWriter&) = delete;
    Y4mWriter& operator=(const Y4mWriter&) = delete;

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
    void Hold(const std::uint8_t* levels, std::size_t length);
    void AppendHeldPlane(std::uint8_t VideoColour::*plane);

    int m_fd;
    int m_width;
    int m_height;
    bool m_headerWritten = false;
    std::optional<std::array<VideoColour, 256>> m_colours;
    int m_heldFd = -1;                      // a colour frame's levels so far
    std::vector<std::uint8_t> m_heldBuffer; // those not yet in the file
    std::vector<std::uint8_t> m_row;        // one row's bytes of one plane
    std::vector<std::uint8_t> m_buffer;
    int m_writeErrno = 0;
};

} // namespace potential::picture
