#pragma once

// The one place where the vector kernel turns a band's pixel indices into
// points of the plane; every stage of it takes its pixels from here.

#include "pixel_pipeline.h"
#include "simd_kernel.h"

namespace potential {

// A pixel of the band and its plane point.
struct BandPixel {
    PixelIndex index = -1; // -1 once the band's queue is empty
    double real = 0.0;
    double imag = 0.0;
};

// Walks the runs one thread takes from a band's queue, pixel by pixel, in
// order. Pixel i of the band is column i % width of row firstRow + i / width.
class PixelCursor {
public:
    PixelCursor(PixelQueue& queue, const PlaneMapping& plane, int firstRow)
        : m_queue(queue), m_plane(plane), m_firstRow(firstRow)
    {
    }

    // The next pixel, or index -1 when every run is taken.
    BandPixel Next()
    {
        if (m_run.begin == m_run.end && !TakeRun())
            return {};
        const BandPixel pixel{m_run.begin++, m_plane.RealAt(m_column), m_rowImag};
        if (++m_column == m_plane.width) {
            m_column = 0;
            ++m_row;
            m_rowImag = m_plane.ImagAt(m_firstRow + m_row);
        }
        return pixel;
    }

    bool Empty() const { return m_empty; }

private:
    bool TakeRun()
    {
        if (m_empty)
            return false;
        m_run = m_queue.Take();
        if (m_run.begin == m_run.end) {
            m_empty = true;
            return false;
        }
        // One division per run; both fit an int, the column being below the
        // width and the row below the band's row count.
        const PixelIndex row = m_run.begin / m_plane.width;
        m_column = static_cast<int>(m_run.begin - row * m_plane.width);
        m_row = static_cast<int>(row);
        m_rowImag = m_plane.ImagAt(m_firstRow + m_row);
        return true;
    }

    PixelQueue& m_queue;
    const PlaneMapping m_plane;
    const int m_firstRow;
    PixelQueue::Run m_run;
    int m_column = 0; // of the next pixel of the run
    int m_row = 0;
    double m_rowImag = 0.0;
    bool m_empty = false;
};

} // namespace potential
