#include "fields/field_id.h"
#include "fields/data_exchange.h"
#include "fields/field_table.h"
#include "fields/field_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace potential::fields {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

const std::string RadiusRange = "Please enter a number between 2 and 1000000000.";
const std::string MaxIterRange = "Please enter an integer between 4 and 32767.";
const std::string NotANumber(NotANumberMessage);
const std::string NotAPositiveInteger(NotAPositiveIntegerMessage);

// Field texts held by field; remembers what the exchange read and wrote.
class FakeFields : public FieldAccess {
public:
    explicit FakeFields(FieldTexts texts = {}) : m_texts(std::move(texts)) {}

    std::string Text(FieldId field) const override
    {
        m_read.push_back(field);
        return m_texts.at(field);
    }
    void SetText(FieldId field, const std::string& text) override
    {
        m_written.push_back(field);
        m_texts[field] = text;
    }

    const FieldTexts& Texts() const { return m_texts; }
    const std::vector<FieldId>& Read() const { return m_read; }
    const std::vector<FieldId>& Written() const { return m_written; }

private:
    FieldTexts m_texts;
    mutable std::vector<FieldId> m_read;
    std::vector<FieldId> m_written;
};

// A valid picture whose every member differs from the defaults, so a case
// shows which members a save reached.
FieldTexts PictureTexts()
{
    return {{FieldId::Top, "1.5"},  {FieldId::Left, "-2"},     {FieldId::Right, "1"},     {FieldId::Bottom, "-1.5"},
            {FieldId::Zr, "r"},     {FieldId::Zi, "i"},        {FieldId::Cr, "-0.8"},     {FieldId::Ci, "0.156"},
            {FieldId::Radius, "4"}, {FieldId::MaxIter, "256"}, {FieldId::Intensity, "50"}};
}
const std::array<std::string, SourceCount> PictureSources{"r", "i", "-0.8", "0.156"};

std::uint64_t Bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// Doubles are compared bit for bit, so -0 differs from +0.
void ExpectSameParameters(const ParameterSet& actual, const ParameterSet& expected)
{
    EXPECT_EQ(Bits(actual.m_top), Bits(expected.m_top)) << "m_top " << actual.m_top;
    EXPECT_EQ(Bits(actual.m_left), Bits(expected.m_left)) << "m_left " << actual.m_left;
    EXPECT_EQ(Bits(actual.m_right), Bits(expected.m_right)) << "m_right " << actual.m_right;
    EXPECT_EQ(Bits(actual.m_bottom), Bits(expected.m_bottom)) << "m_bottom " << actual.m_bottom;
    EXPECT_EQ(actual.m_source, expected.m_source);
    EXPECT_EQ(Bits(actual.m_radius), Bits(expected.m_radius)) << "m_radius " << actual.m_radius;
    EXPECT_EQ(actual.m_maxIter, expected.m_maxIter);
    EXPECT_EQ(Bits(actual.m_intensity), Bits(expected.m_intensity)) << "m_intensity " << actual.m_intensity;
}

struct FormCase {
    const char* name;
    std::vector<std::pair<FieldId, std::string>> edits;     // changes to the picture's texts
    std::optional<std::pair<FieldId, std::string>> failure; // the field and its message
    ParameterSet expected;                                  // the save starts from the defaults
};

void PrintTo(const FormCase& row, std::ostream* os)
{
    *os << row.name;
}

class FormSave : public testing::TestWithParam<FormCase> {};

TEST_P(FormSave, StopsAtTheFirstFailingStep)
{
    const FormCase& row = GetParam();
    FieldTexts texts = PictureTexts();
    for (const auto& [field, text] : row.edits)
        texts[field] = text;
    FakeFields fields(texts);
    ParameterSet parameters;

    DataExchange exchange(fields, true);
    ExchangeParameters(exchange, parameters);

    if (row.failure) {
        ASSERT_TRUE(exchange.Failed());
        EXPECT_EQ(exchange.Failure()->field, row.failure->first);
        EXPECT_EQ(exchange.Failure()->message, row.failure->second);
    } else {
        EXPECT_FALSE(exchange.Failed()) << exchange.Failure()->message;
    }
    ExpectSameParameters(parameters, row.expected);
    // The save reads fields; it never rewrites what the user typed.
    EXPECT_TRUE(fields.Written().empty());
    EXPECT_EQ(fields.Texts(), texts);
}

