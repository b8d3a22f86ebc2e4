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
    // From now on other threads call HelpOnce while rows are written, so
    // the work the rows leave (pieces to compress) may wait for them.
    virtual void ShareWork() {}
    // Does one share of that work, on any thread, while the next rows are
    // written; false when none is waiting. Finish does whatever is left.
    virtual bool HelpOnce() { return false; }
};

} // namespace potential::picture
