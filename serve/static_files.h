#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace potential::serve {

// A file found inside a served folder.
struct StaticFile {
    std::string path;
    std::string contentType;
};

// The file `relative` names inside `folder`: plain names joined by '/',
// none of them empty, "." or "..", with no NUL or backslash, and the file
// it resolves to (links followed) a regular file inside the folder.
// Nothing for anything else, so no path outside the folder is ever served.
std::optional<StaticFile> FindStaticFile(const std::string& folder, std::string_view relative);

} // namespace potential::serve
