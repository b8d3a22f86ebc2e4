#pragma once

#include "fields/field_rule.h"