std::string Blanks(std::size_t count)
{
    return std::string(count, ' ');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormSave,
    testing::Values(
        FormCase{"AllValid", {}, std::nullopt, {1.5, -2, 1, -1.5, PictureSources, 4, 256, 50}},
        FormCase{"TopMinusZero", {{FieldId::Top, "-0"}}, std::nullopt, {-0.0, -2, 1, -1.5, PictureSources, 4, 256, 50}},
        FormCase{"TopPointOnlySavesNothing", {{FieldId::Top, "."}}, std::pair{FieldId::Top, NotANumber}, {}},
        FormCase{"TopEmpty", {{FieldId::Top, ""}}, std::pair{FieldId::Top, NotANumber}, {}},
        FormCase{"Left399BlanksThenDigit",
                 {{FieldId::Left, Blanks(399) + "5"}},
                 std::pair{FieldId::Left, NotANumber},
                 {.m_top = 1.5}},
        FormCase{"Left398BlanksThenDigit",
                 {{FieldId::Left, Blanks(398) + "5"}},
                 std::nullopt,
                 {1.5, 5, 1, -1.5, PictureSources, 4, 256, 50}},
        FormCase{"BottomBeforeRadiusDespiteTabOrder",
                 {{FieldId::Bottom, "x"}, {FieldId::Radius, "1"}},
                 std::pair{FieldId::Bottom, NotANumber},
                 {.m_top = 1.5, .m_left = -2, .m_right = 1}},
        FormCase{"SourcesSavedAsTyped",
                 {{FieldId::Zr, ""}, {FieldId::Zi, "  r"}, {FieldId::Cr, "R "}, {FieldId::Ci, "not a number, 1e999"}},
                 std::nullopt,
                 {1.5, -2, 1, -1.5, {"", "  r", "R ", "not a number, 1e999"}, 4, 256, 50}},
        FormCase{"RadiusEmptyAfterEarlierFieldsSaved",
                 {{FieldId::Radius, ""}},
                 std::pair{FieldId::Radius, NotANumber},
                 {.m_top = 1.5, .m_left = -2, .m_right = 1, .m_bottom = -1.5, .m_source = PictureSources}},
        FormCase{"RadiusBelowRangeStaysInMember",
                 {{FieldId::Radius, "1"}},
                 std::pair{FieldId::Radius, RadiusRange},
                 {1.5, -2, 1, -1.5, PictureSources, 1}},
        FormCase{
            "RadiusLowerBound", {{FieldId::Radius, "2"}}, std::nullopt, {1.5, -2, 1, -1.5, PictureSources, 2, 256, 50}},
        FormCase{"RadiusUpperBound",
                 {{FieldId::Radius, "1000000000"}},
                 std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 1e9, 256, 50}},
        FormCase{"RadiusUpperBoundAsExponent",
                 {{FieldId::Radius, "1e9"}},
                 std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 1e9, 256, 50}},
        FormCase{"RadiusJustAboveRange",
                 {{FieldId::Radius, "1000000000.5"}},
                 std::pair{FieldId::Radius, RadiusRange},
                 {1.5, -2, 1, -1.5, PictureSources, 1000000000.5}},
        FormCase{"RadiusInfinite",
                 {{FieldId::Radius, "1e999"}},
                 std::pair{FieldId::Radius, RadiusRange},
                 {1.5, -2, 1, -1.5, PictureSources, Infinity}},
        FormCase{"RadiusBeforeMaxIter",
                 {{FieldId::Radius, "abc"}, {FieldId::MaxIter, "3"}},
                 std::pair{FieldId::Radius, NotANumber},
                 {.m_top = 1.5, .m_left = -2, .m_right = 1, .m_bottom = -1.5, .m_source = PictureSources}},
        FormCase{"MaxIterBelowRange",
                 {{FieldId::MaxIter, "3"}},
                 std::pair{FieldId::MaxIter, MaxIterRange},
                 {1.5, -2, 1, -1.5, PictureSources, 4, 3}},
        FormCase{"MaxIterAboveRange",
                 {{FieldId::MaxIter, "32768"}},
                 std::pair{FieldId::MaxIter, MaxIterRange},
                 {1.5, -2, 1, -1.5, PictureSources, 4, 32768}},
        FormCase{
            "MaxIterLowerBound", {{FieldId::MaxIter, "4"}}, std::nullopt, {1.5, -2, 1, -1.5, PictureSources, 4, 4, 50}},
        FormCase{"MaxIterUpperBound",
                 {{FieldId::MaxIter, "32767"}},
                 std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 32767, 50}},
        FormCase{"MaxIterEmpty",
                 {{FieldId::MaxIter, ""}},
                 std::pair{FieldId::MaxIter, NotAPositiveInteger},
                 {1.5, -2, 1, -1.5, PictureSources, 4}},
        FormCase{"MaxIterBlanks",
                 {{FieldId::MaxIter, "   "}},
                 std::pair{FieldId::MaxIter, NotAPositiveInteger},
                 {1.5, -2, 1, -1.5, PictureSources, 4}},
        FormCase{"MaxIterLetters",
                 {{FieldId::MaxIter, "many"}},
                 std::pair{FieldId::MaxIter, NotAPositiveInteger},
                 {1.5, -2, 1, -1.5, PictureSources, 4}},
        FormCase{"MaxIterNegativeIsARangeError",
                 {{FieldId::MaxIter, "-5"}},
                 std::pair{FieldId::MaxIter, MaxIterRange},
                 {1.5, -2, 1, -1.5, PictureSources, 4, 4294967291u}},
        FormCase{"MaxIterWrapsIntoRange",
                 {{FieldId::MaxIter, "4294967300"}},
                 std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 4, 50}},
        FormCase{"MaxIterFraction",
                 {{FieldId::MaxIter, "12.9"}},
                 std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 12, 50}},
        FormCase{"MaxIterHexIsZero",
                 {{FieldId::MaxIter, "0x20"}},
                 std::pair{FieldId::MaxIter, MaxIterRange},
                 {1.5, -2, 1, -1.5, PictureSources, 4, 0}},
        FormCase{"MaxIterSignAndWords",
                 {{FieldId::MaxIter, " +50 words"}},
                 std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 50, 50}},
        FormCase{"MaxIterDigitsWithin63",
                 {{FieldId::MaxIter, Blanks(61) + "50"}},
                 std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 50, 50}},
        FormCase{"MaxIterCutAfter63",
                 {{FieldId::MaxIter, Blanks(62) + "50"}},
                 std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 5, 50}},
        FormCase{"MaxIterDigitsBeyond63",
                 {{FieldId::MaxIter, Blanks(63) + "50"}},
                 std::pair{FieldId::MaxIter, NotAPositiveInteger},
                 {1.5, -2, 1, -1.5, PictureSources, 4}},
        FormCase{"IntensityInfinite",
                 {{FieldId::Intensity, "1e999"}},
                 std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 256, Infinity}},
        FormCase{"IntensityNegativeHasNoRange",
                 {{FieldId::Intensity, "-3"}},
                 std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 256, -3}},
        FormCase{"IntensityLastToFail",
                 {{FieldId::Intensity, "abc"}},
                 std::pair{FieldId::Intensity, NotANumber},
                 {1.5, -2, 1, -1.5, PictureSources, 4, 256}}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST(FormSaveSteps, StepsAfterTheFailureReadNoField)
{
    FieldTexts texts = PictureTexts();
    texts[FieldId::Right] = "right";
    FakeFields fields(texts);
    ParameterSet parameters;
    DataExchange exchange(fields, true);
    ExchangeParameters(exchange, parameters);
    EXPECT_EQ(fields.Read(), (std::vector<FieldId>{FieldId::Top, FieldId::Left, FieldId::Right}));
}

