#include "core/render_pass.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace potential {
namespace {

// A canvas in memory that records what the pass does to it and delivers
// queued input when the pass pumps.
class FakeHost : public RenderHost {
public:
    // Stored levels are masked to 0 to 255, so -1 cannot be mistaken for a drawn pixel.
    static constexpr int Untouched = -1;

    FakeHost(int width, int height) : size{width, height}, pixels(static_cast<std::size_t>(width * height), Untouched)
    {
    }

    bool SaveAndValidate() override
    {
        ++saves;
        return saveSucceeds;
    }
    const ParameterSet& Parameters() const override { return parameters; }
    bool FindCanvas() override { return canvasExists; }
    CanvasSize GetCanvasSize() override { return size; }
    bool ObtainSurface() override
    {
        if (surfaceAvailable)
            ++surfacesHeld;
        return surfaceAvailable;
    }
    void SetPixel(int x, int y, GreyColour colour) override
    {
        EXPECT_EQ(surfacesHeld, 1) << "pixel set without a surface";
        EXPECT_EQ(colour & 0xFFu, (colour >> 8) & 0xFFu);
        EXPECT_EQ(colour & 0xFFu, (colour >> 16) & 0xFFu);
        if (writes.empty())
            firstWrite = {x, y};
        writes.push_back(y * size.width + x);
        pixels[static_cast<std::size_t>(y * size.width + x)] = static_cast<int>(colour & 0xFFu);
        completedRows = x == size.width - 1 ? y + 1 : completedRows;
    }
    void ReleaseSurface() override
    {
        --surfacesHeld;
        ++releases;
    }
    bool InputPending() override
    {
        looksAtRow.push_back(completedRows);
        return !input.empty();
    }
    bool PumpOne() override
    {
        auto event = std::move(input.front());
        input.pop_front();
        ++pumped;
        return event();
    }
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }

    int Level(int x, int y) const { return pixels[static_cast<std::size_t>(y * size.width + x)]; }
    bool RowUntouched(int y) const
    {
        for (int x = 0; x < size.width; ++x)
            if (Level(x, y) != Untouched)
                return false;
        return true;
    }

    ParameterSet parameters;
    bool saveSucceeds = true;
    bool canvasExists = true;
    bool surfaceAvailable = true;
    CanvasSize size;
    std::vector<int> pixels;
    std::vector<int> writes;
    std::pair<int, int> firstWrite{-1, -1};
    std::vector<int> looksAtRow;
    std::deque<std::function<bool()>> input;
    std::vector<std::string> messages;
    int saves = 0;
    int surfacesHeld = 0;
    int releases = 0;
    int pumped = 0;
    int completedRows = 0;
};

TEST(RenderPass, DefaultsDrawTheMandelbrotSet)
{
    // Each view starts at the point, so pixel (0, 0) maps onto it exactly.
    struct Row {
        double cr, ci;
        std::uint32_t maxIter;
        int level;
    };
    const Row rows[] = {
        {0.0, 0.0, 96, 255},   {-2.0, 0.0, 96, 255}, {-1.0, 0.0, 96, 255}, {0.3, 0.5, 96, 255},
        {-0.75, 0.1, 96, 254}, {0.26, 0.0, 96, 254}, {0.35, 0.0, 96, 221}, {0.4, 0.0, 96, 158},
        {0.5, 0.0, 96, 51},    {0.5, 0.5, 96, 43},   {0.0, 1.1, 96, 24},   {-2.1, 0.0, 96, 0},
        {1.0, 1.0, 96, 0},     {2.0, 2.0, 96, 0},    {0.0, 0.5, 4, 76},    {-0.1, 0.2, 4, 24},
    };
    for (const Row& row : rows) {
        FakeHost host(3, 2);
        host.parameters.m_left = row.cr;
        host.parameters.m_right = row.cr + 1.0;
        host.parameters.m_bottom = row.ci;
        host.parameters.m_top = row.ci + 1.0;
        host.parameters.m_maxIter = row.maxIter;
        RenderPass pass(host);
        pass.OnCalculate();
        EXPECT_EQ(host.Level(0, 0), row.level) << row.cr << " + " << row.ci << "i, limit " << row.maxIter;
    }
}

TEST(RenderPass, ImaginaryAxisPointsDown)
{
    // Bottom 0, Top 2: row 0 lies on the real axis, the last row near 2i.
    FakeHost host(40, 40);
    // The steps are 4 / 40 = 0.1 across and 2 / 40 = 0.05 down, so column 10 stands for -1 and row
    // 39 for 1.95i.
    host.parameters.m_left = -2.0;
    host.parameters.m_right = 2.0;
    host.parameters.m_bottom = 0.0;
    host.parameters.m_top = 2.0;
    RenderPass pass(host);
    pass.OnCalculate();
    EXPECT_EQ(host.Level(10, 0), 255); // -1 + 0i
    EXPECT_EQ(host.Level(10, 39), 0);  // -1 + 1.95i
    EXPECT_EQ(host.writes.size(), 40u * 40u);
    EXPECT_EQ(host.firstWrite, std::make_pair(0, 0));
    EXPECT_TRUE(std::is_sorted(host.writes.begin(), host.writes.end())) << "pixels go left to right, rows top down";
    EXPECT_FALSE(pass.IsRunning());
    EXPECT_EQ(host.releases, 1);
    EXPECT_TRUE(host.messages.empty());
}

TEST(RenderPass, LooksAtInputAfterEvery32ndRowOnly)
{
    FakeHost host(5, 100); // the last band of 4 rows gets no look
    RenderPass pass(host);
    pass.OnCalculate();
    // With no input queued, each look ends at once and leaves a single entry. The entry 32 means
    // that rows 0 to 31 were complete before the look.
    EXPECT_EQ(host.looksAtRow, (std::vector<int>{32, 64, 96}));
}

