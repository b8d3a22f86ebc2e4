#pragma once

// The one place where the vector kernel turns a band's pixel indices into
// points of the plane; every stage of it takes its pixels from here.

#include "pixel_pipeline.h"
#include "simd_kernel.h"

#include <algorithm>
#include <cstddef>

namespace potential {

// Walks the runs one thread takes from a band's queue, pixel by pixel, in
// order. Pixel i of the band is column i % width of row firstRow + i / width.
class PixelCursor {
public:
    PixelCursor(PixelQueue& queue, const PlaneMapping& plane, int firstRow)
        : m_queue(queue), m_plane(plane), m_firstRow(firstRow)
    {
    }

    // Up to `count` next pixels, their indices and plane points, into the
    // arrays; returns how many there were (0 once every run is taken).
    std::size_t Take(std::size_t count, PixelIndex* index, double* real, double* imag)
    {
        std::size_t taken = 0;
        while (taken < count) {
            if (m_run.begin == m_run.end && !TakeRun())
                break;
            PixelIndex next = m_run.begin;
            int column = m_column;
            const double rowImag = m_rowImag;
            const PixelIndex rowEnd = std::min(m_run.end, next + (m_plane.width - column));
            const PixelIndex end = std::min<PixelIndex>(rowEnd, next + static_cast<PixelIndex>(count - taken));
            for (; next < end; ++next, ++column, ++taken) {
                index[taken] = next;
                real[taken] = m_plane.RealAt(column);
                imag[taken] = rowImag;
            }
            m_run.begin = next;
            m_column = column;
            if (m_column == m_plane.width) {
                m_column = 0;
                ++m_row;
                m_rowImag = m_plane.ImagAt(m_firstRow + m_row);
            }
        }
        return taken;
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
