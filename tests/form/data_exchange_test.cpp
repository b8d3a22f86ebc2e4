/*
 * Tests the exchange between the form's text fields and a ParameterSet in both directions. The
 * tests put texts or parameters into a FakeFields, build a DataExchange on it with true to save or
 * false to load, and in most cases let ExchangeParameters run the steps. A save parses, stores and
 * range-checks field after field and stops at the first failure, while a load only writes texts.
 * The last tests compare FieldTable with that behaviour, so the table and the exchange steps must
 * be changed together.
 */
#include "ui/form/control_ids.h"
#include "ui/form/data_exchange.h"
#include "ui/form/field_table.h"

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

namespace potential::form {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The two range messages are spelled out while the two below them come from the header, so a
// change in the wording of a range message breaks these tests.
const std::string RadiusRange = "Please enter a number between 2 and 1000000000.";
const std::string MaxIterRange = "Please enter an integer between 4 and 32767.";
const std::string NotANumber(NotANumberMessage);
const std::string NotAPositiveInteger(NotAPositiveIntegerMessage);

// Field texts held by control ID; remembers what the exchange read and wrote.
class FakeFields : public FieldAccess {
public:
    // Without an argument there are no texts at all, which suits a load: it writes every field and
    // reads none.
    explicit FakeFields(std::map<int, std::string> texts = {}) : m_texts(std::move(texts)) {}

    std::string Text(int controlId) const override
    {
        // The ID is noted before the lookup. at() throws for a control without a text, so a save
        // that reads a field the test did not supply ends the test with an exception.
        m_read.push_back(controlId);
        return m_texts.at(controlId);
    }
    void SetText(int controlId, const std::string& text) override
    {
        m_written.push_back(controlId);
        // Assignment through the index creates a missing entry, so a load can fill an empty form.
        m_texts[controlId] = text;
    }

