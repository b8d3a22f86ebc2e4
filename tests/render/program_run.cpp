#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace potential::program_run {

namespace {

std::string CaptureFile(const char* stream)
{
    std::string pattern = std::string("/tmp/potential-tools-test-") + stream + "-XXXXXX";
    // mkstemp creates the file and writes the final name over the X's. The descriptor is closed
    // because the child opens the file by name.
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0)
        ::close(fd);
    return pattern;
}

pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& outputPath,
            const std::string& errorPath)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_TRUNC, 0);

    // A test runner started in the background may pass SIGINT on as ignored,
    // and others may ignore more: every signal starts at its default action.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

ProgramResult Collect(int status, const rusage& usage, const std::string& outputPath, const std::string& errorPath)
{
    ProgramResult result;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signalNumber = WTERMSIG(status);
    result.standardOutput = ReadFile(outputPath).value_or("");
    result.standardError = ReadFile(errorPath).value_or("");
    result.maxResidentKilobytes = usage.ru_maxrss;
    ::unlink(outputPath.c_str());
    ::unlink(errorPath.c_str());
    return result;
}

} // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    RunningProgram running(program, arguments);
    std::optional<ProgramResult> result = running.Wait(std::chrono::minutes(5));
    // A failed start or a passed limit gives the default result, exit code -1 with signal 0;
    // leaving the function then kills a child that still runs.
    return result.value_or(ProgramResult{});
}

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments)
    : m_outputPath(CaptureFile("out")), m_errorPath(CaptureFile("err"))
{
    m_pid = Spawn(program, arguments, m_outputPath, m_errorPath);
}

RunningProgram::~RunningProgram()
{
    // SIGKILL cannot be caught, so the blocking waitpid comes to an end and leaves no zombie.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    ::unlink(m_outputPath.c_str());
    ::unlink(m_errorPath.c_str());
}

std::string RunningProgram::StandardOutputSoFar() const
{
    return ReadFile(m_outputPath).value_or("");
}

void RunningProgram::Signal(int signalNumber)
{
    if (m_pid > 0)
        ::kill(m_pid, signalNumber);
}

std::optional<ProgramResult> RunningProgram::Wait(std::chrono::milliseconds limit)
{
    if (m_pid <= 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of this one child, where getrusage would mix in earlier ones. It
        // returns 0 while the child runs.
        const pid_t done = ::wait4(m_pid, &status, WNOHANG, &usage);
        if (done == m_pid) {
            // Once reaped, the number may go to another process, so Signal and the destructor must
            // not use it again.
            m_pid = -1;
            return Collect(status, usage, m_outputPath, m_errorPath);
        }
        // Tested after the poll, so a limit of zero still looks once.
        if (done < 0 || std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<std::string> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace potential::program_run
