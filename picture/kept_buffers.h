#pragma once

#include "picture/unset_bytes.h"

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace potential::picture {

// Buffers kept from picture to picture, so that a sequence of frames does
// not make (and every thread's allocator keep) new ones for every frame, and
// the end of a picture does not unmap them one by one, every processor that
// ran one of its threads told each time to forget the mapping. Keeps at most
// mostKept buffers of at most largestBytes each; any thread, several at once.
class KeptBuffers {
public:
    KeptBuffers(std::size_t mostKept, std::size_t largestBytes) : m_mostKept(mostKept), m_largestBytes(largestBytes) {}

    // A kept buffer, emptied, or a new one.
    UnsetBytes Take()
    {
        const std::lock_guard lock(m_mutex);
        if (m_idle.empty())
            return {};
        UnsetBytes buffer = std::move(m_idle.back());
        m_idle.pop_back();
        return buffer;
    }

    // Keeps the buffer unless enough are kept already, or it has grown
    // beyond the largest kept.
    void Keep(UnsetBytes&& buffer)
    {
        if (buffer.capacity() > m_largestBytes)
            return;
        buffer.clear();
        const std::lock_guard lock(m_mutex);
        if (m_idle.size() < m_mostKept)
            m_idle.push_back(std::move(buffer));
    }

private:
    const std::size_t m_mostKept;
    const std::size_t m_largestBytes;
    std::mutex m_mutex;
    std::vector<UnsetBytes> m_idle;
};

} // namespace potential::picture
