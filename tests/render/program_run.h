#pragma once

#include "tests/picture/grey_png.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace potential::program_run {

// How a finished child ended and what it printed.
struct ProgramResult {
    int exitCode = -1;    // -1 when ended by a signal
    int signalNumber = 0; // 0 when it exited
    std::string standardOutput;
    std::string standardError;
    long maxResidentKilobytes = 0;
};

// Runs a program with the given arguments, standard input from /dev/null and
// every signal at its default action, and waits for it.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// A child left running, for tests that signal it.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& arguments);
    ~RunningProgram(); // kills a child that is still running
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return m_pid > 0; }
    // What the child has written to standard output until now.
    std::string StandardOutputSoFar() const;
    void Signal(int signalNumber);
    // Waits up to the limit; nullopt when the child is still running.
    std::optional<ProgramResult> Wait(std::chrono::milliseconds limit);

private:
    pid_t m_pid = -1;
    std::string m_outputPath;
    std::string m_errorPath;
};

// The whole content of a file, or nullopt when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

using test_png::DecodeGreyPng;
using test_png::GreyImage;

} // namespace potential::program_run
