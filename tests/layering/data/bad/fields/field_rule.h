#pragma once

#include "core/plane.h"
