// The page keeps its own list of the fields (a JS module cannot read the
// program's table); this holds every row of it to the field table: the same
// options, labels and default texts, in the exchange order, and no others.
#include "fields/field_table.h"
#include "picture/palette.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadPageFile(const char* name)
{
    std::ifstream file(std::string(POTENTIAL_WEB_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(PageFields, RowsAreTheFieldTableInItsOrder)
{
    const std::string fields = ReadPageFile("fields.js");
    ASSERT_FALSE(fields.empty());

    std::size_t next = 0;
    for (const potential::fields::FieldEntry& field : potential::fields::FieldTable) {
        const std::string row = "{ option: \"" + std::string(field.option) + "\", label: \"" + std::string(field.name) +
                                "\", defaultText: \"" + std::string(field.defaultText) + "\" }";
        const std::size_t found = fields.find(row, next);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << row;
        next = found + row.size();
    }

    std::size_t rows = 0;
    for (std::size_t at = fields.find("{ option: "); at != std::string::npos; at = fields.find("{ option: ", at + 1))
        ++rows;
    EXPECT_EQ(rows, potential::fields::FieldTable.size());
}

// The colour menu's names are the program's built-in palettes, in order.
TEST(PagePalettes, AreTheBuiltInPalettes)
{
    std::string names = "export const PaletteNames = [";
    for (const std::string_view name : potential::picture::BuiltInPaletteNames())
        names += (names.back() == '[' ? "\"" : ", \"") + std::string(name) + "\"";
    EXPECT_NE(ReadPageFile("palette.js").find(names + "];"), std::string::npos) << names;
}

} // namespace
