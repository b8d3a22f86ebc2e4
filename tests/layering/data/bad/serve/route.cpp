#include "route.h"
#include "../render/options.h"
