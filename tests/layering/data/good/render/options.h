#pragma once

#include "picture/writer.h"
