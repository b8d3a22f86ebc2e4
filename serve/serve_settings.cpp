#include "serve/serve_settings.h"

#include "core/number_text.h"
#include "picture/quoted_text.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace potential::serve {

namespace {

// The digit test comes first because from_chars would accept a leading minus; a plus, spaces and
// empty text fail here too. Leading zeros pass, so "007" gives 7. A number beyond
// 9223372036854775807 makes from_chars report an error and gives nothing instead of a wrapped
// value.
std::optional<std::int64_t> ParseWhole(std::string_view text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// One integer option. Both bounds are inclusive, and the member pointer says which field of
// whichever ServeSettings object is at hand gets read or written.
struct IntSetting {
    std::string_view option;
    std::string_view description;
    std::int64_t minimum;
    std::int64_t maximum;
    int ServeSettings::*member;
};

const IntSetting IntSettings[] = {
    {"--threads", "render threads (0: one per core)", 0, 256, &ServeSettings::renderThreads},
    {"--http-threads", "threads that serve connections (0: two per render thread)", 0, 256,
     &ServeSettings::httpThreads},
    {"--queue", "tiles waiting to render before 503", 1, 100000, &ServeSettings::queueLength},
    {"--picture-streams", "whole pictures at once before 503", 1, 1024, &ServeSettings::pictureStreams},
    {"--max-connections", "open connections, per --listen", 1, 100000, &ServeSettings::connectionLimit},
    {"--max-connections-per-address", "open connections from one client address", 1, 100000,
     &ServeSettings::connectionsPerAddress},
    {"--header-timeout", "seconds of silence before a new connection's request is whole", 1, 3600,
     &ServeSettings::headerTimeoutSeconds},
    {"--idle-timeout", "seconds before a silent connection is closed", 1, 3600, &ServeSettings::idleTimeoutSeconds},
    {"--drain", "seconds to finish requests after SIGTERM", 0, 3600, &ServeSettings::drainSeconds},
    {"--request-bytes", "request line and headers (414 beyond)", 4096, 1048576, &ServeSettings::requestBytes},
    {"--cache-mb", "megabytes of recent tiles kept (0: none)", 0, 65536, &ServeSettings::cacheMegabytes},
};

constexpr std::string_view MaxPixelsOption = "--max-pixels";
// 2^40, or 1099511627776, is too large for an int, so this option keeps its own branch and a
// 64-bit member.
constexpr std::int64_t MostPixels = std::int64_t{1} << 40;

std::string OptionLine(std::string_view option, std::string_view description, std::string_view value)
{
    std::string line = "  ";
    line += option;
    line.append(line.size() < 24 ? 24 - line.size() : 1, ' ');
    line += description;
    // A switch has no value, so no default to show.
    if (!value.empty()) {
        line += " [";
        line += value;
        line += "]";
    }
    line += "\n";
    return line;
}

constexpr std::string_view LogFormatOption = "--log-format";

std::optional<ListenAddress> ParseListen(std::string_view text)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    ListenAddress listen;
    std::string_view host = text.substr(0, colon);
    listen.ipv6 = host.starts_with('[') && host.ends_with(']');
    if (listen.ipv6)
        host = host.substr(1, host.size() - 2);
    listen.address = std::string(host);
    in6_addr parsed{};
    if (::inet_pton(listen.ipv6 ? AF_INET6 : AF_INET, listen.address.c_str(), &parsed) != 1)
        return std::nullopt;
    const auto port = ParseWhole(text.substr(colon + 1));
    // Port 0 asks the system for a free one; the ready line names it.
    if (!port || *port > 65535)
        return std::nullopt;
    listen.port = static_cast<std::uint16_t>(*port);
    return listen;
}

} // namespace

std::string ListenAddress::Text() const
{
    return (ipv6 ? "[" + address + "]" : address) + ":" + IntegerText(port);
}

