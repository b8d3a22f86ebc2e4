#pragma once

#include <cstdint>

namespace fake {
using Level = std::uint8_t;
}