    const std::map<int, std::string>& Texts() const { return m_texts; }
    const std::vector<int>& Read() const { return m_read; }
    const std::vector<int>& Written() const { return m_written; }

private:
    std::map<int, std::string> m_texts;
    // Mutable because Text() is const in the interface but still has to log each read.
    mutable std::vector<int> m_read;
    std::vector<int> m_written;
};

// A valid picture whose every member differs from the defaults, so a case
// shows which members a save reached.
std::map<int, std::string> PictureTexts()
{
    return {{IDC_TOP, "1.5"},  {IDC_LEFT, "-2"},      {IDC_RIGHT, "1"},     {IDC_BOTTOM, "-1.5"},
            {IDC_ZR, "r"},     {IDC_ZI, "i"},         {IDC_CR, "-0.8"},     {IDC_CI, "0.156"},
            {IDC_RADIUS, "4"}, {IDC_MAXITER, "256"},  {IDC_INTENSITY, "50"}};
}
// Holds the same four source texts as PictureTexts(), in the order ZR, ZI, CR, CI. Change both
// together, or the expected sets no longer match a valid save.
const std::array<std::string, SourceCount> PictureSources{"r", "i", "-0.8", "0.156"};

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Doubles are compared bit for bit, so -0 differs from +0.
void ExpectSameParameters(const ParameterSet& actual, const ParameterSet& expected)
{
    // Comparing bits also lets a NaN equal itself, which == would refuse. The number is printed
    // next to the name because the raw bits say little in a report.
    EXPECT_EQ(Bits(actual.m_top), Bits(expected.m_top)) << "m_top " << actual.m_top;
    EXPECT_EQ(Bits(actual.m_left), Bits(expected.m_left)) << "m_left " << actual.m_left;
    EXPECT_EQ(Bits(actual.m_right), Bits(expected.m_right)) << "m_right " << actual.m_right;
    EXPECT_EQ(Bits(actual.m_bottom), Bits(expected.m_bottom)) << "m_bottom " << actual.m_bottom;
    EXPECT_EQ(actual.m_source, expected.m_source);
    EXPECT_EQ(Bits(actual.m_radius), Bits(expected.m_radius)) << "m_radius " << actual.m_radius;
    EXPECT_EQ(actual.m_maxIter, expected.m_maxIter);
    EXPECT_EQ(Bits(actual.m_intensity), Bits(expected.m_intensity)) << "m_intensity " << actual.m_intensity;
}

// One save: the edits are laid over PictureTexts(), and the outcome is either no failure or the
// given control and message, plus the parameters left behind.
struct FormCase {
    const char* name;
    std::vector<std::pair<int, std::string>> edits; // changes to the picture's texts
    std::optional<std::pair<int, std::string>> failure; // control ID and message
    // Members left out of an initializer keep their defaults, which marks where the save stopped.
    // RadiusBelowRangeStaysInMember ends at a radius of 1, so the iteration limit must still be 96
    // and the intensity 200. A text that cannot be parsed leaves its own member at the default
    // too, whereas a number out of range has already been stored when the check fails.
    ParameterSet expected; // the save starts from the defaults
};

void PrintTo(const FormCase& row, std::ostream* os) { *os << row.name; }

class FormSave : public testing::TestWithParam<FormCase> {};

TEST_P(FormSave, StopsAtTheFirstFailingStep)
{
    const FormCase& row = GetParam();
    std::map<int, std::string> texts = PictureTexts();
    for (const auto& [controlId, text] : row.edits)
        texts[controlId] = text;
    FakeFields fields(texts);
    ParameterSet parameters;

    // True selects saving, from the fields into the parameters.
    DataExchange exchange(fields, true);
    ExchangeParameters(exchange, parameters);

    if (row.failure) {
        // Must be an ASSERT, since the next lines dereference Failure().
        ASSERT_TRUE(exchange.Failed());
        EXPECT_EQ(exchange.Failure()->controlId, row.failure->first);
        EXPECT_EQ(exchange.Failure()->message, row.failure->second);
    } else {
        // The streamed message is evaluated only when the expectation fails, and then a failure
        // exists to be dereferenced.
        EXPECT_FALSE(exchange.Failed()) << exchange.Failure()->message;
    }
    ExpectSameParameters(parameters, row.expected);
    // The save reads fields; it never rewrites what the user typed.
    EXPECT_TRUE(fields.Written().empty());
    EXPECT_EQ(fields.Texts(), texts);
}

// Pads a text to place its digits around a length limit. A real field is read up to 399
// characters, so 399 blanks push the "5" out of reach while 398 leave it as the last one read. For
// the iteration field the limit is 63: after 62 blanks only the "5" of "50" is seen, and after 63
// nothing.
std::string Blanks(std::size_t count) { return std::string(count, ' '); }

// The iteration count is taken modulo 2^32 before its range is checked. "-5" becomes 4294967296 -
// 5 = 4294967291 and fails the range, but "4294967300" becomes 4 and is accepted. "12.9" stops at
// the point and gives 12, and "0x20" stops at the x and gives 0, which is a range error and not a
// missing number. The suffix function at the end names each case, so the names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormSave,
    testing::Values(
        FormCase{"AllValid", {}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 256, 50}},
        FormCase{"TopMinusZero", {{IDC_TOP, "-0"}}, std::nullopt,
                 {-0.0, -2, 1, -1.5, PictureSources, 4, 256, 50}},
        FormCase{"TopPointOnlySavesNothing", {{IDC_TOP, "."}}, std::pair{IDC_TOP, NotANumber},
                 {}},
        FormCase{"TopEmpty", {{IDC_TOP, ""}}, std::pair{IDC_TOP, NotANumber}, {}},
        FormCase{"Left399BlanksThenDigit", {{IDC_LEFT, Blanks(399) + "5"}},
                 std::pair{IDC_LEFT, NotANumber}, {.m_top = 1.5}},
        FormCase{"Left398BlanksThenDigit", {{IDC_LEFT, Blanks(398) + "5"}}, std::nullopt,
                 {1.5, 5, 1, -1.5, PictureSources, 4, 256, 50}},
        FormCase{"BottomBeforeRadiusDespiteTabOrder", {{IDC_BOTTOM, "x"}, {IDC_RADIUS, "1"}},
                 std::pair{IDC_BOTTOM, NotANumber}, {.m_top = 1.5, .m_left = -2, .m_right = 1}},
        FormCase{"SourcesSavedAsTyped",
                 {{IDC_ZR, ""}, {IDC_ZI, "  r"}, {IDC_CR, "R "}, {IDC_CI, "not a number, 1e999"}},
                 std::nullopt,
                 {1.5, -2, 1, -1.5, {"", "  r", "R ", "not a number, 1e999"}, 4, 256, 50}},
        FormCase{"RadiusEmptyAfterEarlierFieldsSaved", {{IDC_RADIUS, ""}},
                 std::pair{IDC_RADIUS, NotANumber},
                 {.m_top = 1.5, .m_left = -2, .m_right = 1, .m_bottom = -1.5, .m_source = PictureSources}},
        FormCase{"RadiusBelowRangeStaysInMember", {{IDC_RADIUS, "1"}},
                 std::pair{IDC_RADIUS, RadiusRange}, {1.5, -2, 1, -1.5, PictureSources, 1}},
        FormCase{"RadiusLowerBound", {{IDC_RADIUS, "2"}}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 2, 256, 50}},
        FormCase{"RadiusUpperBound", {{IDC_RADIUS, "1000000000"}}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 1e9, 256, 50}},
        FormCase{"RadiusUpperBoundAsExponent", {{IDC_RADIUS, "1e9"}}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 1e9, 256, 50}},
        FormCase{"RadiusJustAboveRange", {{IDC_RADIUS, "1000000000.5"}},
                 std::pair{IDC_RADIUS, RadiusRange}, {1.5, -2, 1, -1.5, PictureSources, 1000000000.5}},
        FormCase{"RadiusInfinite", {{IDC_RADIUS, "1e999"}}, std::pair{IDC_RADIUS, RadiusRange},
                 {1.5, -2, 1, -1.5, PictureSources, Infinity}},
        FormCase{"RadiusBeforeMaxIter", {{IDC_RADIUS, "abc"}, {IDC_MAXITER, "3"}},
                 std::pair{IDC_RADIUS, NotANumber},
                 {.m_top = 1.5, .m_left = -2, .m_right = 1, .m_bottom = -1.5, .m_source = PictureSources}},
        FormCase{"MaxIterBelowRange", {{IDC_MAXITER, "3"}}, std::pair{IDC_MAXITER, MaxIterRange},
                 {1.5, -2, 1, -1.5, PictureSources, 4, 3}},
        FormCase{"MaxIterAboveRange", {{IDC_MAXITER, "32768"}}, std::pair{IDC_MAXITER, MaxIterRange},
                 {1.5, -2, 1, -1.5, PictureSources, 4, 32768}},
        FormCase{"MaxIterLowerBound", {{IDC_MAXITER, "4"}}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 4, 50}},
        FormCase{"MaxIterUpperBound", {{IDC_MAXITER, "32767"}}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 32767, 50}},
        FormCase{"MaxIterEmpty", {{IDC_MAXITER, ""}}, std::pair{IDC_MAXITER, NotAPositiveInteger},
                 {1.5, -2, 1, -1.5, PictureSources, 4}},
        FormCase{"MaxIterBlanks", {{IDC_MAXITER, "   "}}, std::pair{IDC_MAXITER, NotAPositiveInteger},
                 {1.5, -2, 1, -1.5, PictureSources, 4}},
        FormCase{"MaxIterLetters", {{IDC_MAXITER, "many"}}, std::pair{IDC_MAXITER, NotAPositiveInteger},
                 {1.5, -2, 1, -1.5, PictureSources, 4}},
        FormCase{"MaxIterNegativeIsARangeError", {{IDC_MAXITER, "-5"}},
                 std::pair{IDC_MAXITER, MaxIterRange}, {1.5, -2, 1, -1.5, PictureSources, 4, 4294967291u}},
        FormCase{"MaxIterWrapsIntoRange", {{IDC_MAXITER, "4294967300"}}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 4, 50}},
        FormCase{"MaxIterFraction", {{IDC_MAXITER, "12.9"}}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 12, 50}},
        FormCase{"MaxIterHexIsZero", {{IDC_MAXITER, "0x20"}}, std::pair{IDC_MAXITER, MaxIterRange},
                 {1.5, -2, 1, -1.5, PictureSources, 4, 0}},
        FormCase{"MaxIterSignAndWords", {{IDC_MAXITER, " +50 words"}}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 50, 50}},
        FormCase{"MaxIterDigitsWithin63", {{IDC_MAXITER, Blanks(61) + "50"}}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 50, 50}},
        FormCase{"MaxIterCutAfter63", {{IDC_MAXITER, Blanks(62) + "50"}}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 5, 50}},
        FormCase{"MaxIterDigitsBeyond63", {{IDC_MAXITER, Blanks(63) + "50"}},
                 std::pair{IDC_MAXITER, NotAPositiveInteger}, {1.5, -2, 1, -1.5, PictureSources, 4}},
        FormCase{"IntensityInfinite", {{IDC_INTENSITY, "1e999"}}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 256, Infinity}},
        FormCase{"IntensityNegativeHasNoRange", {{IDC_INTENSITY, "-3"}}, std::nullopt,
                 {1.5, -2, 1, -1.5, PictureSources, 4, 256, -3}},
        FormCase{"IntensityLastToFail", {{IDC_INTENSITY, "abc"}}, std::pair{IDC_INTENSITY, NotANumber},
                 {1.5, -2, 1, -1.5, PictureSources, 4, 256}}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST(FormSaveSteps, StepsAfterTheFailureReadNoField)
{
    std::map<int, std::string> texts = PictureTexts();
    texts[IDC_RIGHT] = "right";
    FakeFields fields(texts);
    ParameterSet parameters;
    DataExchange exchange(fields, true);
    ExchangeParameters(exchange, parameters);
    // The failing field is itself read, and it is the last one: the bottom edge and all that
    // follows are not touched.
    EXPECT_EQ(fields.Read(), (std::vector<int>{IDC_TOP, IDC_LEFT, IDC_RIGHT}));
}

