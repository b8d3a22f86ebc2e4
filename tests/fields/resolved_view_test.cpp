// One resolution of a view: texts to parameters, sources, "auto" and the
// texts recorded; and the cache that samples each view's "auto" once.

#include "core/number_text.h"
#include "fields/outside_texts.h"
#include "fields/resolved_view.h"
#include "core/pixel_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace potential::fields {
namespace {

ViewResolution Resolve(const FieldTexts& texts, const PictureWindow& window)
{
    AutoIntensityCache fresh;
    return ResolveView(texts, window, RecordedTexts::AsGiven, fresh);
}

std::string IntensityText(const ViewResolution& resolution)
{
    return resolution.view ? resolution.view->texts.at(FieldId::Intensity) : std::string("(error)");
}

TEST(ResolveView, PutsTheChosenNumberInPlaceOfAuto)
{
    FieldTexts texts = InitialFieldTexts();
    texts[FieldId::Intensity] = "auto";
    const ViewResolution chosen = Resolve(texts, PictureWindow::Whole(64, 64));
    ASSERT_TRUE(chosen.view);
    EXPECT_TRUE(chosen.view->intensity.asked);
    ASSERT_TRUE(chosen.view->intensity.chosen);
    EXPECT_EQ(IntensityText(chosen), ShortestRealText(*chosen.view->intensity.chosen));
    // The parameters are what saving the recorded texts gives.
    const SavedFields saved = SaveFieldTexts(chosen.view->texts);
    ASSERT_FALSE(saved.error);
    EXPECT_EQ(saved.parameters.m_intensity, chosen.view->parameters.m_intensity);
    EXPECT_EQ(chosen.view->parameters.m_intensity, *chosen.view->intensity.chosen);

    // Inside the main cardioid nothing escapes: the initial text stays.
    for (const FieldId id : {FieldId::Left, FieldId::Bottom})
        texts[id] = "-0.1";
    for (const FieldId id : {FieldId::Right, FieldId::Top})
        texts[id] = "0.1";
    const ViewResolution inside = Resolve(texts, PictureWindow::Whole(64, 64));
    ASSERT_TRUE(inside.view);
    EXPECT_TRUE(inside.view->intensity.asked);
    EXPECT_FALSE(inside.view->intensity.chosen);
    EXPECT_EQ(IntensityText(inside), InitialFieldTexts().at(FieldId::Intensity));

    // Another field's error is the one reported, before any sample.
    texts[FieldId::MaxIter] = "3";
    const ViewResolution refused = Resolve(texts, PictureWindow::Whole(64, 64));
    EXPECT_FALSE(refused.view);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->option, "--maxiter");

    // Only the exact text asks; any other is a number to scan.
    texts[FieldId::MaxIter] = "96";
    texts[FieldId::Intensity] = "Auto";
    const ViewResolution other = Resolve(texts, PictureWindow::Whole(64, 64));
    ASSERT_TRUE(other.error);
    EXPECT_EQ(other.error->option, "--intensity");
}

// The grey levels of a side x side picture of the view, pixel by pixel.
std::vector<std::uint8_t> Levels(const ResolvedView& view, int side)
{
    const PixelPipeline pipeline = MakePixelPipeline(view.parameters, view.sources, side, side);
    std::vector<std::uint8_t> levels;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            levels.push_back(pipeline.LevelAt(x, pipeline.plane.ImagAt(y)));
    }
    return levels;
}

