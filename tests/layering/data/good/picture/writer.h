#pragma once

#include "core/threads/band.h"
#include "fields/field_rule.h"
