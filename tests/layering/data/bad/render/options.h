#pragma once

#include "picture/writer.h"
#include "serve/route.h"
