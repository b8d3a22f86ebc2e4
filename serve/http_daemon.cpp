#include "serve/http_daemon.h"

#include "core/number_text.h"
#include "serve/access_log.h"
#include "serve/request_framing.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

namespace potential::serve {

namespace {

using Clock = std::chrono::steady_clock;

// What one request carries from its first call to its log line.
struct RequestRecord {
    Clock::time_point start = Clock::now();
    std::string id;
    std::string method;
    std::string path;
    std::string_view route = "none";
    int status = 0;
    std::uint64_t bytes = 0;
    // Bytes of a streamed body, counted as they are sent; shared with the
    // response, which may be let go after the request is logged.
    std::shared_ptr<std::atomic<std::uint64_t>> streamed;
    bool counted = false;
    // The answer made off the connection's thread while it was suspended.
    std::unique_ptr<Response> made;
};

// The read end of a picture's pipe, as the body of a response.
struct PipeBody {
    int fd;
    std::shared_ptr<std::atomic<std::uint64_t>> sent;
    MHD_Connection* connection;
    HttpDaemon* daemon;
};

ssize_t ReadPipe(void* context, std::uint64_t, char* buffer, std::size_t size)
{
    auto& body = *static_cast<PipeBody*>(context);
    ssize_t got;
    do {
        got = ::read(body.fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Nothing yet: the picture waits for its next band, perhaps behind
        // tiles. The connection's thread serves its other connections
        // meanwhile; the connection is resumed once the pipe has bytes or
        // has closed. Until then its descriptor stays open: the response,
        // which closes it, outlives a suspended connection.
        MHD_suspend_connection(body.connection);
        body.daemon->RunAside([fd = body.fd, connection = body.connection] {
            pollfd readable{fd, POLLIN, 0};
            while (::poll(&readable, 1, -1) < 0 && errno == EINTR) {
            }
            MHD_resume_connection(connection);
        });
        return 0;
    }
    if (got == 0)
        return MHD_CONTENT_READER_END_OF_STREAM;
    if (got < 0)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    *body.sent += static_cast<std::uint64_t>(got);
    return got;
}

// Runs when the library destroys the response, also after a client has left early. Closing the
// read end makes further writes to the pipe fail, which is how the thread that fills it learns
// that nobody is reading.
void ClosePipe(void* context)
{
    auto* body = static_cast<PipeBody*>(context);
    ::close(body->fd);
    delete body;
}

// The body of a HEAD whose GET would stream: never read, since a HEAD sends
// no body, but of unknown length, so the headers are GET's.
ssize_t NoBody(void*, std::uint64_t, char*, std::size_t)
{
    return MHD_CONTENT_READER_END_OF_STREAM;
}

MHD_Result CollectArgument(void* context, MHD_ValueKind, const char* key, const char* value)
{
    // A name without '=' comes with no value: an empty text.
    static_cast<QueryArguments*>(context)->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

MHD_Response* MakeResponse(const Response& response, RequestRecord& record, MHD_Connection* connection,
                           HttpDaemon& daemon)
{
    std::uint64_t& bytes = record.bytes;
    if (response.streamFd >= 0) {
        record.streamed = std::make_shared<std::atomic<std::uint64_t>>(0);
        constexpr std::size_t StreamBlock = 64 * 1024;
        // Read without waiting, so a picture's connection never holds its
        // thread while the picture is rendered.
        const int flags = ::fcntl(response.streamFd, F_GETFL);
        if (flags < 0 || ::fcntl(response.streamFd, F_SETFL, flags | O_NONBLOCK) < 0) {
            ::close(response.streamFd);
            return nullptr;
        }
        auto* body = new PipeBody{response.streamFd, record.streamed, connection, &daemon};
        MHD_Response* reply =
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, StreamBlock, &ReadPipe, body, &ClosePipe);
        if (!reply)
            ClosePipe(body);
        return reply;
    }
    if (response.lengthUnknown) {
        // Neither a length nor chunks: libmicrohttpd 0.9.75 would send a
        // chunked body's last chunk after a HEAD or a 304, which a client
        // reads as the start of the next answer. Without chunks the
        // connection closes after the headers instead.
        MHD_Response* reply = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 1024, &NoBody, nullptr, nullptr);
        if (reply)
            MHD_set_response_options(reply, MHD_RF_HTTP_1_0_COMPATIBLE_STRICT, MHD_RO_END);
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

MHD_Result CollectHeader(void* context, MHD_ValueKind, const char* key, const char* value)
{
    static_cast<QueryArguments*>(context)->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

MHD_Result Queue(MHD_Connection* connection, const Response& response, RequestRecord& record, HttpDaemon& daemon)
{
    MHD_Response* reply = MakeResponse(response, record, connection, daemon);
    if (!reply)
        return MHD_NO;
    for (const auto& [name, value] : response.headers)
        MHD_add_response_header(reply, name.c_str(), value.c_str());
    MHD_add_response_header(reply, "X-Request-Id", record.id.c_str());
    record.status = response.status;
    record.route = response.route;
    // Only the headers go out: the length they give is not sent.
    if (record.method == "HEAD" || response.status == 304)
        record.bytes = 0;
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(response.status), reply);
    MHD_destroy_response(reply);
    return queued;
}

Response InternalError()
{
    Response response;
    response.status = 500;
    response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    response.body = std::make_shared<const std::string>("internal error");
    return response;
}

MHD_Result Answer(void* context, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char*, std::size_t* uploadSize, void** requestContext)
{
    auto& daemon = *static_cast<HttpDaemon*>(context);
    auto* record = static_cast<RequestRecord*>(*requestContext);
    if (!record) {
        record = new RequestRecord;
        record->id = daemon.NextRequestId();
        record->method = method;
        record->path = url;
        *requestContext = record;
        ++daemon.InFlight();
        record->counted = true;
        // The request line and headers are whole: from here on the
        // connection may be as quiet as any kept-alive one.
        MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT,
                                  static_cast<unsigned>(daemon.Settings().idleTimeoutSeconds));
        QueryArguments headers;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &headers);
        if (AmbiguousBodyLength(headers)) {
            Response refused;
            refused.status = 400;
            refused.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Connection", "close"}};
            refused.body = std::make_shared<const std::string>("the request's length is ambiguous");
            return Queue(connection, refused, *record, daemon);
        }
        return MHD_YES;
    }
    // A body is never wanted: read it away, then answer.
    if (*uploadSize != 0) {
        *uploadSize = 0;
        return MHD_YES;
    }
    if (record->made)
        return Queue(connection, *record->made, *record, daemon);

    QueryArguments arguments;
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CollectArgument, &arguments);
    const char* ifNoneMatch = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_NONE_MATCH);
    const char* acceptEncoding =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT_ENCODING);
    Routes::Started started;
    try {
        started = daemon.RoutesToUse().Start(
            method, url, arguments, ifNoneMatch ? std::optional<std::string_view>(ifNoneMatch) : std::nullopt,
            acceptEncoding ? std::optional<std::string_view>(acceptEncoding) : std::nullopt);
    } catch (const std::exception&) {
        started = Routes::Started{InternalError(), nullptr};
    }
    if (!started.later)
        return Queue(connection, started.response, *record, daemon);
    // A tile to render: the connection holds no thread meanwhile. It is
    // resumed with the answer, and this is called again to send it.
    MHD_suspend_connection(connection);
    daemon.RoutesToUse().Metrics().ConnectionSuspended();
    daemon.RunAside([&daemon, connection, record, later = std::move(started.later)] {
        Response response;
        try {
            response = later();
        } catch (const std::exception&) {
            response = InternalError();
        }
        record->made = std::make_unique<Response>(std::move(response));
        daemon.RoutesToUse().Metrics().ConnectionResumed();
        MHD_resume_connection(connection);
    });
    return MHD_YES;
}

