#include "core/threads/band_loop.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace potential {
namespace {

// A band as index, first row and row count.
using BandRow = std::array<int, 3>;

struct LayoutCase {
    const char* name;
    int height;
    int bandRows;
    std::vector<BandRow> bands;
};

// Every row in one band, in order; the last long band's rows in short ones.
TEST(StreamBandLayout, CutsTheLastLongBandIntoShortOnes)
{
    const LayoutCase cases[] = {
        {"long bands and a short end", 300, 128, {{0, 0, 128}, {1, 128, 128}, {2, 256, 32}, {3, 288, 12}}},
        {"a whole number of long bands",
         256,
         128,
         {{0, 0, 128}, {1, 128, 32}, {2, 160, 32}, {3, 192, 32}, {4, 224, 32}}},
        {"less than one long band", 70, 128, {{0, 0, 32}, {1, 32, 32}, {2, 64, 6}}},
        {"the dialog's bands",
         182,
         32,
         {{0, 0, 32}, {1, 32, 32}, {2, 64, 32}, {3, 96, 32}, {4, 128, 32}, {5, 160, 22}}},
        {"bands under 32 rows", 10, 4, {{0, 0, 4}, {1, 4, 4}, {2, 8, 2}}},
        {"one row", 1, 128, {{0, 0, 1}}},
        {"no rows", 0, 128, {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StreamBandLayout layout(c.height, c.bandRows);
        std::vector<BandRow> bands;
        for (int index = 0; index < layout.Count(); ++index) {
            const Band band = layout.At(index);
            bands.push_back({band.index, band.firstRow, band.rowCount});
        }
        EXPECT_EQ(bands, c.bands);
    }
}

} // namespace
} // namespace potential
