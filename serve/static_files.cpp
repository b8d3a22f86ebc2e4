/*
 * Maps a relative request path to a regular file below a folder, together with its content type.
 * The text of the path is checked first, then the file system resolves links, and the resolved
 * result is checked again, because a plain name can still be a link that leads elsewhere.
 */
#include "serve/static_files.h"

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

namespace potential::serve {

namespace {

constexpr std::array ContentTypes = std::to_array<std::pair<std::string_view, std::string_view>>({
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".txt", "text/plain; charset=utf-8"},
});

// The comparison is case-sensitive, so "A.PNG" gets the generic type.
std::string_view ContentTypeOf(std::string_view name)
{
    for (const auto& [ending, type] : ContentTypes) {
        if (name.ends_with(ending))
            return type;
    }
    return "application/octet-stream";
}

// A NUL would end the path early at c_str(), so the name checked and the name opened would differ.
bool IsPlainRelativePath(std::string_view relative)
{
    if (relative.empty() || relative.find('\0') != std::string_view::npos ||
        relative.find('\\') != std::string_view::npos)
        return false;
    while (true) {
        const std::size_t slash = relative.find('/');
        const std::string_view name = relative.substr(0, slash);
        // An empty name covers a leading, doubled or trailing slash: "a/" leaves empty text for
        // the second round.
        if (name.empty() || name == "." || name == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        relative.remove_prefix(slash + 1);
    }
}

std::optional<std::string> RealPath(const std::string& path)
{
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

} // namespace

std::optional<StaticFile> FindStaticFile(const std::string& folder, std::string_view relative)
{
    if (folder.empty() || !IsPlainRelativePath(relative))
        return std::nullopt;
    const auto root = RealPath(folder);
    const auto file = RealPath(folder + "/" + std::string(relative));
    // The added slash matters: with root "/srv/web", the file "/srv/web-old/x" would pass a bare
    // prefix test.
    if (!root || !file || !file->starts_with(*root + "/"))
        return std::nullopt;
    struct stat status {};
    if (::stat(file->c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return StaticFile{*file, std::string(ContentTypeOf(*file))};
}

} // namespace potential::serve
