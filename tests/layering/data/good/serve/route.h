#pragma once

#include "core/threads/band.h"