TEST(FormSaveSteps, RangeCheckBlamesTheLastFieldAndLetsNaNPass)
{
    FakeFields fields({{FieldId::Zr, "r"}});
    DataExchange exchange(fields, true);
    std::string source;
    exchange.TextField(FieldId::Zr, source);

    exchange.RealRange(NaN, 2, 1e9);
    exchange.RealRange(-NaN, 2, 1e9);
    EXPECT_FALSE(exchange.Failed());

    exchange.RealRange(-Infinity, 2, 1e9);
    ASSERT_TRUE(exchange.Failed());
    EXPECT_EQ(exchange.Failure()->field, FieldId::Zr);
    EXPECT_EQ(exchange.Failure()->message, RadiusRange);

    // The first failure stays; a later one does not overwrite it.
    exchange.UnsignedRange(0, 4, 32767);
    EXPECT_EQ(exchange.Failure()->message, RadiusRange);
}

TEST(FormLoad, WritesTheDefaultTexts)
{
    FakeFields fields;
    ParameterSet parameters;
    DataExchange exchange(fields, false);
    ExchangeParameters(exchange, parameters);

    EXPECT_FALSE(exchange.Failed());
    const FieldTexts expected{{FieldId::Top, "2.1"},     {FieldId::Left, "-2.1"},    {FieldId::Right, "2.1"},
                              {FieldId::Bottom, "-2.1"}, {FieldId::Zr, "0"},         {FieldId::Zi, "0"},
                              {FieldId::Cr, "r"},        {FieldId::Ci, "i"},         {FieldId::Radius, "1000"},
                              {FieldId::MaxIter, "96"},  {FieldId::Intensity, "200"}};
    EXPECT_EQ(fields.Texts(), expected);
    EXPECT_TRUE(fields.Read().empty());
}

