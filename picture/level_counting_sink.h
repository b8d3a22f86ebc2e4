#pragma once

#include "core/level_histogram.h"
#include "picture/row_sink.h"

#include <cstdint>
#include <span>

namespace potential::picture {

// Passes rows on to another sink and counts their levels on the way, so a
// program can tell afterwards whether the picture shows anything.
class LevelCountingSink final : public RowSink {
public:
    LevelCountingSink(RowSink& next, int width) : m_next(next), m_width(static_cast<std::size_t>(width)) {}

    bool WriteRow(const std::uint8_t* row) override
    {
        CountLevels(std::span<const std::uint8_t>(row, m_width), m_histogram);
        return m_next.WriteRow(row);
    }
    bool Finish() override { return m_next.Finish(); }
    void ShareWork() override { m_next.ShareWork(); }
    bool HelpOnce() override { return m_next.HelpOnce(); }

    const LevelHistogram& Histogram() const { return m_histogram; }

private:
    RowSink& m_next;
    std::size_t m_width;
    LevelHistogram m_histogram{};
};

} // namespace potential::picture
