// Prints a hash of the correctly rounded results on 800000 fixed arguments,
// one of every potential and level of three small pictures, and the level of
// pixel (198, 0) of the default 2000 x 2000 picture at intensity
// 11.745166641953547: the same line on every C library and platform
// (wasm_same_results.sh and musl_same_results.sh compare a WebAssembly and a
// musl build's with this program's).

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
    // Pictures of 160 x 160 pixels: the default view, a boundary view deep
    // enough for the accurate paths' rare cases, and a Julia set.
    struct Picture {
        double left, right, bottom, top, intensity;
        std::int32_t maxIter;
        bool julia;
    };
    const Picture pictures[] = {{-2.1, 2.1, -2.1, 2.1, 200.0, 96, false},
                                {-0.75, -0.74, 0.1, 0.11, 3.17, 1000, false},
                                {-1.6, 1.6, -1.6, 1.6, 11.745166641953547, 200, true}};
    std::uint64_t pictureHash = 1469598103934665603ull;
    constexpr int Side = 160;
    for (const Picture& picture : pictures) {
        for (int row = 0; row < Side; ++row) {
            for (int column = 0; column < Side; ++column) {
                const double x = picture.left + column * ((picture.right - picture.left) / Side);
                const double y = picture.bottom + row * ((picture.top - picture.bottom) / Side);
                const double potential = picture.julia ? ComputePotential(x, y, -0.8, 0.156, 1000.0, picture.maxIter)
                                                       : ComputePotential(0.0, 0.0, x, y, 1000.0, picture.maxIter);
                pictureHash = (pictureHash ^ std::bit_cast<std::uint64_t>(potential)) * 1099511628211ull;
                pictureHash = (pictureHash ^ ShadeGray(potential, picture.intensity)) * 1099511628211ull;
            }
        }
    }
    const ParameterSet p;
    const double cr = p.m_left + 198.0 * ((p.m_right - p.m_left) / 2000.0);
    const int level = ShadeGray(ComputePotential(0.0, 0.0, cr, p.m_bottom, p.m_radius, 96), 11.745166641953547);
    std::printf("hash %016llx, pictures %016llx, pixel (198, 0) level %d\n", static_cast<unsigned long long>(hash),
                static_cast<unsigned long long>(pictureHash), level);
    return 0;
}
