#include "serve/access_log.h"

#include "core/number_text.h"

#include <charconv>

namespace potential::serve {

namespace {

std::string MillisecondsText(double milliseconds)
{
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, milliseconds, std::chars_format::fixed, 1);
    return ec == std::errc{} ? std::string(text, end) : std::string("0.0");
}

// A printable text in JSON quotes: only the quote and the backslash remain
// to be escaped.
std::string JsonQuoted(std::string_view printable)
{
    std::string json = "\"";
    for (const char c : printable) {
        if (c == '"' || c == '\\')
            json += '\\';
        json += c;
    }
    return json + "\"";
}

} // namespace

std::string PrintableText(std::string_view text)
{
    constexpr char HexDigits[] = "0123456789abcdef";
    std::string printable;
    printable.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            printable += c;
        } else {
            printable += "\\x";
            printable += HexDigits[byte >> 4];
            printable += HexDigits[byte & 0xF];
        }
    }
    return printable;
}

std::string AccessLogLine(const AccessRecord& record, LogFormat format)
{
    const std::string method = PrintableText(record.method);
    const std::string path = PrintableText(record.path);
    const std::string milliseconds = MillisecondsText(record.milliseconds);
    if (format == LogFormat::Json)
        return "{\"id\":" + JsonQuoted(PrintableText(record.id)) + ",\"method\":" + JsonQuoted(method) +
               ",\"path\":" + JsonQuoted(path) + ",\"status\":" + IntegerText(record.status) +
               ",\"bytes\":" + IntegerText(record.bytes) + ",\"ms\":" + milliseconds +
               ",\"cut\":" + (record.cut ? "true" : "false") + "}\n";
    return method + " " + path + " " + (record.status ? IntegerText(record.status) : std::string("-")) + " " +
           IntegerText(record.bytes) + " " + milliseconds + (record.cut ? " cut" : "") + "\n";
}

} // namespace potential::serve
