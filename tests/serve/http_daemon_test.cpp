// The HTTP layer on a loopback socket, with a renderer the test holds: a
// tile being rendered holds no connection thread, so the server answers
// other requests meanwhile even with one such thread.

#include "serve/http_daemon.h"
#include "serve/render_queue.h"
#include "serve/routes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <string>

namespace potential::serve {
namespace {

// Holds the first band it is asked for until released.
class HeldRenderer final : public BandRenderer {
public:
    HeldRenderer(std::promise<void>& started, std::shared_future<void> released)
        : m_started(started), m_released(std::move(released))
    {
    }
    void RenderBand(const PixelPipeline&, int, int, std::span<std::uint8_t>) override
    {
        if (!m_once) {
            m_once = true;
            m_started.set_value();
        }
        m_released.wait();
    }

private:
    std::promise<void>& m_started;
    std::shared_future<void> m_released;
    bool m_once = false;
};

std::uint16_t FreePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// A connection that gives up after a few seconds rather than hang a test.
struct Client {
    int fd = -1;
    explicit Client(std::uint16_t port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval wait{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~Client() { ::close(fd); }
    void Send(const std::string& request)
    {
        EXPECT_EQ(::send(fd, request.data(), request.size(), 0), ssize_t(request.size()));
    }
    // Everything up to the server's close, or what came before the wait ran out.
    std::string ReadAll()
    {
        std::string answer;
        char buffer[4096];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(got));
        return answer;
    }
};

std::string Ask(std::uint16_t port, const std::string& path)
{
    Client client(port);
    client.Send("GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    return client.ReadAll();
}

TEST(HttpDaemon, AnswersOtherRequestsWhileATileRenders)
{
    ServeSettings settings;
    settings.listen = {{"127.0.0.1", FreePort(), false}};
    settings.httpThreads = 1;
    settings.cacheMegabytes = 0;
    settings.drainSeconds = 5;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool releasedYet = false;
    const auto letGo = [&] {
        if (!std::exchange(releasedYet, true))
            release.set_value();
    };
    RenderQueue queue(std::make_unique<HeldRenderer>(started, released), 4);
    Routes routes(settings, queue);
    HttpDaemon daemon(settings, routes);
    // Gone first on every way out, so the renderer never holds the queue's
    // thread as it is joined.
    const std::unique_ptr<void, std::function<void(void*)>> releasing(&releasedYet, [&](void*) { letGo(); });
    ASSERT_FALSE(daemon.Start());
    const std::uint16_t port = settings.listen[0].port;
    {
        Client tile(port);
        tile.Send("GET /tile/0/0/0.png HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);

        // The one connection thread is free while the renderer holds the tile.
        EXPECT_TRUE(Ask(port, "/healthz").starts_with("HTTP/1.1 200 OK\r\n"));
        const std::string metrics = Ask(port, "/metrics");
        EXPECT_NE(metrics.find("\npotential_serve_suspended_connections 1\n"), std::string::npos) << metrics;
        EXPECT_NE(metrics.find("\npotential_serve_tiles_rendered_total 0\n"), std::string::npos) << metrics;

        letGo();
        const std::string answer = tile.ReadAll();
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer.substr(0, 200);
        EXPECT_NE(answer.find("\r\nContent-Type: image/png\r\n"), std::string::npos);
    }
    letGo();
    daemon.Drain();
    EXPECT_NE(routes.Metrics().Text({}).find("\npotential_serve_suspended_connections 0\n"), std::string::npos);
}

TEST(HttpDaemon, IsReadyOnlyBetweenListeningAndDraining)
{
    ServeSettings settings;
    settings.listen = {{"127.0.0.1", FreePort(), false}};
    settings.drainSeconds = 0;
    RenderQueue queue(std::make_unique<ScalarBandRenderer>(), 4);
    Routes routes(settings, queue);
    const auto readiness = [&] { return routes.Handle("GET", "/readyz", {}, std::nullopt).status; };
    EXPECT_EQ(readiness(), 503);
    EXPECT_EQ(routes.Handle("GET", "/healthz", {}, std::nullopt).status, 200);
    HttpDaemon daemon(settings, routes);
    ASSERT_FALSE(daemon.Start());
    EXPECT_EQ(readiness(), 200);
    EXPECT_TRUE(Ask(settings.listen[0].port, "/readyz").starts_with("HTTP/1.1 200 OK\r\n"));
    daemon.Drain();
    EXPECT_EQ(readiness(), 503);
    EXPECT_EQ(routes.Handle("GET", "/healthz", {}, std::nullopt).status, 200);

    // An address another server holds is reported by name.
    HttpDaemon taken(settings, routes);
    HttpDaemon again(settings, routes);
    ASSERT_FALSE(taken.Start());
    EXPECT_EQ(again.Start(), "cannot listen on " + settings.listen[0].Text());
}

} // namespace
} // namespace potential::serve