TEST(ResolveView, AnAutoLimitDrawsThePictureOfTheLargestLimit)
{
    const struct {
        const char* name;
        FieldTexts texts;
    } cases[] = {
        {"the defaults", {}},
        {"the boundary zoom, a given intensity",
         {{FieldId::Left, "-0.744143887037151"},
          {FieldId::Right, "-0.743143887037151"},
          {FieldId::Bottom, "0.13132590420533"},
          {FieldId::Top, "0.13232590420533"},
          {FieldId::Intensity, "1e15"}}},
        {"the tip of c = i at width 1e-7, auto intensity",
         {{FieldId::Left, "-5e-8"},
          {FieldId::Right, "5e-8"},
          {FieldId::Bottom, "0.99999995"},
          {FieldId::Top, "1.00000005"},
          {FieldId::Intensity, "auto"}}},
        {"a Julia set, a small radius",
         {{FieldId::Zr, "r"},
          {FieldId::Zi, "i"},
          {FieldId::Cr, "-0.8"},
          {FieldId::Ci, "0.156"},
          {FieldId::Radius, "2"},
          {FieldId::Intensity, "auto"}}},
        {"inside the cardioid: nothing escapes",
         {{FieldId::Left, "-0.1"},
          {FieldId::Right, "0.1"},
          {FieldId::Bottom, "-0.1"},
          {FieldId::Top, "0.1"},
          {FieldId::Intensity, "auto"}}},
    };
    constexpr int Side = 48;
    for (const auto& c : cases) {
        FieldTexts automatic = c.texts;
        automatic[FieldId::MaxIter] = "auto";
        FieldTexts largest = c.texts;
        largest[FieldId::MaxIter] = "32767";
        const ViewResolution chosen = Resolve(automatic, PictureWindow::Whole(Side, Side));
        const ViewResolution reference = Resolve(largest, PictureWindow::Whole(Side, Side));
        ASSERT_TRUE(chosen.view && reference.view) << c.name;
        EXPECT_TRUE(chosen.view->iterationLimitAsked) << c.name;
        EXPECT_FALSE(reference.view->iterationLimitAsked) << c.name;
        // Recorded as the number it came to, which saves back to it.
        const std::uint32_t limit = chosen.view->parameters.m_maxIter;
        EXPECT_GE(limit, 4u) << c.name;
        EXPECT_LT(limit, 32767u) << c.name;
        EXPECT_EQ(chosen.view->texts.at(FieldId::MaxIter), IntegerText(limit)) << c.name;
        EXPECT_EQ(SaveFieldTexts(chosen.view->texts).parameters.m_maxIter, limit) << c.name;
        // The intensity is chosen at the largest limit, and every pixel is
        // the one the largest limit gives.
        EXPECT_EQ(chosen.view->parameters.m_intensity, reference.view->parameters.m_intensity) << c.name;
        EXPECT_EQ(Levels(*chosen.view, Side), Levels(*reference.view, Side)) << c.name;
    }
    // Only the exact text asks; a refused one keeps the field's message.
    const ViewResolution other = Resolve({{FieldId::MaxIter, "Auto"}}, PictureWindow::Whole(8, 8));
    ASSERT_TRUE(other.error);
    EXPECT_EQ(other.error->option, "--maxiter");
}

TEST(ResolveView, EveryWindowOfAPictureGetsTheWholePicturesNumber)
{
    FieldTexts whole = InitialFieldTexts();
    whole[FieldId::Left] = "-0.8";
    whole[FieldId::Right] = "-0.7";
    whole[FieldId::Bottom] = "0.05";
    whole[FieldId::Top] = "0.15";
    whole[FieldId::Intensity] = "auto";
    const ViewResolution picture = Resolve(whole, PictureWindow::Whole(1024, 1024));
    const ViewResolution corner = Resolve(whole, PictureWindow{1024, 1024, 0, 0, 256, 256});
    ASSERT_TRUE(picture.view && picture.view->intensity.chosen);
    EXPECT_EQ(IntensityText(corner), IntensityText(picture));
    // A tile far down a pyramid samples the same view; the sample's points
    // move with the picture's size, so the number may differ a little, but it
    // is one number for every tile of that level.
    const std::int64_t side = std::int64_t{256} << 40;
    const ViewResolution deepTile = Resolve(whole, PictureWindow{side, side, 0, side - 256, 256, 256});
    const ViewResolution otherTile = Resolve(whole, PictureWindow{side, side, side / 2, 512, 256, 256});
    ASSERT_TRUE(deepTile.view && deepTile.view->intensity.chosen);
    EXPECT_EQ(IntensityText(deepTile), IntensityText(otherTile));
}

TEST(ResolveView, ShortestTextsStandForEverySpellingOfAView)
{
    const ViewResolution spelled =
        Resolve({{FieldId::Radius, "1e3"}, {FieldId::Cr, "R"}, {FieldId::Zi, "0.0"}, {FieldId::Top, "21e-1"}},
                PictureWindow::Whole(8, 8));
    AutoIntensityCache cache;
    const ViewResolution shortest =
        ResolveView({{FieldId::Radius, "1e3"}, {FieldId::Cr, "R"}, {FieldId::Zi, "0.0"}, {FieldId::Top, "21e-1"}},
                    PictureWindow::Whole(8, 8), RecordedTexts::Shortest, cache);
    ASSERT_TRUE(spelled.view && shortest.view);
    EXPECT_EQ(spelled.view->texts.at(FieldId::Radius), "1e3");
    EXPECT_EQ(shortest.view->texts, InitialFieldTexts());

    // An infinite edge's shortest text, "inf", is no number to the scan:
    // the texts stay as given.
    const ViewResolution infinite = ResolveView({{FieldId::Top, "1e999"}, {FieldId::Radius, "1e3"}},
                                                PictureWindow::Whole(8, 8), RecordedTexts::Shortest, cache);
    ASSERT_TRUE(infinite.view);
    EXPECT_EQ(infinite.view->texts.at(FieldId::Top), "1e999");
    EXPECT_EQ(infinite.view->texts.at(FieldId::Radius), "1e3");
}

