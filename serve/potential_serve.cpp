// potential-serve: the same exact pictures over HTTP, as map tiles and whole
// pictures, for a browser or a cache in front of many servers.

#include "core/number_text.h"
#include "core/threads/usable_processors.h"
#include "serve/http_daemon.h"
#include "serve/program_renderer.h"
#include "serve/render_queue.h"
#include "serve/routes.h"
#include "serve/serve_settings.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace potential;
using namespace potential::serve;

constexpr int ExitServed = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
// Connection threads where none are asked for: two a render thread (one
// waiting for its tile, one answering from the cache), four at the least,
// and no more than --http-threads allows.
constexpr int MinimumHttpThreads = 4;
constexpr int MostHttpThreads = 256;

void Say(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// The page's files: the page as built (minified) in the build tree for a
// program run from there, the installed share folder otherwise.
std::string DefaultWebFolder()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (!error && program.starts_with(std::string(POTENTIAL_BUILD_DIR) + "/"))
        return POTENTIAL_SERVED_WEB_DIR;
    return POTENTIAL_INSTALLED_WEB_DIR;
}

} // namespace

int main(int argc, char** argv)
{
    ServeSettings defaults;
    defaults.webFolder = DefaultWebFolder();
    defaults.version = POTENTIAL_VERSION;
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ServeCommandLine commandLine = ParseServeCommandLine(arguments, defaults);
    switch (commandLine.action) {
    case ServeAction::ShowHelp: Say(stdout, ServeHelpText(defaults)); return ExitServed;
    case ServeAction::ShowVersion:
        Say(stdout, std::string(ServeProgramName) + " " + POTENTIAL_VERSION + "\n");
        return ExitServed;
    case ServeAction::UsageError:
        Say(stderr, std::string(ServeProgramName) + ": " + commandLine.error + "\nTry 'potential-serve --help'.\n");
        return ExitUsage;
    case ServeAction::Serve: break;
    }
    ServeSettings settings = commandLine.settings;
    // A connection holds no thread while its tile renders, but the threads
    // still read every request and write every answer: twice the render
    // threads keeps the answers going out as fast as the renders finish.
    const int renderThreads = settings.renderThreads > 0 ? settings.renderThreads : UsableProcessorCount();
    if (settings.httpThreads == 0)
        settings.httpThreads = std::min(std::max(MinimumHttpThreads, 2 * renderThreads), MostHttpThreads);

    // SIGTERM and SIGINT are taken by sigwait below; a client that goes
    // away must not end the program through SIGPIPE. Threads started from
    // here on inherit the mask.
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        RenderQueue queue(MakeProgramRenderers(renderThreads), settings.queueLength);
        Routes routes(settings, queue);
        HttpDaemon daemon(settings, routes);
        if (auto error = daemon.Start()) {
            Say(stderr, std::string(ServeProgramName) + ": " + *error + "\n");
            return ExitFailed;
        }
        // One line to say where to point a browser, on standard output so
        // the request log on standard error stays one kind of line.
        if (!settings.quiet) {
            ListenAddress first = settings.listen.front();
            first.port = daemon.Port();
            Say(stdout, std::string(ServeProgramName) + ": serving http://" + first.Text() + "/\n");
        }
        int signal = 0;
        sigwait(&stopSignals, &signal);
        daemon.Drain();
        if (!settings.quiet)
            Say(stdout, std::string(ServeProgramName) + ": stopped\n");
    } catch (const std::exception& error) {
        Say(stderr, std::string(ServeProgramName) + ": " + error.what() + "\n");
        return ExitFailed;
    }
    return ExitServed;
}
