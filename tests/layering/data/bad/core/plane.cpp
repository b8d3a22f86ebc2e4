#include "plane.h"
#include "core/plane.h"
#include "picture/version.h"
