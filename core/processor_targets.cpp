#include "core/processor_targets.h"

#include <hwy/detect_targets.h>

namespace potential {

// Our own look at the processor instead of hwy::SupportedTargets(): that one
// lives in Highway's shared library, whose loading measures the timer's
// resolution first, about 3 ms of every start (a third of a small picture's
// whole run). The features are those each target's code is compiled with;
// the compiler's checks include the operating system's support for the wide
// registers.
std::int64_t ProcessorTargets()
{
#if HWY_ARCH_X86_64
    __builtin_cpu_init();
    std::int64_t targets = HWY_EMU128 | HWY_SCALAR;
    if (!(__builtin_cpu_supports("sse2") && __builtin_cpu_supports("ssse3")))
        return targets;
    targets |= HWY_SSSE3;
    if (!(__builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
          __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("aes")))
        return targets;
    targets |= HWY_SSE4;
    if (!(__builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
          __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c")))
        return targets;
    targets |= HWY_AVX2;
    if (!(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw")))
        return targets;
    targets |= HWY_AVX3;
    if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("vaes") &&
        __builtin_cpu_supports("avxvnni") && __builtin_cpu_supports("avx512bitalg") &&
        __builtin_cpu_supports("avx512vpopcntdq"))
        targets |= HWY_AVX3_DL;
    return targets;
#else
    // Elsewhere the kernel is built for the baseline alone.
    return HWY_STATIC_TARGET | HWY_SCALAR;
#endif
}

} // namespace potential
