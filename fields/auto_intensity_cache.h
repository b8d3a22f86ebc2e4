#pragma once

#include "core/parameter_set.h"
#include "core/pixel_pipeline.h"
#include "core/source.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <optional>

namespace potential::fields {

// How many views an AutoIntensityCache remembers: a few hundred bytes each,
// and far more views than a server's users look at in the same minutes.
inline constexpr std::size_t MostRememberedAutoIntensities = 1024;

// What "auto" chose for each view lately, so that a view's intensity is
// sampled once however many pictures or tiles of it are asked for. A view
// is its exact numbers and sources (the sample reads no intensity and no
// source text but through its source) and the window the sample is laid
// over. The least recently used view goes first. Safe to share between
// threads; a second thread asking for a view being sampled waits for that
// sample instead of taking its own.
class AutoIntensityCache {
public:
    using Choose = std::function<std::optional<double>(const ParameterSet&, const PictureWindow&)>;

    // choose defaults to ChooseIntensity.
    explicit AutoIntensityCache(std::size_t capacity = MostRememberedAutoIntensities, Choose choose = {});

    // ChooseIntensity(parameters, window), sampled at most once per view
    // while the view is remembered.
    std::optional<double> Intensity(const ParameterSet& parameters, const std::array<Source, SourceCount>& sources,
                                    const PictureWindow& window);

    std::size_t Size() const;

private:
    // The bits of every number the sample reads.
    using Key = std::array<std::uint64_t, 20>;
    struct Entry {
        Key key;
        std::shared_future<std::optional<double>> intensity;
    };

    static Key MakeKey(const ParameterSet& parameters, const std::array<Source, SourceCount>& sources,
                       const PictureWindow& window);

    const std::size_t m_capacity;
    const Choose m_choose;
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
    std::map<Key, std::list<Entry>::iterator> m_index;
};

// The cache the programs share: one per process.
AutoIntensityCache& SharedAutoIntensityCache();

} // namespace potential::fields