TEST(RenderPass, SecondCalculateStopsAtTheEndOfTheBandAndAThirdStartsAgain)
{
    FakeHost host(8, 100);
    RenderPass pass(host);
    host.input.push_back([&] {
        pass.OnCalculate();
        return true;
    });
    host.input.push_back([&] { return true; }); // waits until the pass has returned
    pass.OnCalculate();

    EXPECT_FALSE(pass.IsRunning());
    EXPECT_EQ(host.saves, 1) << "the Calculate handled inside the pass must not start another";
    EXPECT_EQ(host.pumped, 1) << "the drain ends as soon as the flag is cleared";
    EXPECT_EQ(host.input.size(), 1u);
    EXPECT_EQ(host.releases, 1);
    for (int y = 0; y < 32; ++y)
        EXPECT_FALSE(host.RowUntouched(y)) << y;
    for (int y = 32; y < 100; ++y)
        EXPECT_TRUE(host.RowUntouched(y)) << y;

    host.input.clear();
    host.writes.clear();
    pass.OnCalculate();
    EXPECT_EQ(host.saves, 2);
    EXPECT_EQ(host.writes.front(), 0) << "a new pass starts from the top row";
    EXPECT_EQ(host.writes.size(), 800u);
    for (int y = 0; y < 100; ++y)
        EXPECT_FALSE(host.RowUntouched(y)) << y;
}

TEST(RenderPass, NewPassPaintsOverWithoutClearing)
{
    FakeHost host(4, 64);
    std::fill(host.pixels.begin(), host.pixels.end(), 7);
    RenderPass pass(host);
    host.input.push_back([&] {
        pass.OnCalculate();
        return true;
    });
    pass.OnCalculate();
    EXPECT_EQ(host.Level(0, 31), 0); // drawn: far outside the set
    EXPECT_EQ(host.Level(0, 32), 7); // the old picture stays below the stop
}

TEST(RenderPass, OtherInputIsDrainedAndAFalsePumpStops)
{
    FakeHost host(4, 100);
    RenderPass pass(host);
    host.input.assign(3, [] { return true; });
    host.input.push_back([] { return false; }); // the quit message
    pass.OnCalculate();
    // A pass over 100 rows looks for input after at most three bands, so pumping one event per
    // look could not reach four: the whole queue is drained at the first look.
    EXPECT_EQ(host.pumped, 4);
    EXPECT_TRUE(host.input.empty());
    EXPECT_FALSE(host.RowUntouched(31));
    EXPECT_TRUE(host.RowUntouched(32));
    EXPECT_FALSE(pass.IsRunning());
    EXPECT_EQ(host.releases, 1);
}

TEST(RenderPass, FailedSaveDrawsAndShowsNothing)
{
    FakeHost host(4, 4);
    host.saveSucceeds = false;
    RenderPass pass(host);
    pass.OnCalculate();
    EXPECT_TRUE(host.writes.empty());
    EXPECT_TRUE(host.messages.empty());
    // The pass ends before it obtains a surface, so there is nothing to release.
    EXPECT_EQ(host.releases, 0);
    EXPECT_EQ(host.surfacesHeld, 0);
    EXPECT_FALSE(pass.IsRunning());
}

TEST(RenderPass, EachFailureShowsItsTextAndReleasesWhatItHeld)
{
    struct Row {
        const char* name;
        bool canvas;
        CanvasSize size;
        bool surface;
        std::string message;
    };
    const Row rows[] = {
        {"no canvas",
         false,
         {10, 10},
         true,
         "Something has gone horribly wrong; can't find the window!\nPlease restart the program."},
        {"zero width",
         true,
         {0, 10},
         true,
         "Somehow the window width is 0.\nThat's a problem.\nPlease restart the program."},
        {"zero height",
         true,
         {10, 0},
         true,
         "Somehow the window width is 0.\nThat's a problem.\nPlease restart the program."},
        {"no surface",
         true,
         {10, 10},
         false,
         "Failure, failure, failure!\nCan't get a device context!\nPlease restart the program."},
    };
    for (const Row& row : rows) {
        FakeHost host(10, 10);
        host.canvasExists = row.canvas;
        host.size = row.size;
        host.surfaceAvailable = row.surface;
        RenderPass pass(host);
        pass.OnCalculate();
        ASSERT_EQ(host.messages.size(), 1u) << row.name;
        EXPECT_EQ(host.messages[0], row.message) << row.name;
        EXPECT_TRUE(host.writes.empty()) << row.name;
        EXPECT_EQ(host.surfacesHeld, 0) << row.name;
        EXPECT_FALSE(pass.IsRunning()) << row.name;
    }
}

TEST(RenderPass, SingleRowAndSingleColumnCanvases)
{
    // A height of 33 puts one row beyond a full band, and the other two sizes never fill a band.
    // At width 1 every write completes a row.
    for (CanvasSize size : {CanvasSize{1, 1}, CanvasSize{1, 33}, CanvasSize{37, 1}}) {
        FakeHost host(size.width, size.height);
        RenderPass pass(host);
        pass.OnCalculate();
        EXPECT_EQ(host.writes.size(), static_cast<std::size_t>(size.width * size.height));
        // No untouched pixel, together with a write count equal to the area, means that each pixel
        // was set exactly once.
        EXPECT_EQ(std::count(host.pixels.begin(), host.pixels.end(), FakeHost::Untouched), 0);
    }
}

} // namespace
} // namespace potential
