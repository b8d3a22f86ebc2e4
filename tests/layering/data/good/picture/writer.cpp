#include "writer.h"

#include "core/level.h"
#include "picture/version.h"
#include "picture/writer.h"
