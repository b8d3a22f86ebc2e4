// The rules for field texts from outside the dialog.

#include "fields/outside_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace potential::fields {
namespace {

TEST(OutsideTexts, ControlCharactersAreThoseOfTheDecodedText)
{
    const struct {
        std::string text;
        bool control;
    } cases[] = {
        {"0", false},
        {std::string("0\0", 2), true},
        {"0\x15touch /tmp/x #", true}, // Ctrl-U erases the line a paste is on
        {"\x1b[2J", true},
        {"1\n", true},
        {"1\t", true},
        {"1\x7f", true},
        {"\xc2\x80", true}, // U+0080
        {"\xc2\x9b"
         "31m",
         true},                   // U+009B, the terminal's CSI
        {"\xc2\x9f", true},       // U+009F
        {"\xc2\xa0", false},      // U+00A0, printable
        {"\xc3\xb6", false},      // o with diaeresis
        {"\x9b", false},          // a stray byte is no code point
        {"\xe2\x82\xac", false},  // the euro sign: 0x82 as a continuation byte
        {"\xc2", false},          // a cut sequence
        {"' ; touch x #", false}, // printable: quoting is the shell word's job
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldsControlCharacter(c.text), c.control) << testing::PrintToString(c.text);
}

TEST(OutsideTexts, TheFirstFieldBreakingARuleIsNamedByItsOption)
{
    EXPECT_EQ(CheckOutsideFieldTexts({{FieldId::Top, "1"}, {FieldId::Zr, "r"}}, FieldOptionPrefix), std::nullopt);
    EXPECT_EQ(CheckOutsideFieldTexts({{FieldId::Zr, "0\x15touch /tmp/x #"}}, FieldOptionPrefix),
              "--zr: A field text cannot hold control characters.");
    EXPECT_EQ(CheckOutsideFieldTexts({{FieldId::Intensity, "\xc2\x85"}}, "--to-"),
              "--to-intensity: A field text cannot hold control characters.");
    EXPECT_EQ(CheckOutsideFieldTexts({{FieldId::Top, std::string(MostFieldTextBytes, '1')}}, FieldOptionPrefix),
              std::nullopt);
    EXPECT_EQ(CheckOutsideFieldTexts({{FieldId::Top, std::string(MostFieldTextBytes + 1, '1')}}, FieldOptionPrefix),
              "--top: a field text has at most 1024 bytes");
    // In the exchange order, whichever rule each breaks.
    EXPECT_EQ(CheckOutsideFieldTexts({{FieldId::Ci, std::string(2000, '1')}, {FieldId::Zi, "\x01"}}, "potential:"),
              "potential:zi: A field text cannot hold control characters.");
}

} // namespace
} // namespace potential::fields
