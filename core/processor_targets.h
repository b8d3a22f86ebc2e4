#pragma once

#include <cstdint>

namespace potential {

// The Highway targets (HWY_SSSE3, HWY_AVX2, ... bits) whose instructions this
// processor and its operating system run: every feature a target's code is
// compiled with. The baseline (HWY_EMU128 on x86-64) is always among them.
std::int64_t ProcessorTargets();

} // namespace potential
