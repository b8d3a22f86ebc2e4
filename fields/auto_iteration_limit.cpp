#include "fields/auto_iteration_limit.h"

#include "core/vector_kernel/level_bounds.h"
#include "fields/data_exchange.h"

#include <algorithm>

namespace potential::fields {

std::uint32_t AutoIterationLimit(double intensity, double radius)
{
    const std::int32_t settled = SettledCounter(intensity, radius * radius);
    if (settled == NoSettledCounter)
        return MaxIterMaximum;
    return std::clamp(static_cast<std::uint32_t>(settled), MaxIterMinimum, MaxIterMaximum);
}

} // namespace potential::fields
