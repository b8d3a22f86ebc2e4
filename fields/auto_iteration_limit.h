#pragma once

#include "fields/outside_texts.h"

#include <cstdint>

namespace potential::fields {

// The MaxIter text that asks for the limit to follow the view, outside the
// dialog (whose field takes integers only).
inline constexpr std::string_view AutoIterationLimitText = AutoIntensityText;

// The iteration limit an MaxIter of "auto" comes to for a view shaded with
// its intensity: the counter from which every pixel still inside the radius
// has the level it would have at any later limit (SettledCounter), within
// the field's 4 to 32767; 32767 where no counter settles them. So the
// picture is the one at limit 32767, pixel for pixel, and never costs more.
std::uint32_t AutoIterationLimit(double intensity, double radius);

} // namespace potential::fields