void Completed(void* context, MHD_Connection*, void** requestContext, MHD_RequestTerminationCode code)
{
    auto& daemon = *static_cast<HttpDaemon*>(context);
    auto* record = static_cast<RequestRecord*>(*requestContext);
    if (!record)
        return;
    if (record->streamed)
        record->bytes = *record->streamed;
    const auto elapsed = Clock::now() - record->start;
    AccessRecord access;
    access.id = record->id;
    access.method = record->method;
    access.path = record->path;
    access.status = record->status;
    access.bytes = record->bytes;
    access.milliseconds = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / 1000.0;
    access.cut = code != MHD_REQUEST_TERMINATED_COMPLETED_OK;
    const std::string line = AccessLogLine(access, daemon.Settings().logFormat);
    // One write per line, so lines from several threads never mix.
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    if (record->status)
        daemon.RoutesToUse().Metrics().CountRequest(record->route, record->status,
                                                    std::chrono::duration<double>(elapsed).count());
    if (record->counted)
        --daemon.InFlight();
    delete record;
    *requestContext = nullptr;
}

void ConnectionChanged(void* context, MHD_Connection*, void**, MHD_ConnectionNotificationCode code)
{
    ServeMetrics& metrics = static_cast<HttpDaemon*>(context)->RoutesToUse().Metrics();
    if (code == MHD_CONNECTION_NOTIFY_STARTED)
        metrics.ConnectionOpened();
    else
        metrics.ConnectionClosed();
}

