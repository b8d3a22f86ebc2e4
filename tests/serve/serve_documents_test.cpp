// potential-serve's manual page is written by hand; these tests hold it to
// --help, to the routes the help names and to the metrics the server
// writes, so an option, route or metric cannot be added without it.

#include "serve/serve_metrics.h"
#include "serve/serve_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace potential::serve {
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

std::string Section(const std::string& manual, std::string_view title)
{
    const std::size_t start = manual.find(".SH " + std::string(title) + "\n");
    EXPECT_NE(start, std::string::npos) << title;
    if (start == std::string::npos)
        return {};
    return manual.substr(start, manual.find("\n.SH ", start + 1) - start);
}

// The ".TP" entries of a section, tag line first.
std::vector<std::string> Entries(const std::string& section)
{
    std::vector<std::string> entries;
    const std::string_view mark = "\n.TP\n";
    for (std::size_t at = section.find(mark); at != std::string::npos;) {
        const std::size_t next = section.find(mark, at + 1);
        entries.push_back(section.substr(at + mark.size(), next - at - mark.size()));
        at = next;
    }
    return entries;
}

struct HelpOption {
    std::string name;
    std::string defaultText;
};

// "  --name ARG   description [default]" lines of --help; a switch's has
// no default.
std::vector<HelpOption> HelpOptions(const std::string& help)
{
    std::vector<HelpOption> options;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t dashes = line.find("--");
        if (!line.starts_with("  -") || dashes == std::string::npos)
            continue;
        const std::size_t end = line.find_first_of(" =", dashes);
        const std::size_t open = line.ends_with(']') ? line.rfind(" [") : std::string::npos;
        options.push_back({line.substr(dashes, end - dashes),
                           open == std::string::npos ? "" : line.substr(open + 2, line.size() - open - 3)});
    }
    return options;
}

TEST(ServeDocuments, TheManualListsEveryOptionOfTheHelpWithItsDefault)
{
    const std::vector<std::string> entries = Entries(Section(ReadFile(POTENTIAL_SERVE_MAN_PAGE), "OPTIONS"));
    const std::vector<HelpOption> options = HelpOptions(ServeHelpText(ServeSettings{}));
    ASSERT_GE(options.size(), 15u);
    for (const HelpOption& option : options) {
        SCOPED_TRACE(option.name);
        const std::string* found = nullptr;
        for (const std::string& entry : entries) {
            const std::string tag = entry.substr(0, entry.find('\n'));
            const std::string name = ManText(option.name);
            const std::size_t at = tag.find(name);
            // The whole name: "--max-connections" is not "--max-connections-per-address".
            if (at != std::string::npos &&
                (at + name.size() == tag.size() || tag[at + name.size()] == ' ' || tag[at + name.size()] == '"')) {
                found = &entry;
            }
        }
        ASSERT_NE(found, nullptr);
        // The page's folder depends on where the program runs from.
        if (!option.defaultText.empty() && option.name != "--web") {
            EXPECT_NE(found->find("(default " + ManText(option.defaultText) + ")"), std::string::npos) << *found;
        }
    }
}

TEST(ServeDocuments, TheManualNamesEveryRouteStatusAndMetric)
{
    const std::string manual = ReadFile(POTENTIAL_SERVE_MAN_PAGE);
    const std::string help = ServeHelpText(ServeSettings{});
    const std::size_t listed = help.find("Endpoints: ");
    ASSERT_NE(listed, std::string::npos);
    const std::string routes = Section(manual, "ROUTES");
    std::istringstream endpoints(help.substr(listed + 11, help.find(".\n", listed) - listed - 11));
    int count = 0;
    for (std::string word; endpoints >> word;) {
        if (!word.starts_with("/"))
            continue;
        if (word.ends_with(","))
            word.pop_back();
        ++count;
        // A tag names the route as a word of its own, its query after a '?'.
        bool named = false;
        for (const std::string& entry : Entries(routes)) {
            std::istringstream tag(entry.substr(0, entry.find('\n')));
            for (std::string token; tag >> token;) {
                token = token.substr(token.front() == '"' ? 1 : 0);
                named = named || token.substr(0, token.find_first_of("?\"")) == word;
            }
        }
        EXPECT_TRUE(named) << word;
    }
    EXPECT_GE(count, 9);

    const std::string statuses = Section(manual, "STATUS");
    for (const char* status : {"200", "304", "400", "404", "405", "413", "414", "431", "500", "503", "505"})
        EXPECT_NE(statuses.find(".B " + std::string(status) + "\n"), std::string::npos) << status;

    const std::string metrics = Section(manual, "METRICS");
    for (const std::string_view name : ServeMetrics::MetricNames())
        EXPECT_NE(metrics.find(".B " + std::string(name) + "\n"), std::string::npos) << name;
    EXPECT_EQ(Entries(metrics).size(), ServeMetrics::MetricNames().size());
}

} // namespace
} // namespace potential::serve