// A cache whose sample only counts, and says which view it was asked for.
struct CountingCache {
    std::atomic<int> samples{0};
    AutoIntensityCache cache;

    explicit CountingCache(std::size_t capacity)
        : cache(capacity, [this](const ParameterSet& parameters, const PictureWindow& window) {
              ++samples;
              return std::optional<double>(parameters.m_top + static_cast<double>(window.pictureWidth));
          })
    {
    }
};

FieldTexts AutoView(std::string top)
{
    return {{FieldId::Top, std::move(top)}, {FieldId::Intensity, "auto"}};
}

TEST(AutoIntensityCache, SamplesAViewOnceHoweverItIsSpelled)
{
    CountingCache counting(4);
    const PictureWindow window = PictureWindow::Whole(256, 256);
    const ViewResolution first = ResolveView(AutoView("2.1"), window, RecordedTexts::AsGiven, counting.cache);
    const ViewResolution again = ResolveView(AutoView("21e-1"), window, RecordedTexts::AsGiven, counting.cache);
    EXPECT_EQ(counting.samples, 1);
    ASSERT_TRUE(first.view && again.view);
    EXPECT_EQ(IntensityText(first), "258.1");
    EXPECT_EQ(IntensityText(again), "258.1");
    // A number asks for no sample at all.
    ResolveView({{FieldId::Intensity, "5"}}, window, RecordedTexts::AsGiven, counting.cache);
    EXPECT_EQ(counting.samples, 1);
}

TEST(AutoIntensityCache, KeepsDistinctViewsAndWindowsApart)
{
    CountingCache counting(8);
    const PictureWindow window = PictureWindow::Whole(256, 256);
    EXPECT_EQ(IntensityText(ResolveView(AutoView("1"), window, RecordedTexts::AsGiven, counting.cache)), "257");
    EXPECT_EQ(IntensityText(ResolveView(AutoView("2"), window, RecordedTexts::AsGiven, counting.cache)), "258");
    // -0 and +0 are different doubles, so different views.
    ResolveView(AutoView("0"), window, RecordedTexts::AsGiven, counting.cache);
    ResolveView(AutoView("-0"), window, RecordedTexts::AsGiven, counting.cache);
    EXPECT_EQ(IntensityText(
                  ResolveView(AutoView("1"), PictureWindow::Whole(512, 512), RecordedTexts::AsGiven, counting.cache)),
              "513");
    // A source of the same kind is the same view, however written.
    FieldTexts source = AutoView("1");
    source[FieldId::Cr] = "R";
    ResolveView(source, window, RecordedTexts::AsGiven, counting.cache);
    EXPECT_EQ(counting.samples, 5);
    source[FieldId::Cr] = "0.25";
    ResolveView(source, window, RecordedTexts::AsGiven, counting.cache);
    EXPECT_EQ(counting.samples, 6);
}

TEST(AutoIntensityCache, ForgetsTheLeastRecentlyUsedViewBeyondItsBound)
{
    CountingCache counting(2);
    const PictureWindow window = PictureWindow::Whole(256, 256);
    const auto resolve = [&](const char* top) {
        ResolveView(AutoView(top), window, RecordedTexts::AsGiven, counting.cache);
    };
    resolve("1");
    resolve("2");
    resolve("1"); // 1 is now the most recent
    resolve("3"); // forgets 2
    EXPECT_EQ(counting.cache.Size(), 2u);
    EXPECT_EQ(counting.samples, 3);
    resolve("1");
    EXPECT_EQ(counting.samples, 3);
    resolve("2");
    EXPECT_EQ(counting.samples, 4);
    EXPECT_EQ(counting.cache.Size(), 2u);
}

TEST(AutoIntensityCache, ThreadsAskingForOneViewShareOneSample)
{
    CountingCache counting(4);
    std::vector<std::thread> threads;
    std::atomic<int> agreed{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            const ViewResolution resolved =
                ResolveView(AutoView("2.1"), PictureWindow::Whole(256, 256), RecordedTexts::AsGiven, counting.cache);
            if (IntensityText(resolved) == "258.1")
                ++agreed;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(agreed, 8);
    EXPECT_EQ(counting.samples, 1);
}

} // namespace
} // namespace potential::fields
