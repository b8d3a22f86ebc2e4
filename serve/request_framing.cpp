#include "serve/request_framing.h"

#include <algorithm>
#include <string_view>

namespace potential::serve {

namespace {

bool SameName(std::string_view name, std::string_view expected)
{
    return name.size() == expected.size() && std::equal(name.begin(), name.end(), expected.begin(), [](char a, char b) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(a) == lower(b);
           });
}

} // namespace

bool AmbiguousBodyLength(const std::vector<std::pair<std::string, std::string>>& headers)
{
    int lengths = 0;
    bool transferEncoding = false;
    for (const auto& [name, value] : headers) {
        if (SameName(name, "content-length"))
            lengths += value.find(',') == std::string::npos ? 1 : 2;
        else if (SameName(name, "transfer-encoding"))
            transferEncoding = true;
    }
    return lengths > 1 || (lengths > 0 && transferEncoding);
}

} // namespace potential::serve
