#pragma once

#include <cstdint>

namespace potential::picture {

// Where a streamed picture's rows go, top to bottom: a PNG file, or one
// frame of a video stream.
class RowSink {
public:
    virtual ~RowSink() = default;
    // The next row: one byte per pixel of the picture's width.
    virtual bool WriteRow(const std::uint8_t* row) = 0;
    // After the last row: completes the picture and hands out every byte.
    virtual bool Finish() = 0;
};

} // namespace potential::picture