TEST(FormSaveSteps, RangeCheckBlamesTheLastFieldAndLetsNaNPass)
{
    FakeFields fields({{IDC_ZR, "r"}});
    DataExchange exchange(fields, true);
    std::string source;
    // This step makes IDC_ZR the current field. The range checks below take no control ID, so a
    // failure is put on whichever field was exchanged last, even a text field.
    exchange.TextField(IDC_ZR, source);

    // A NaN is neither below 2 nor above 1e9, as each comparison with it is false, and the check
    // has to let both signs through.
    exchange.RealRange(NaN, 2, 1e9);
    exchange.RealRange(-NaN, 2, 1e9);
    EXPECT_FALSE(exchange.Failed());

    exchange.RealRange(-Infinity, 2, 1e9);
    ASSERT_TRUE(exchange.Failed());
    EXPECT_EQ(exchange.Failure()->controlId, IDC_ZR);
    EXPECT_EQ(exchange.Failure()->message, RadiusRange);

    // The first failure stays; a later one does not overwrite it.
    exchange.UnsignedRange(0, 4, 32767);
    // The 0 lies below 4 and would be a failure by itself, with an integer message, so the
    // unchanged text shows that it was ignored.
    EXPECT_EQ(exchange.Failure()->message, RadiusRange);
}

