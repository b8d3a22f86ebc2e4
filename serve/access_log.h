#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace potential::serve {

// One finished request as the log shows it.
struct AccessRecord {
    std::string id; // also sent as X-Request-Id
    std::string_view method;
    std::string_view path;
    int status = 0; // 0: no answer was made
    std::uint64_t bytes = 0;
    double milliseconds = 0;
    bool cut = false; // the connection ended before the answer was whole
};

enum class LogFormat { Plain, Json };

// The text with every byte outside printable ASCII, and the backslash, as
// \xNN, so no request can end a log line or pass for another.
std::string PrintableText(std::string_view text);

// "METHOD PATH STATUS BYTES MS[ cut]\n", or one JSON object on one line
// ({"id":…,"method":…,"path":…,"status":…,"bytes":…,"ms":…,"cut":…}); the
// method and path as PrintableText either way.
std::string AccessLogLine(const AccessRecord& record, LogFormat format);

} // namespace potential::serve