std::string RandomPrefix()
{
    std::random_device random;
    std::string prefix;
    constexpr char HexDigits[] = "0123456789abcdef";
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t bits = random();
        for (int shift = 28; shift >= 0; shift -= 4)
            prefix += HexDigits[(bits >> shift) & 0xFu];
    }
    return prefix;
}

} // namespace

HttpDaemon::HttpDaemon(const ServeSettings& settings, Routes& routes)
    : m_settings(settings), m_routes(routes), m_idPrefix(RandomPrefix())
{
}

HttpDaemon::~HttpDaemon()
{
    StopAll();
}

std::string HttpDaemon::NextRequestId()
{
    return m_idPrefix + "-" + IntegerText(++m_requests);
}

std::optional<std::string> HttpDaemon::Start()
{
    for (const ListenAddress& listen : m_settings.listen) {
        sockaddr_in address{};
        sockaddr_in6 address6{};
        const sockaddr* socketAddress = nullptr;
        unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ITC | MHD_ALLOW_SUSPEND_RESUME;
        if (listen.ipv6) {
            address6.sin6_family = AF_INET6;
            address6.sin6_port = htons(listen.port);
            if (::inet_pton(AF_INET6, listen.address.c_str(), &address6.sin6_addr) != 1)
                return "invalid address " + listen.Text();
            socketAddress = reinterpret_cast<const sockaddr*>(&address6);
            flags |= MHD_USE_IPv6;
        } else {
            address.sin_family = AF_INET;
            address.sin_port = htons(listen.port);
            if (::inet_pton(AF_INET, listen.address.c_str(), &address.sin_addr) != 1)
                return "invalid address " + listen.Text();
            socketAddress = reinterpret_cast<const sockaddr*>(&address);
        }
        // Until a connection's first request is whole it has the header
        // timeout; Answer gives it the idle timeout then.
        MHD_Daemon* daemon = MHD_start_daemon(
            flags, listen.port, nullptr, nullptr, &Answer, this, MHD_OPTION_SOCK_ADDR, socketAddress,
            MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(m_settings.httpThreads), MHD_OPTION_CONNECTION_LIMIT,
            static_cast<unsigned>(m_settings.connectionLimit), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
            static_cast<unsigned>(m_settings.connectionsPerAddress), MHD_OPTION_CONNECTION_TIMEOUT,
            static_cast<unsigned>(m_settings.headerTimeoutSeconds), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
            static_cast<std::size_t>(m_settings.requestBytes), MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
            MHD_OPTION_NOTIFY_COMPLETED, &Completed, this, MHD_OPTION_NOTIFY_CONNECTION, &ConnectionChanged, this,
            MHD_OPTION_END);
        if (!daemon) {
            StopAll();
            return "cannot listen on " + listen.Text();
        }
        m_daemons.push_back(daemon);
    }
    m_routes.SetReady(true);
    return std::nullopt;
}

std::uint16_t HttpDaemon::Port() const
{
    const MHD_DaemonInfo* info = m_daemons.empty() ? nullptr
                                                   : MHD_get_daemon_info(m_daemons.front(), MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : m_settings.listen.front().port;
}

void HttpDaemon::Drain()
{
    m_routes.SetReady(false);
    if (m_daemons.empty())
        return;
    for (MHD_Daemon* daemon : m_daemons) {
        const int listener = MHD_quiesce_daemon(daemon);
        if (listener >= 0)
            ::close(listener);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(m_settings.drainSeconds);
    while (m_inFlight.load() > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    StopAll();
}

void HttpDaemon::RunAside(std::function<void()> work)
{
    ++m_aside;
    try {
        std::thread([this, work = std::move(work)] {
            work();
            --m_aside;
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the work runs here, holding this thread.
        work();
        --m_aside;
    }
}

void HttpDaemon::StopAll()
{
    // A suspended connection must be resumed before its daemon stops.
    while (m_aside.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (MHD_Daemon* daemon : m_daemons)
        MHD_stop_daemon(daemon);
    m_daemons.clear();
}

} // namespace potential::serve
