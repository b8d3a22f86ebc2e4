#include "fields/field_rule.h"
#include "picture/writer.h"
#include "serve/route.h"
