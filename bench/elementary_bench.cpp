// The correctly rounded functions against the C library's, a call at a
// time over arguments like the pictures' (and across the range), with the
// share of calls that took the accurate path.
//
//   build/bench/elementary_bench
//   build/bench/elementary_bench --mpfr-run N [SEED]   (N random arguments
//       a function against MPFR, and the fallback rates; exits 1 on any
//       difference)

#include "core/elementary/accurate_path.h"
#include "core/elementary/correctly_rounded.h"
#include "tests/core/elementary/mpfr_oracle.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {
using namespace potential;
using potential::elementary::AccuratePathCalls;

constexpr std::size_t Count = 1 << 16;

std::vector<double> Arguments(double low, double high, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(low, high);
    std::vector<double> out(Count);
    for (double& x : out)
        x = uniform(random);
    return out;
}

double RandomPositive(std::mt19937_64& random)
{
    for (;;) {
        const double x = std::bit_cast<double>(random() >> 1);
        if (x > 0.0 && x <= 1.7976931348623157e308)
            return x;
    }
}

template <class F>
void Run(benchmark::State& state, const std::vector<double>& xs, F f,
         std::uint64_t elementary::AccuratePathCounts::*counter)
{
    const std::uint64_t before = counter != nullptr ? AccuratePathCalls().*counter : 0;
    std::uint64_t calls = 0;
    for (auto _ : state) {
        double sum = 0.0;
        for (const double x : xs)
            sum += f(x);
        benchmark::DoNotOptimize(sum);
        calls += xs.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(calls));
    if (counter != nullptr)
        state.counters["accurate_share"] =
            static_cast<double>(AccuratePathCalls().*counter - before) / static_cast<double>(calls);
}

// m of escaping pixels lies between the radius squared and its square; the
// shading's t between 0 and 700.
const std::vector<double> PotentialM = Arguments(1e6, 1e12, 1);
const std::vector<double> ShadingT = Arguments(-700.0, 0.0, 2);
const std::vector<double> WholeRange = [] {
    std::mt19937_64 random(3);
    std::vector<double> out(Count);
    for (double& x : out)
        x = RandomPositive(random);
    return out;
}();

void Log10Ours(benchmark::State& s)
{
    Run(s, PotentialM, CorrectlyRoundedLog10, &elementary::AccuratePathCounts::log10);
}
void Log10Library(benchmark::State& s)
{
    Run(
        s, PotentialM, [](double x) { return std::log10(x); }, nullptr);
}
void Log10OursWholeRange(benchmark::State& s)
{
    Run(s, WholeRange, CorrectlyRoundedLog10, &elementary::AccuratePathCounts::log10);
}
void LogOursWholeRange(benchmark::State& s)
{
    Run(s, WholeRange, CorrectlyRoundedLog, &elementary::AccuratePathCounts::log);
}
void LogLibraryWholeRange(benchmark::State& s)
{
    Run(
        s, WholeRange, [](double x) { return std::log(x); }, nullptr);
}
void ExpOurs(benchmark::State& s)
{
    Run(s, ShadingT, CorrectlyRoundedExp, &elementary::AccuratePathCounts::exp);
}
void ExpLibrary(benchmark::State& s)
{
    Run(
        s, ShadingT, [](double x) { return std::exp(x); }, nullptr);
}
void PowOurs(benchmark::State& s)
{
    Run(
        s, ShadingT, [](double t) { return CorrectlyRoundedPow(1.7, t); }, &elementary::AccuratePathCounts::pow);
}
void PowLibrary(benchmark::State& s)
{
    Run(
        s, ShadingT, [](double t) { return std::pow(1.7, t); }, nullptr);
}

BENCHMARK(Log10Ours);
BENCHMARK(Log10Library);
BENCHMARK(Log10OursWholeRange);
BENCHMARK(LogOursWholeRange);
BENCHMARK(LogLibraryWholeRange);
BENCHMARK(ExpOurs);
BENCHMARK(ExpLibrary);
BENCHMARK(PowOurs);
BENCHMARK(PowLibrary);

// The long run against MPFR.
int MpfrRun(std::uint64_t n, std::uint64_t seed)
{
    using namespace potential::elementary::test;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> expRange(-746.0, 710.0);
    std::uniform_real_distribution<double> exponent(-760.0, 720.0);
    std::uint64_t failures = 0;
    const auto check = [&](const char* name, double x, double y, double ours, double oracle) {
        if (SameDouble(ours, oracle))
            return;
        ++failures;
        char a[40], b[40], c[40], d[40];
        *std::to_chars(a, a + 39, x, std::chars_format::hex).ptr = 0;
        *std::to_chars(b, b + 39, y, std::chars_format::hex).ptr = 0;
        *std::to_chars(c, c + 39, ours, std::chars_format::hex).ptr = 0;
        *std::to_chars(d, d + 39, oracle, std::chars_format::hex).ptr = 0;
        std::fprintf(stderr, "%s(%s, %s): ours %s, MPFR %s\n", name, a, b, c, d);
    };
    for (std::uint64_t i = 0; i < n; ++i) {
        const double e = expRange(random);
        check("exp", e, 0.0, CorrectlyRoundedExp(e), Reference(mpfr_exp, e));
        const double x = RandomPositive(random);
        check("log", x, 0.0, CorrectlyRoundedLog(x), Reference(mpfr_log, x));
        check("log10", x, 0.0, CorrectlyRoundedLog10(x), Reference(mpfr_log10, x));
        const double base = RandomPositive(random);
        const double logBase = std::log(base);
        const double y = logBase == 0.0 ? 0.5 : exponent(random) / logBase;
        check("pow", base, y, CorrectlyRoundedPow(base, y), Reference(mpfr_pow, base, y));
    }
    const auto calls = AccuratePathCalls();
    std::printf("%llu arguments a function, %llu differences from MPFR\n", static_cast<unsigned long long>(n),
                static_cast<unsigned long long>(failures));
    std::printf("accurate path: exp %llu, log %llu, log10 %llu, pow %llu (shares %.2e %.2e %.2e %.2e)\n",
                static_cast<unsigned long long>(calls.exp), static_cast<unsigned long long>(calls.log),
                static_cast<unsigned long long>(calls.log10), static_cast<unsigned long long>(calls.pow),
                calls.exp / double(n), calls.log / double(n), calls.log10 / double(n), calls.pow / double(n));
    return failures == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--mpfr-run") == 0) {
        std::uint64_t n = 0, seed = 1;
        std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), n);
        if (argc >= 4)
            std::from_chars(argv[3], argv[3] + std::strlen(argv[3]), seed);
        return MpfrRun(n, seed);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
