#pragma once

#include <cstdint>

namespace potential {

// The Highway targets whose instructions this processor and its operating
// system run (HWY_SSSE3, HWY_SSE4, HWY_AVX2 and HWY_AVX3 bits): every feature
// a target's code is compiled with. The baseline (HWY_EMU128 on x86-64) is
// always among them; targets the kernel is not built for are never offered.
std::int64_t ProcessorTargets();

} // namespace potential