TEST(FormLoad, NeverChecksRanges)
{
    FakeFields fields;
    ParameterSet parameters{.m_radius = 1, .m_maxIter = 70000, .m_intensity = NaN};
    DataExchange exchange(fields, false);
    ExchangeParameters(exchange, parameters);

    EXPECT_FALSE(exchange.Failed());
    EXPECT_EQ(fields.Texts().at(FieldId::Radius), "1");
    EXPECT_EQ(fields.Texts().at(FieldId::MaxIter), "70000");
    EXPECT_EQ(fields.Texts().at(FieldId::Intensity), "nan");
}

TEST(FormLoad, SavingTheLoadedTextsGivesTheDefaultsBack)
{
    FakeFields fields;
    ParameterSet defaults;
    DataExchange load(fields, false);
    ExchangeParameters(load, defaults);

    ParameterSet saved{1, 2, 3, 4, {"a", "b", "c", "d"}, 5, 6, 7};
    DataExchange save(fields, true);
    ExchangeParameters(save, saved);

    EXPECT_FALSE(save.Failed());
    ExpectSameParameters(saved, ParameterSet{});
}

TEST(FieldTable, LoadWritesItsFieldsInItsOrderWithItsDefaultTexts)
{
    FakeFields fields;
    ParameterSet defaults;
    DataExchange load(fields, false);
    ExchangeParameters(load, defaults);

    std::vector<FieldId> order;
    for (const FieldEntry& field : FieldTable) {
        order.push_back(field.id);
        EXPECT_EQ(fields.Texts().at(field.id), field.defaultText) << field.name;
    }
    EXPECT_EQ(fields.Written(), order);
}

TEST(FieldTable, EachKindIsTheStepThatTakesTheField)
{
    FieldTexts defaults;
    for (const FieldEntry& field : FieldTable)
        defaults[field.id] = std::string(field.defaultText);

    // Letters are no number: the numeric steps reject them, a text step keeps them.
    for (const FieldEntry& field : FieldTable) {
        SCOPED_TRACE(field.name);
        FieldTexts texts = defaults;
        texts[field.id] = "letters";
        FakeFields fields(texts);
        ParameterSet parameters;
        DataExchange save(fields, true);
        ExchangeParameters(save, parameters);
        switch (field.kind) {
        case FieldKind::Text:
            EXPECT_FALSE(save.Failed());
            EXPECT_EQ(fields.Read().size(), FieldTable.size());
            break;
        case FieldKind::Real:
        case FieldKind::Unsigned:
            ASSERT_TRUE(save.Failed());
            EXPECT_EQ(save.Failure()->field, field.id);
            EXPECT_EQ(save.Failure()->message, field.kind == FieldKind::Real ? NotANumber : NotAPositiveInteger);
            break;
        }
    }
}

TEST(FieldTable, FieldsAndOptionsAreFoundAndUnique)
{
    std::set<int> keyNumbers;
    std::set<std::string_view> options;
    for (const FieldEntry& field : FieldTable) {
        EXPECT_TRUE(keyNumbers.insert(field.keyNumber).second) << field.name;
        EXPECT_TRUE(options.insert(field.option).second) << field.option;
        EXPECT_EQ(&FieldOf(field.id), &field);
        EXPECT_EQ(FindFieldByOption(field.option), &field);
        EXPECT_FALSE(field.description.empty()) << field.name;
    }
    EXPECT_EQ(FindFieldByOption("size"), nullptr);
    EXPECT_EQ(FindFieldByOption(""), nullptr);
}

} // namespace
} // namespace potential::fields
