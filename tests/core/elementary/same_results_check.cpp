// Prints a hash of the correctly rounded results on 800000 fixed arguments
// and the level of pixel (198, 0) of the default 2000 x 2000 picture at
// intensity 11.745166641953547: the same line on every C library and
// platform (wasm_same_results.sh compares a WebAssembly build's with this
// program's).

#include "core/elementary/correctly_rounded.h"
#include "core/parameter_set.h"
#include "core/potential_kernel.h"
#include "core/shading.h"

#include <bit>
#include <cstdint>
#include <cstdio>

namespace {
// A fixed generator, so that no library's distribution is involved.
std::uint64_t g_state = 42;
std::uint64_t Next()
{
    g_state = g_state * 6364136223846793005ull + 1442695040888963407ull;
    return g_state;
}
} // namespace

int main()
{
    using namespace potential;
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&](double v) { hash = (hash ^ std::bit_cast<std::uint64_t>(v)) * 1099511628211ull; };
    for (int i = 0; i < 200000; ++i) {
        const double x = std::bit_cast<double>(Next() >> 1);
        const double t = static_cast<double>(Next() >> 11) * 0x1p-53 * 1456.0 - 746.0;
        mix(CorrectlyRoundedLog10(x));
        mix(CorrectlyRoundedLog(x));
        mix(CorrectlyRoundedExp(t));
        mix(CorrectlyRoundedPow(x, t / 700.0));
    }
    const ParameterSet p;
    const double cr = p.m_left + 198.0 * ((p.m_right - p.m_left) / 2000.0);
    const int level = ShadeGray(ComputePotential(0.0, 0.0, cr, p.m_bottom, p.m_radius, 96), 11.745166641953547);
    std::printf("hash %016llx, pixel (198, 0) level %d\n", static_cast<unsigned long long>(hash), level);
    return 0;
}
