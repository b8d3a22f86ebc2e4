// The allocation functions for the musl build of same_results_check.cpp,
// which links musl's C library and no C++ library: the multiprecision
// numbers' vectors need operator new and delete, and a program may define
// them itself.

#include <cstdlib>
#include <new>

void* operator new(std::size_t size)
{
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    std::abort(); // built without exceptions: no bad_alloc to throw
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
