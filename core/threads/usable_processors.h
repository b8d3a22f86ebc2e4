#pragma once

namespace potential {

// The processors the calling thread may run on: those of its affinity mask
// (taskset, a container's cpuset, a job runner's allotment), or every
// processor the system has where the mask cannot be read. At least 1.
int UsableProcessorCount();

} // namespace potential
