#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace potential::picture {

// An allocator whose vectors leave the bytes they grow by unset, for buffers
// that are always written before they are read: clearing them first cost a
// pass over every byte, and made a fresh buffer's pages be touched twice.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };

    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }

    template <class U>
    void construct(U* place) noexcept
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Arguments>
    void construct(U* place, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

// Bytes that resize() does not clear.
using UnsetBytes = std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>>;

} // namespace potential::picture
