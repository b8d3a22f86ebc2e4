#include "serve/static_encoding.h"

#include <libdeflate.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace potential::serve {

namespace {

// The page's files are a few kilobytes each; anything far larger is not
// kept in memory.
constexpr std::size_t LargestKeptFile = std::size_t{4} << 20;
constexpr std::size_t MostKeptFiles = 256;
constexpr int GzipLevel = 12; // libdeflate's best: each file is packed once

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool SameLetters(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// "q=0", "q=0.0", ... : the coding is refused.
bool RefusedBy(std::string_view parameters)
{
    while (!parameters.empty()) {
        const std::size_t semicolon = parameters.find(';');
        const std::string_view parameter = Trimmed(parameters.substr(0, semicolon));
        if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
            const std::string_view value = parameter.substr(2);
            return std::all_of(value.begin(), value.end(), [](char c) { return c == '0' || c == '.'; });
        }
        parameters = semicolon == std::string_view::npos ? std::string_view{} : parameters.substr(semicolon + 1);
    }
    return false;
}

bool IsNewRegularFile(const std::string& path, const struct stat& original)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    return status.st_mtim.tv_sec > original.st_mtim.tv_sec ||
           (status.st_mtim.tv_sec == original.st_mtim.tv_sec && status.st_mtim.tv_nsec >= original.st_mtim.tv_nsec);
}

} // namespace

bool AcceptsCoding(std::string_view acceptEncoding, std::string_view coding)
{
    bool byStar = false;
    while (!acceptEncoding.empty()) {
        const std::size_t comma = acceptEncoding.find(',');
        const std::string_view item = acceptEncoding.substr(0, comma);
        const std::size_t semicolon = item.find(';');
        const std::string_view name = Trimmed(item.substr(0, semicolon));
        const std::string_view parameters = semicolon == std::string_view::npos ? std::string_view{}
                                                                                : item.substr(semicolon + 1);
        // A coding named outright decides, whatever "*" says.
        if (SameLetters(name, coding))
            return !RefusedBy(parameters);
        if (name == "*")
            byStar = !RefusedBy(parameters);
        acceptEncoding = comma == std::string_view::npos ? std::string_view{} : acceptEncoding.substr(comma + 1);
    }
    return byStar;
}

std::optional<StoredCopy> FindStoredCopy(const std::string& path, std::string_view acceptEncoding)
{
    struct stat original {};
    if (::stat(path.c_str(), &original) != 0)
        return std::nullopt;
    struct Candidate {
        std::string_view ending;
        std::string_view coding;
    };
    constexpr std::array Candidates = {Candidate{".br", "br"}, Candidate{".brotli", "br"}, Candidate{".gz", "gzip"}};
    for (const Candidate& candidate : Candidates) {
        if (!AcceptsCoding(acceptEncoding, candidate.coding))
            continue;
        std::string copy = path + std::string(candidate.ending);
        if (IsNewRegularFile(copy, original))
            return StoredCopy{std::move(copy), candidate.coding};
    }
    return std::nullopt;
}

bool IsCompressibleType(std::string_view contentType)
{
    return contentType.starts_with("text/") || contentType.starts_with("application/json") ||
           contentType.starts_with("image/svg+xml");
}

std::shared_ptr<const std::string> GzipCopies::Find(const std::string& path, const std::string& version)
{
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_copies.find(path);
        if (found != m_copies.end() && found->second.version == version)
            return found->second.bytes;
    }
    std::ifstream file(path, std::ios::binary);
    const std::string plain((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof())
        return nullptr;
    if (plain.size() > LargestKeptFile)
        return nullptr;
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(GzipLevel), &libdeflate_free_compressor);
    if (!compressor)
        return nullptr;
    std::string packed(libdeflate_gzip_compress_bound(compressor.get(), plain.size()), '\0');
    const std::size_t size =
        libdeflate_gzip_compress(compressor.get(), plain.data(), plain.size(), packed.data(), packed.size());
    if (size == 0)
        return nullptr;
    packed.resize(size);
    auto bytes = std::make_shared<const std::string>(std::move(packed));
    const std::lock_guard lock(m_mutex);
    if (m_copies.size() >= MostKeptFiles)
        m_copies.clear();
    m_copies[path] = Copy{version, bytes};
    return bytes;
}

} // namespace potential::serve
