#include "render/progress_bar.h"

#include <gtest/gtest.h>

namespace potential::render {
namespace {

TEST(ProgressLineTest, ShowsRowsPercentageAndTimeLeft)
{
    EXPECT_EQ(ProgressLine(0, 5000, 0.0), "[                    ]  0/5000 rows  0%  --:--:-- left");
    // A quarter took 20 s, so three quarters take another minute.
    EXPECT_EQ(ProgressLine(1250, 5000, 20.0), "[#####               ]  1250/5000 rows  25%  0:01:00 left");
    EXPECT_EQ(ProgressLine(4999, 5000, 4999.0 * 3.0), "[################### ]  4999/5000 rows  99%  0:00:03 left");
    EXPECT_EQ(ProgressLine(5000, 5000, 7.0), "[####################]  5000/5000 rows  100%  0:00:00 left");
    // Very slow renders are held at the longest time shown.
    EXPECT_EQ(ProgressLine(1, 30000, 3600.0), "[                    ]  1/30000 rows  0%  99:59:59 left");
}

} // namespace
} // namespace potential::render
