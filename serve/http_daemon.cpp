#include "serve/http_daemon.h"

#include "core/number_text.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <cstdio>
#include <thread>

namespace potential::serve {

namespace {

using Clock = std::chrono::steady_clock;

// What one request carries from its first call to its log line.
struct RequestRecord {
    Clock::time_point start = Clock::now();
    std::string method;
    std::string path;
    int status = 0;
    std::uint64_t bytes = 0;
    // Bytes of a streamed body, counted as they are sent; shared with the
    // response, which may be let go after the request is logged.
    std::shared_ptr<std::atomic<std::uint64_t>> streamed;
    bool counted = false;
};

// The read end of a picture's pipe, as the body of a response.
struct PipeBody {
    int fd;
    std::shared_ptr<std::atomic<std::uint64_t>> sent;
};

ssize_t ReadPipe(void* context, std::uint64_t, char* buffer, std::size_t size)
{
    auto& body = *static_cast<PipeBody*>(context);
    ssize_t got;
    do {
        got = ::read(body.fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got == 0)
        return MHD_CONTENT_READER_END_OF_STREAM;
    if (got < 0)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    *body.sent += static_cast<std::uint64_t>(got);
    return got;
}

void ClosePipe(void* context)
{
    auto* body = static_cast<PipeBody*>(context);
    ::close(body->fd);
    delete body;
}

MHD_Result CollectArgument(void* context, MHD_ValueKind, const char* key, const char* value)
{
    // A name without '=' comes with no value: an empty text.
    static_cast<QueryArguments*>(context)->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

MHD_Response* MakeResponse(const Response& response, RequestRecord& record)
{
    std::uint64_t& bytes = record.bytes;
    if (response.streamFd >= 0) {
        record.streamed = std::make_shared<std::atomic<std::uint64_t>>(0);
        constexpr std::size_t StreamBlock = 64 * 1024;
        auto* body = new PipeBody{response.streamFd, record.streamed};
        MHD_Response* reply =
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, StreamBlock, &ReadPipe, body, &ClosePipe);
        if (!reply)
            ClosePipe(body);
        return reply;
    }
    if (!response.filePath.empty()) {
        const int fd = ::open(response.filePath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (fd < 0)
            return nullptr;
        if (::fstat(fd, &status) != 0) {
            ::close(fd);
            return nullptr;
        }
        bytes = static_cast<std::uint64_t>(status.st_size);
        return MHD_create_response_from_fd64(bytes, fd);
    }
    static const std::string empty;
    const std::string& body = response.body ? *response.body : empty;
    bytes = body.size();
    // The bytes stay alive with the response: it holds a reference to them.
    auto* owner = new std::shared_ptr<const std::string>(response.body);
    return MHD_create_response_from_buffer_with_free_callback_cls(
        body.size(), const_cast<char*>(body.data()),
        [](void* context) { delete static_cast<std::shared_ptr<const std::string>*>(context); }, owner);
}

MHD_Result Answer(void* context, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, std::size_t* uploadSize, void** requestContext)
{
    auto& daemon = *static_cast<HttpDaemon*>(context);
    auto* record = static_cast<RequestRecord*>(*requestContext);
    if (!record) {
        record = new RequestRecord;
        record->method = method;
        record->path = url;
        *requestContext = record;
        ++daemon.InFlight();
        record->counted = true;
        return MHD_YES;
    }
    // A body is never wanted: read it away, then answer.
    if (*uploadSize != 0) {
        *uploadSize = 0;
        return MHD_YES;
    }

    QueryArguments arguments;
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CollectArgument, &arguments);
    const char* ifNoneMatch = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_NONE_MATCH);
    const char* acceptEncoding =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT_ENCODING);
    Response response;
    try {
        response = daemon.RoutesToUse().Handle(method, url, arguments,
                                               ifNoneMatch ? std::optional<std::string_view>(ifNoneMatch)
                                                           : std::nullopt,
                                               acceptEncoding ? std::optional<std::string_view>(acceptEncoding)
                                                              : std::nullopt);
    } catch (const std::exception& error) {
        response = Response{};
        response.status = 500;
        response.body = std::make_shared<const std::string>("internal error");
    }
    MHD_Response* reply = MakeResponse(response, *record);
    if (!reply)
        return MHD_NO;
    for (const auto& [name, value] : response.headers)
        MHD_add_response_header(reply, name.c_str(), value.c_str());
    record->status = response.status;
    if (std::string_view(method) == "HEAD")
        record->bytes = 0;
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(response.status), reply);
    MHD_destroy_response(reply);
    return queued;
}

void Completed(void* context, MHD_Connection*, void** requestContext, MHD_RequestTerminationCode code)
{
    auto& daemon = *static_cast<HttpDaemon*>(context);
    auto* record = static_cast<RequestRecord*>(*requestContext);
    if (!record)
        return;
    if (record->streamed)
        record->bytes = *record->streamed;
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - record->start).count() / 1000.0;
    char elapsed[32];
    const auto [end, ec] = std::to_chars(elapsed, elapsed + sizeof elapsed, milliseconds, std::chars_format::fixed, 1);
    (void)ec;
    std::string line = record->method + " " + record->path + " " +
                       (record->status ? IntegerText(record->status) : std::string("-")) + " " +
                       IntegerText(record->bytes) + " " + std::string(elapsed, end) +
                       (code == MHD_REQUEST_TERMINATED_COMPLETED_OK ? "" : " cut") + "\n";
    // One write per line, so lines from several threads never mix.
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    if (record->counted)
        --daemon.InFlight();
    delete record;
    *requestContext = nullptr;
}

} // namespace

HttpDaemon::HttpDaemon(const ServeSettings& settings, Routes& routes) : m_settings(settings), m_routes(routes) {}

HttpDaemon::~HttpDaemon()
{
    if (m_daemon)
        MHD_stop_daemon(m_daemon);
}

std::optional<std::string> HttpDaemon::Start()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_settings.port);
    if (::inet_pton(AF_INET, m_settings.address.c_str(), &address.sin_addr) != 1)
        return "invalid address " + m_settings.address;
    const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ITC;
    m_daemon = MHD_start_daemon(
        flags, m_settings.port, nullptr, nullptr, &Answer, this,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&address),
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(m_settings.httpThreads),
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(m_settings.connectionLimit),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(m_settings.idleTimeoutSeconds),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(m_settings.requestBytes),
        MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
        MHD_OPTION_NOTIFY_COMPLETED, &Completed, this,
        MHD_OPTION_END);
    if (!m_daemon)
        return "cannot listen on " + m_settings.address + ":" + IntegerText(m_settings.port);
    return std::nullopt;
}

std::uint16_t HttpDaemon::Port() const
{
    const MHD_DaemonInfo* info = m_daemon ? MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
    return info ? info->port : m_settings.port;
}

void HttpDaemon::Drain()
{
    if (!m_daemon)
        return;
    const int listener = MHD_quiesce_daemon(m_daemon);
    if (listener >= 0)
        ::close(listener);
    const auto deadline = Clock::now() + std::chrono::seconds(m_settings.drainSeconds);
    while (m_inFlight.load() > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
}

} // namespace potential::serve
