#pragma once

// The one place where the vector kernel turns a band's pixel indices into
// points of the plane; every stage of it takes its pixels from here.

#include "core/pixel_pipeline.h"
#include "core/vector_kernel/simd_kernel.h"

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

    // Consecutive pixels of one row: `count` of them from band pixel `first`,
    // at column `column`; all share the imaginary part `imag`.
    struct Piece {
        PixelIndex first = 0;
        int column = 0;
        double imag = 0.0;
        std::size_t count = 0;
    };

    // Up to `count` next pixels, all of one row; none (count 0) once every
    // run is taken. Their real parts are m_plane.RealAt(column + k).
    Piece TakePiece(std::size_t count)
    {
        if (m_run.begin == m_run.end && !TakeRun())
            return {};
        const PixelIndex rowEnd = std::min(m_run.end, m_run.begin + (m_plane.width - m_column));
        const PixelIndex end = std::min<PixelIndex>(rowEnd, m_run.begin + static_cast<PixelIndex>(count));
        const Piece piece{m_run.begin, m_column, m_rowImag, static_cast<std::size_t>(end - m_run.begin)};
        m_column += static_cast<int>(piece.count);
        m_run.begin = end;
        if (m_column == m_plane.width) {
            m_column = 0;
            ++m_row;
            m_rowImag = m_plane.ImagAt(m_firstRow + m_row);
        }
        return piece;
    }

    const PlaneMapping& Plane() const { return m_plane; }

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
