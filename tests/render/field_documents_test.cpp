// The manual page and the fuzzer's dictionary are written by hand; these
// tests hold them to the field table, so a field added or renamed there
// cannot be left out of them.

#include "fields/field_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace potential::fields {
namespace {

std::string ReadFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// roff writes a minus sign as "\-".
std::string ManText(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '-')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The ".TP" entries of the manual's OPTIONS section, tag line first.
std::vector<std::string> OptionEntries(const std::string& manual)
{
    const std::size_t start = manual.find(".SH OPTIONS\n");
    const std::size_t end = manual.find("\n.SH ", start + 1);
    EXPECT_NE(start, std::string::npos);
    const std::string section = manual.substr(start, end - start);

    std::vector<std::string> entries;
    const std::string_view mark = "\n.TP\n";
    for (std::size_t at = section.find(mark); at != std::string::npos;) {
        const std::size_t next = section.find(mark, at + 1);
        entries.push_back(section.substr(at + mark.size(), next - at - mark.size()));
        at = next;
    }
    return entries;
}

// "(default A)" or "(defaults A and B)": the defaults of an entry's options in
// the order its tag names them.
std::vector<std::string> EntryDefaults(const std::string& entry)
{
    for (const std::string_view opening : {"(default ", "(defaults "}) {
        const std::size_t start = entry.find(opening);
        if (start == std::string::npos)
            continue;
        const std::size_t close = entry.find(')', start);
        std::string list = entry.substr(start + opening.size(), close - start - opening.size());
        std::vector<std::string> defaults;
        for (std::size_t and_ = list.find(" and "); and_ != std::string::npos; and_ = list.find(" and ")) {
            defaults.push_back(list.substr(0, and_));
            list.erase(0, and_ + 5);
        }
        defaults.push_back(list);
        return defaults;
    }
    return {};
}

TEST(FieldDocuments, TheManualListsEveryFieldOptionWithItsDefault)
{
    const std::vector<std::string> entries = OptionEntries(ReadFile(POTENTIAL_MAN_PAGE));
    for (const FieldEntry& field : FieldTable) {
        SCOPED_TRACE(field.option);
        // Tags read `.BI \-\-top " TEXT"`, or name two options of one kind.
        const std::string option = ManText("--" + std::string(field.option)) + " \"";
        const std::string* found = nullptr;
        for (const std::string& entry : entries) {
            const std::string tag = entry.substr(0, entry.find('\n'));
            if (tag.find(option) != std::string::npos)
                found = &entry;
        }
        ASSERT_NE(found, nullptr);

        // The options the tag names before this one.
        const std::string tag = found->substr(0, found->find('\n'));
        std::size_t position = 0;
        for (std::size_t at = tag.find("\\-\\-"); at < tag.find(option); at = tag.find("\\-\\-", at + 1))
            ++position;
        const std::vector<std::string> defaults = EntryDefaults(*found);
        ASSERT_LT(position, defaults.size()) << *found;
        EXPECT_EQ(defaults[position], ManText(field.defaultText));
        EXPECT_NE(tag.find("TEXT"), std::string::npos) << tag;
    }
}

TEST(FieldDocuments, TheFuzzDictionaryHoldsEveryFieldOption)
{
    std::istringstream dictionary(ReadFile(POTENTIAL_RENDER_DICTIONARY));
    std::set<std::string> words;
    for (std::string line; std::getline(dictionary, line);) {
        const std::size_t open = line.find("=\"");
        if (!line.starts_with("#") && open != std::string::npos && line.ends_with("\""))
            words.insert(line.substr(open + 2, line.size() - open - 3));
    }
    for (const FieldEntry& field : FieldTable)
        EXPECT_TRUE(words.contains("--" + std::string(field.option))) << field.option;
}

} // namespace
} // namespace potential::fields
