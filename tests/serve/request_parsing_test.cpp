// Requests as the server reads them: tile paths, view parameters and their
// canonical key, entity tags.

#include "serve/request_key.h"
#include "serve/tile_address.h"
#include "serve/view_request.h"
#include "fields/field_id.h"

#include <gtest/gtest.h>

namespace potential::serve {
namespace {

// One path and the address it should parse to. In rows where valid is false, the numbers are only
// filler, because the loop skips them.
struct TilePathCase {
    const char* path;
    bool valid;
    int zoom;
    std::int64_t x, y;
};

TEST(TilePath, TakesOnlyTilesInsideTheirLevel)
{
    // Level z has 2^z tiles a side, numbered from 0. Level 3 therefore ends at 7 and refuses 8,
    // and level 44, the deepest accepted, ends at 2^44 - 1 = 17592186044415. The remaining
    // refusals cover signs, a wrong extension, missing, extra or empty parts, a number too large
    // for 64 bits and a trailing slash.
    const TilePathCase cases[] = {
        {"/tile/0/0/0.png", true, 0, 0, 0},
        {"/tile/3/7/5.png", true, 3, 7, 5},
        {"/tile/44/17592186044415/17592186044415.png", true, 44, 17592186044415, 17592186044415},
        {"/tile/0/1/0.png", false, 0, 0, 0},
        {"/tile/3/8/0.png", false, 0, 0, 0},
        {"/tile/45/0/0.png", false, 0, 0, 0},
        {"/tile/-1/0/0.png", false, 0, 0, 0},
        {"/tile/1/+1/0.png", false, 0, 0, 0},
        {"/tile/1/0/0.jpg", false, 0, 0, 0},
        {"/tile/1/0.png", false, 0, 0, 0},
        {"/tile/1/0/0/0.png", false, 0, 0, 0},
        {"/tile/1//0.png", false, 0, 0, 0},
        {"/tile/99999999999999999999/0/0.png", false, 0, 0, 0},
        {"/tile/1/0/0.png/", false, 0, 0, 0},
    };
    for (const TilePathCase& c : cases) {
        const auto address = ParseTilePath(c.path);
        // This must be an ASSERT: the lines below dereference the address, which an unexpected
        // refusal would leave empty.
        ASSERT_EQ(address.has_value(), c.valid) << c.path;
        if (!c.valid)
            continue;
        EXPECT_EQ(address->zoom, c.zoom) << c.path;
        EXPECT_EQ(address->x, c.x) << c.path;
        EXPECT_EQ(address->y, c.y) << c.path;
        EXPECT_TRUE(address->Window().FitsPicture()) << c.path;
    }
    // Tiles are 256 pixels wide, so level 44 spans 256 * 2^44 = 2^52 pixels. The last column
    // starts at 2^52 - 256 and row 3 at 3 * 256 = 768, which needs 64-bit arithmetic throughout.
    const PictureWindow deepest = ParseTilePath("/tile/44/17592186044415/3.png")->Window();
    EXPECT_EQ(deepest.pictureWidth, std::int64_t{1} << 52);
    EXPECT_EQ(deepest.x0, (std::int64_t{1} << 52) - 256);
    EXPECT_EQ(deepest.y0, 768);
}

// Parses with "size" as the one extra name allowed beside the view's own fields. The extras are
// dropped on return, so the tests see only the view or its error.
Parsed<ViewRequest> Parse(const QueryArguments& arguments)
{
    std::map<std::string, std::string> extras;
    return ParseViewRequest(arguments, {"size"}, extras);
}

TEST(ViewRequest, NamesTheFieldOrParameterThatIsWrong)
{
    const struct {
        const char* name;
        QueryArguments arguments;
        const char* message;
    } cases[] = {
        {"field range", {{"maxiter", "3"}}, "--maxiter: Please enter an integer between 4 and 32767."},
        {"unknown", {{"colour", "red"}}, "unknown parameter 'colour'"},
        {"unknown, not UTF-8", {{"\xff", "1"}}, "unknown parameter '\\xFF'"},
        {"twice", {{"top", "1"}, {"top", "2"}}, "--top: given more than once"},
        // The command line's rules for texts from outside: an infinite Top of
        // 2000 bytes was once recorded in a picture --from refuses.
        {"too long", {{"top", "1e999" + std::string(1995, ' ')}}, "--top: a field text has at most 1024 bytes"},
        {"control character", {{"zr", "0\x15touch /tmp/x #"}}, "--zr: A field text cannot hold control characters."},
        {"C1 control", {{"ci", "1\xC2\x9B"}}, "--ci: A field text cannot hold control characters."},
    };
    for (const auto& c : cases) {
        const auto parsed = Parse(c.arguments);
        EXPECT_FALSE(parsed.value) << c.name;
        EXPECT_EQ(parsed.error.message, c.message) << c.name;
    }
    // The first failing field in the dialog's order is the one named.
    const auto both = Parse({{"intensity", "x"}, {"top", "x"}});
    ASSERT_FALSE(both.value);
    EXPECT_TRUE(both.error.message.starts_with("--top: ")) << both.error.message;
}

TEST(ViewRequest, EqualViewsShareOneKeyWhateverTheirSpelling)
{
    const PictureWindow window = PictureWindow::Whole(256, 256);
    // A failed parse is recorded by the EXPECT, which does not stop the test, so an empty string
    // is returned instead of dereferencing a missing view.
    const auto key = [&](const QueryArguments& arguments) {
        const auto parsed = Parse(arguments);
        EXPECT_TRUE(parsed.value) << parsed.error.message;
        return parsed.value ? RequestKey("tile", window, *parsed.value) : std::string();
    };
    const std::string defaults = key({});
    EXPECT_EQ(key({{"radius", "1e3"}}), defaults);
    EXPECT_EQ(key({{"radius", "1000.000"}, {"cr", "R"}, {"zi", "0.0"}}), defaults);
    // Spelling is normalised but the value is not rounded: a radius differing only in the seventh
    // decimal must keep its own key, or it would be served another view's picture.
    EXPECT_NE(key({{"radius", "1000.0000001"}}), defaults);
    EXPECT_NE(key({{"cr", "i"}}), defaults);
    EXPECT_NE(EntityTag(key({{"maxiter", "97"}})), EntityTag(defaults));
    // The view is the default one and only the window differs, so the window has to be part of the
    // key.
    EXPECT_NE(RequestKey("tile", PictureWindow{512, 512, 256, 0, 256, 256}, *Parse({}).value), defaults);
}

TEST(ViewRequest, CanonicalTextsAreTheDefaultTextsForTheDefaultView)
{
    const auto parsed = Parse({{"top", "21e-1"}, {"ci", "I"}});
    ASSERT_TRUE(parsed.value);
    const auto& texts = parsed.value->texts;
    EXPECT_EQ(texts.at(fields::FieldId::Top), "2.1");
    EXPECT_EQ(texts.at(fields::FieldId::Left), "-2.1");
    EXPECT_EQ(texts.at(fields::FieldId::Ci), "i");
    EXPECT_EQ(texts.at(fields::FieldId::Radius), "1000");
    EXPECT_EQ(texts.at(fields::FieldId::MaxIter), "96");
}

TEST(EntityTag, IfNoneMatchFindsTheTagInAList)
{
    const std::string tag = EntityTag("key");
    // The tag includes its two double quotes, leaving 32 characters between them.
    EXPECT_EQ(tag.size(), 34u);
    EXPECT_TRUE(IfNoneMatchNames(tag, tag));
    EXPECT_TRUE(IfNoneMatchNames("\"other\", " + tag, tag));
    // If-None-Match uses weak comparison, so a W/ prefix does not prevent a match.
    EXPECT_TRUE(IfNoneMatchNames("W/" + tag, tag));
    EXPECT_TRUE(IfNoneMatchNames("*", tag));
    EXPECT_FALSE(IfNoneMatchNames("\"other\"", tag));
    EXPECT_FALSE(IfNoneMatchNames("", tag));
    // Without its opening quote the text is no longer an entity tag, so a plain substring search
    // would not do.
    EXPECT_FALSE(IfNoneMatchNames(tag.substr(1), tag));
}

} // namespace
} // namespace potential::serve
