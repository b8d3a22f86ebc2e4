#include "render/progress_bar.h"

#include "core/number_text.h"
#include "render/interrupt_cleanup.h"

#include <unistd.h>

namespace potential::render {

namespace {

constexpr int BarWidth = 20;
constexpr auto RedrawInterval = std::chrono::milliseconds(200);
// Ninety-nine hours and more is shown as that; it also keeps the
// conversion to an integer in range.
constexpr double LongestTimeShown = 99.0 * 3600.0 + 59.0 * 60.0 + 59.0;

std::string TwoDigits(long long value)
{
    return (value < 10 ? "0" : "") + IntegerText(value);
}

// Rounds to the nearest second before splitting: 65.4 becomes 0:01:05 and 59.6 becomes 0:01:00.
std::string ClockText(double seconds)
{
    // The negated comparison also catches NaN, which would pass a plain test for less than zero.
    if (!(seconds >= 0.0))
        seconds = 0.0;
    if (seconds > LongestTimeShown)
        seconds = LongestTimeShown;
    const auto whole = static_cast<long long>(seconds + 0.5);
    return IntegerText(whole / 3600) + ":" + TwoDigits(whole / 60 % 60) + ":" + TwoDigits(whole % 60);
}

void WriteToStandardError(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written <= 0)
            return; // a progress line is not worth failing over
        done += static_cast<std::size_t>(written);
    }
}

} // namespace

std::string ProgressLine(long long rowsDone, long long totalRows, double elapsedSeconds)
{
    // The total is a divisor below, so it must be at least one.
    if (totalRows < 1)
        totalRows = 1;
    if (rowsDone < 0)
        rowsDone = 0;
    if (rowsDone > totalRows)
        rowsDone = totalRows;

    // Rounds down, so the bar is full only when every row is done: 2999 of 3000 gives 59980 / 3000
    // = 19 marks out of 20.
    const long long filled = rowsDone * BarWidth / totalRows;
    std::string line = "[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(BarWidth - filled), ' ');
    line += "]  " + IntegerText(rowsDone) + "/" + IntegerText(totalRows) + " rows  ";
    line += IntegerText(rowsDone * 100 / totalRows) + "%  ";
    if (rowsDone == 0) {
        line += "--:--:--";
    } else {
        // Takes the average so far for the rest: 10 seconds for 200 of 1000 rows is 0.05 each, so
        // 40 seconds are left.
        const double perRow = elapsedSeconds / static_cast<double>(rowsDone);
        line += ClockText(perRow * static_cast<double>(totalRows - rowsDone));
    }
    return line + " left";
}

ProgressBar::ProgressBar(bool enabled, long long totalRows, std::string label)
    : m_enabled(enabled), m_totalRows(totalRows), m_start(Clock::now()), m_lastDrawn(m_start), m_label(std::move(label))
{
    if (m_enabled)
        Draw(0);
}

ProgressBar::~ProgressBar()
{
    if (m_lineOpen) {
        WriteToStandardError("\n");
        SetProgressLineOpen(false);
    }
}

void ProgressBar::Update(long long rowsDone)
{
    if (!m_enabled)
        return;
    const Clock::time_point now = Clock::now();
    // The constructor sets m_lastDrawn to the start time, so updates in the first 200 milliseconds
    // paint nothing.
    if (now - m_lastDrawn < RedrawInterval)
        return;
    m_lastDrawn = now;
    Draw(rowsDone);
}

void ProgressBar::Finish()
{
    if (!m_enabled)
        return;
    Draw(m_totalRows);
    WriteToStandardError("\n");
    m_lineOpen = false;
    SetProgressLineOpen(false);
}

void ProgressBar::Draw(long long rowsDone)
{
    const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
    // Carriage return and erase-to-end-of-line redraw the same line.
    WriteToStandardError("\r" + m_label + ProgressLine(rowsDone, m_totalRows, elapsed) + "\x1b[K");
    m_lineOpen = true;
    SetProgressLineOpen(true);
}

} // namespace potential::render