TEST(FormLoad, WritesTheDefaultTexts)
{
    FakeFields fields;
    ParameterSet parameters;
    DataExchange exchange(fields, false);
    ExchangeParameters(exchange, parameters);

    EXPECT_FALSE(exchange.Failed());
    const std::map<int, std::string> expected{
        {IDC_TOP, "2.1"},     {IDC_LEFT, "-2.1"},   {IDC_RIGHT, "2.1"},      {IDC_BOTTOM, "-2.1"},
        {IDC_ZR, "0"},        {IDC_ZI, "0"},        {IDC_CR, "r"},           {IDC_CI, "i"},
        {IDC_RADIUS, "1000"}, {IDC_MAXITER, "96"},  {IDC_INTENSITY, "200"}};
    // Comparing the whole map catches a text written to an unexpected control as well as a wrong
    // or missing one.
    EXPECT_EQ(fields.Texts(), expected);
    EXPECT_TRUE(fields.Read().empty());
}

TEST(FormLoad, NeverChecksRanges)
{
    FakeFields fields;
    // A save would refuse the texts of all three: 1 is below the radius minimum of 2, 70000 is
    // above 32767, and "nan" does not scan as a number. Loading must show them regardless.
    ParameterSet parameters{.m_radius = 1, .m_maxIter = 70000, .m_intensity = NaN};
    DataExchange exchange(fields, false);
    ExchangeParameters(exchange, parameters);

    EXPECT_FALSE(exchange.Failed());
    EXPECT_EQ(fields.Texts().at(IDC_RADIUS), "1");
    EXPECT_EQ(fields.Texts().at(IDC_MAXITER), "70000");
    EXPECT_EQ(fields.Texts().at(IDC_INTENSITY), "nan");
}

