#pragma once

// Stands for a header the build writes.
#define FAKE_VERSION "1.0"
