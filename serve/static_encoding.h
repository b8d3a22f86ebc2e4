#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace potential::serve {

// Whether an Accept-Encoding header takes `coding` ("gzip", "br"): named,
// or matched by "*", without q=0.
bool AcceptsCoding(std::string_view acceptEncoding, std::string_view coding);

// A compressed copy of a static file stored beside it.
struct StoredCopy {
    std::string path;
    std::string_view coding; // the Content-Encoding it is sent with
};

// The stored copy of the file at `path` to send a client accepting
// `acceptEncoding`: "PATH.br" or "PATH.brotli" (as Debian's Leaflet has
// them) for br, before "PATH.gz" for gzip. Only a regular file at least as
// new as the original counts, so a stale copy is never sent.
std::optional<StoredCopy> FindStoredCopy(const std::string& path, std::string_view acceptEncoding);

// Whether a file of this Content-Type is text worth compressing.
bool IsCompressibleType(std::string_view contentType);

// Gzip copies of the page's own text files, made on first request and kept
// while the file's version (its size and time) stays the same. Safe to use
// from every connection thread.
class GzipCopies {
public:
    // The gzip bytes of the file at `path` at `version`; null when it cannot
    // be read or is too large to keep.
    std::shared_ptr<const std::string> Find(const std::string& path, const std::string& version);

private:
    struct Copy {
        std::string version;
        std::shared_ptr<const std::string> bytes;
    };
    std::mutex m_mutex;
    std::unordered_map<std::string, Copy> m_copies;
};

} // namespace potential::serve
