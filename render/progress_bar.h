#pragma once

#include <chrono>
#include <string>
#include <utility>

namespace potential::render {

// One line of progress: a bar, rows done of all rows, the percentage and the
// time left, e.g. "[#######             ]  1234/5000 rows  24%  0:01:05 left".
// The time left is unknown ("--:--:--") until a row is done.
std::string ProgressLine(long long rowsDone, long long totalRows, double elapsedSeconds);

// Shows ProgressLine on standard error, redrawn in place, at most a few times
// a second. Does nothing at all when not enabled.
class ProgressBar {
public:
    ProgressBar(bool enabled, long long totalRows, std::string label = {});
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void Update(long long rowsDone);
    // Text shown in front of the bar from the next redraw on ("frame 3/10  ").
    void SetLabel(std::string label) { m_label = std::move(label); }
    // Draws the final state and ends the line.
    void Finish();

private:
    void Draw(long long rowsDone);

    using Clock = std::chrono::steady_clock;
    bool m_enabled;
    long long m_totalRows;
    Clock::time_point m_start;
    Clock::time_point m_lastDrawn;
    bool m_lineOpen = false;
    std::string m_label;
};

} // namespace potential::render
