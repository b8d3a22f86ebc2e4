#pragma once

#include "core/parameter_set.h"
#include "core/pixel_pipeline.h"
#include "core/source.h"

#include <array>

namespace potential::serve {

// Where the orbits of a view's sample end (the grid an automatic intensity
// looks at), to tell why a view shows one level: escapes the formula
// shades, escapes past counter 1024 (where 2^n is infinite and the potential
// 0, so white at any intensity and limit), other escapes at or past the
// view's limit (the limit makes them "inside"), and orbits that stay inside
// at the largest limit.
struct EscapeCounts {
    int shaded = 0;
    int past1024 = 0;
    int pastLimit = 0;
    int inside = 0;
};

EscapeCounts CountEscapes(const ParameterSet& parameters, const std::array<Source, SourceCount>& sources,
                          const PictureWindow& window);

} // namespace potential::serve
