#include "band.h"
#include "core/threads/band.h"
