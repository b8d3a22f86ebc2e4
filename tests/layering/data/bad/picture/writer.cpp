#include "fields/field_rule.h"
#include "render/options.h" // a wrong turn
#include "hwy/highway.h"
