#include "render/interrupt_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace potential::render {

namespace {

// Every signal whose default action ends the process and that can be
// caught (the real-time signals follow at run time): a fault or an abort
// ends the program too, and must not leave a half-written picture.
constexpr int CleanupSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                                  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                  SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// Lock-free atomics are safe to read in a handler and order the path's bytes
// for a handler running on another thread.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

char g_temporaryPath[PATH_MAX];
std::atomic<int> g_temporaryFolder{AT_FDCWD};
std::atomic<bool> g_haveTemporaryPath{false};
std::atomic<bool> g_progressLineOpen{false};

extern "C" void CleanUpAndRaise(int signalNumber)
{
    const int savedErrno = errno;
    if (g_haveTemporaryPath.load(std::memory_order_acquire))
        ::unlinkat(g_temporaryFolder.load(std::memory_order_relaxed), g_temporaryPath, 0);
    if (g_progressLineOpen.load(std::memory_order_relaxed)) {
        const ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
        (void)ignored;
    }
    // The default action runs once this handler returns and unblocks it.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    errno = savedErrno;
}

void InstallCleanupHandler(int signalNumber, const struct sigaction& action)
{
    struct sigaction previous {};
    // A signal the shell told us to ignore (a background job) stays ignored,
    // and a handler already there (a sanitizer's fault report) stays.
    if (::sigaction(signalNumber, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) != 0 ||
        previous.sa_handler != SIG_DFL)
        return;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

void InstallInterruptCleanup()
{
    struct sigaction action {};
    action.sa_handler = CleanUpAndRaise;
    // One cleanup at a time: a second signal waits until the first is done.
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : CleanupSignals)
        InstallCleanupHandler(signalNumber, action);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        InstallCleanupHandler(signalNumber, action);
}

bool RegisterTemporaryFile(int folderFd, const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length >= sizeof g_temporaryPath)
        return false;
    g_haveTemporaryPath.store(false, std::memory_order_release);
    g_temporaryFolder.store(folderFd, std::memory_order_relaxed);
    std::memcpy(g_temporaryPath, name, length + 1);
    g_haveTemporaryPath.store(true, std::memory_order_release);
    return true;
}

void ForgetTemporaryFile()
{
    g_haveTemporaryPath.store(false, std::memory_order_release);
}

void SetProgressLineOpen(bool open)
{
    g_progressLineOpen.store(open, std::memory_order_relaxed);
}

} // namespace potential::render