std::string ServeHelpText(const ServeSettings& defaults)
{
    std::string text = "Usage: potential-serve [OPTION]...\n"
                       "Serves the potential pictures over HTTP: map tiles, whole pictures and the viewer page.\n"
                       "Binds to loopback unless --listen names another address.\n\n";
    text += OptionLine("--listen ADDR:PORT", "IPV4:PORT or [IPV6]:PORT to listen on; again for more",
                       defaults.listen.front().Text());
    for (const IntSetting& setting : IntSettings)
        text +=
            OptionLine(std::string(setting.option) + " N", setting.description, IntegerText(defaults.*setting.member));
    text += OptionLine(std::string(MaxPixelsOption) + " N", "largest picture served, in pixels",
                       IntegerText(defaults.maxPixels));
    text += OptionLine(std::string(LogFormatOption) + " FORMAT", "log lines: plain, or json (one object each)",
                       defaults.logFormat == LogFormat::Json ? "json" : "plain");
    text += OptionLine("--web DIR", "folder of the viewer page", defaults.webFolder);
    text += OptionLine("--leaflet DIR", "folder of Leaflet", defaults.leafletFolder);
    text += OptionLine("-q, --quiet", "no line when ready to serve and when stopped", "");
    text += OptionLine("-h, --help", "show this help and exit", "");
    text += OptionLine("--version", "show the version and exit", "");
    text += "\nEndpoints: /tile/Z/X/Y.png, /picture.png, /command, /check, /healthz, /readyz, /metrics,\n"
            "/ and /web/, /leaflet/.\n"
            "SIGTERM or SIGINT finishes the requests in flight and exits 0.\n";
    return text;
}

ServeCommandLine ParseServeCommandLine(std::span<const std::string_view> arguments, const ServeSettings& defaults)
{
    ServeCommandLine result;
    result.settings = defaults;
    bool listenGiven = false;
    const auto fail = [&result](std::string message) {
        result.action = ServeAction::UsageError;
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        std::optional<std::string_view> attached;
        if (const std::size_t equals = name.find('='); name.starts_with("--") && equals != std::string_view::npos) {
            attached = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        if (name == "--help" || name == "-h") {
            result.action = ServeAction::ShowHelp;
            return result;
        }
        if (name == "--version") {
            result.action = ServeAction::ShowVersion;
            return result;
        }
        if (name == "-q" || name == "--quiet") {
            result.settings.quiet = true;
            continue;
        }
        const IntSetting* integer = nullptr;
        for (const IntSetting& setting : IntSettings) {
            if (setting.option == name)
                integer = &setting;
        }
        const bool known = integer || name == "--listen" || name == MaxPixelsOption || name == "--web" ||
                           name == "--leaflet" || name == LogFormatOption;
        if (!known)
            return fail("unknown option " + picture::QuotedText(name));
        std::string_view value;
        if (attached)
            value = *attached;
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return fail("option " + picture::QuotedText(name) + " needs a value");

        if (integer) {
            const auto number = ParseWhole(value);
            if (!number || *number < integer->minimum || *number > integer->maximum)
                return fail("invalid value " + picture::QuotedText(value) + " for " + std::string(name) +
                            " (expected a whole number from " + IntegerText(integer->minimum) + " to " +
                            IntegerText(integer->maximum) + ")");
            result.settings.*integer->member = static_cast<int>(*number);
        } else if (name == MaxPixelsOption) {
            const auto number = ParseWhole(value);
            if (!number || *number < 1 || *number > MostPixels)
                return fail("invalid value " + picture::QuotedText(value) + " for --max-pixels (expected 1 to " +
                            IntegerText(MostPixels) + ")");
            result.settings.maxPixels = *number;
        } else if (name == "--listen") {
            const auto listen = ParseListen(value);
            if (!listen)
                return fail("invalid address " + picture::QuotedText(value) +
                            " (expected IPV4:PORT or [IPV6]:PORT, as 127.0.0.1:8080 or [::1]:8080)");
            if (!listenGiven)
                result.settings.listen.clear();
            listenGiven = true;
            result.settings.listen.push_back(*listen);
        } else if (name == LogFormatOption) {
            if (value != "plain" && value != "json")
                return fail("invalid value " + picture::QuotedText(value) +
                            " for --log-format (expected plain or json)");
            result.settings.logFormat = value == "json" ? LogFormat::Json : LogFormat::Plain;
        } else if (name == "--web") {
            result.settings.webFolder = std::string(value);
        } else {
            result.settings.leafletFolder = std::string(value);
        }
    }
    result.action = ServeAction::Serve;
    return result;
}

} // namespace potential::serve