TEST(FormLoad, SavingTheLoadedTextsGivesTheDefaultsBack)
{
    FakeFields fields;
    ParameterSet defaults;
    DataExchange load(fields, false);
    ExchangeParameters(load, defaults);

    // Each member starts with something other than its default, so one that the save skipped would
    // be noticed below.
    ParameterSet saved{1, 2, 3, 4, {"a", "b", "c", "d"}, 5, 6, 7};
    DataExchange save(fields, true);
    ExchangeParameters(save, saved);

    EXPECT_FALSE(save.Failed());
    // The match is bit for bit, which works because a default such as 2.1 is written as "2.1" and
    // that text reads back to the same double.
    ExpectSameParameters(saved, ParameterSet{});
}

// Ties the table to the exchange: its order, its control IDs and its default texts have to agree
// with what a load of default parameters really writes.
TEST(FieldTable, LoadWritesItsFieldsInItsOrderWithItsDefaultTexts)
{
    FakeFields fields;
    ParameterSet defaults;
    DataExchange load(fields, false);
    ExchangeParameters(load, defaults);

    std::vector<int> order;
    for (const FieldEntry& field : FieldTable) {
        order.push_back(field.controlId);
        EXPECT_EQ(fields.Texts().at(field.controlId), field.defaultText) << field.name;
    }
    // Written() has one entry for each SetText call, so this also rules out a field that is
    // written twice or is absent from the table.
    EXPECT_EQ(fields.Written(), order);
}

// Finds out which step handles a field from how a save reacts to letters, and compares that with
// the kind in the table.
TEST(FieldTable, EachKindIsTheStepThatTakesTheField)
{
    std::map<int, std::string> defaults;
    for (const FieldEntry& field : FieldTable)
        defaults[field.controlId] = std::string(field.defaultText);

    // Letters are no number: the numeric steps reject them, a text step keeps them.
    for (const FieldEntry& field : FieldTable) {
        SCOPED_TRACE(field.name);
        std::map<int, std::string> texts = defaults;
        // Only this field is spoiled. The others keep valid default texts, so a failure can come
        // from no other field.
        texts[field.controlId] = "letters";
        FakeFields fields(texts);
        ParameterSet parameters;
        DataExchange save(fields, true);
        ExchangeParameters(save, parameters);
        switch (field.kind) {
        case FieldKind::Text:
            EXPECT_FALSE(save.Failed());
            // A text step accepts the letters and the save goes on to the end, reading as many
            // fields as the table has.
            EXPECT_EQ(fields.Read().size(), FieldTable.size());
            break;
        case FieldKind::Real:
        case FieldKind::Unsigned:
            ASSERT_TRUE(save.Failed());
            EXPECT_EQ(save.Failure()->controlId, field.controlId);
            // Real and Unsigned fail on the same text, so only the message tells the two steps
            // apart.
            EXPECT_EQ(save.Failure()->message,
                      field.kind == FieldKind::Real ? NotANumber : NotAPositiveInteger);
            break;
        }
    }
}

TEST(FieldTable, ControlsAndOptionsAreFoundAndUnique)
{
    std::set<int> controls;
    std::set<std::string_view> options;
    for (const FieldEntry& field : FieldTable) {
        // insert() reports false in second when the ID is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE(controls.insert(field.controlId).second) << field.name;
        EXPECT_TRUE(options.insert(field.option).second) << field.option;
        // Addresses are compared, so the lookup must return the entry inside FieldTable and not a
        // copy. The loop has to bind by reference for the same reason.
        EXPECT_EQ(FindField(field.controlId), &field);
        EXPECT_EQ(FindFieldByOption(field.option), &field);
        EXPECT_FALSE(field.description.empty()) << field.name;
    }
    // The canvas has a control ID but no table entry, so a lookup must return null for it, as it
    // must for an unknown or empty option.
    EXPECT_EQ(FindField(IDC_CANVAS), nullptr);
    EXPECT_EQ(FindFieldByOption("size"), nullptr);
    EXPECT_EQ(FindFieldByOption(""), nullptr);
}

} // namespace
} // namespace potential::form
