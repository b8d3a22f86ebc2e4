#include "render/options.h"
#include "core/level.h"
