#include "core/vector_kernel/processor_targets.h"

#include <hwy/detect_targets.h>

#if HWY_ARCH_X86_64
#include <cpuid.h>
#endif

namespace potential {

namespace {

#if HWY_ARCH_X86_64
bool HasBits(unsigned value, unsigned bits)
{
    return (value & bits) == bits;
}

constexpr unsigned Bit(int index)
{
    return 1u << index;
}

// CPUID leaf 1, ECX and EDX.
constexpr unsigned Sse2 = Bit(26); // EDX
constexpr unsigned Ssse3 = Bit(9);
constexpr unsigned Sse4 = Bit(19) | Bit(20) | Bit(1) | Bit(25); // 4.1, 4.2, PCLMULQDQ, AES
constexpr unsigned AvxLeaf1 = Bit(28) | Bit(12) | Bit(29);      // AVX, FMA, F16C
constexpr unsigned OsSavesRegisters = Bit(27);                  // OSXSAVE
// CPUID leaf 7, EBX.
constexpr unsigned AvxLeaf7 = Bit(5) | Bit(3) | Bit(8);            // AVX2, BMI1, BMI2
constexpr unsigned Avx512 = Bit(16) | Bit(31) | Bit(17) | Bit(30); // F, VL, DQ, BW
// XCR0: the operating system saves the XMM and YMM state, and the opmask
// and both halves of the ZMM state.
constexpr unsigned YmmState = 0x6;
constexpr unsigned ZmmState = 0xE6;

unsigned SavedRegisterState()
{
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return low;
}
#endif

} // namespace

// Our own look at the processor instead of hwy::SupportedTargets(): that one
// lives in Highway's shared library, whose loading measures the timer's
// resolution first, about 3 ms of every start (a third of a small picture's
// whole run). Each target needs every feature its code is compiled with, and
// the wide registers need the operating system's support as well.
std::int64_t ProcessorTargets()
{
#if HWY_ARCH_X86_64
    std::int64_t targets = HWY_EMU128 | HWY_SCALAR;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !HasBits(edx, Sse2) || !HasBits(ecx, Ssse3))
        return targets;
    targets |= HWY_SSSE3;
    if (!HasBits(ecx, Sse4))
        return targets;
    targets |= HWY_SSE4;
    if (!HasBits(ecx, AvxLeaf1 | OsSavesRegisters))
        return targets;
    const unsigned state = SavedRegisterState();
    unsigned leaf7 = 0;
    if (!__get_cpuid_count(7, 0, &eax, &leaf7, &ecx, &edx) || !HasBits(leaf7, AvxLeaf7) || !HasBits(state, YmmState))
        return targets;
    targets |= HWY_AVX2;
    if (HasBits(leaf7, Avx512) && HasBits(state, ZmmState))
        targets |= HWY_AVX3;
    return targets;
#else
    // Elsewhere the kernel is built for the baseline alone.
    return HWY_STATIC_TARGET | HWY_SCALAR;
#endif
}

} // namespace potential
