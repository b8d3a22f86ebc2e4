#include "core/threads/usable_processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace potential {

int UsableProcessorCount()
{
    // A thread per processor the system has would, under a narrower mask,
    // take turns on the same processors and wait for each other at every
    // band's end.
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int allowed = CPU_COUNT(&mask);
        if (allowed > 0)
            return allowed;
    }
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

} // namespace potential
