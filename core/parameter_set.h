#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace potential {

// Indices of the four source texts, in the order the kernel takes them.
enum SourceIndex { SourceZr = 0, SourceZi = 1, SourceCr = 2, SourceCi = 3, SourceCount = 4 };

// The values a render pass reads; the defaults are the program's built-in ones.
struct ParameterSet {
    double m_top = 2.1;
    double m_left = -2.1;
    double m_right = 2.1;
    double m_bottom = -2.1;
    std::array<std::string, SourceCount> m_source{"0", "0", "r", "i"};
    double m_radius = 1000.0;
    std::uint32_t m_maxIter = 96;
    double m_intensity = 200.0;
};

} // namespace potential
