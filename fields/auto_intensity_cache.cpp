#include "fields/auto_intensity_cache.h"

#include "core/intensity_choice.h"

#include <bit>
#include <utility>

namespace potential::fields {

AutoIntensityCache::AutoIntensityCache(std::size_t capacity, Choose choose)
    : m_capacity(capacity > 0 ? capacity : 1),
      m_choose(choose ? std::move(choose) : Choose([](const ParameterSet& parameters, const PictureWindow& window) {
          return ChooseIntensity(parameters, window);
      }))
{
}

AutoIntensityCache::Key AutoIntensityCache::MakeKey(const ParameterSet& parameters,
                                                    const std::array<Source, SourceCount>& sources,
                                                    const PictureWindow& window)
{
    const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    const auto whole = [](std::int64_t value) { return static_cast<std::uint64_t>(value); };
    Key key{bits(parameters.m_top),    bits(parameters.m_left),   bits(parameters.m_right),
            bits(parameters.m_bottom), bits(parameters.m_radius), parameters.m_maxIter};
    std::size_t next = 6;
    for (const Source& source : sources) {
        key[next++] = static_cast<std::uint64_t>(source.kind);
        key[next++] = source.kind == SourceKind::Fixed ? bits(source.value) : 0;
    }
    for (const std::int64_t number : {window.pictureWidth, window.pictureHeight, window.x0, window.y0,
                                      std::int64_t{window.width}, std::int64_t{window.height}})
        key[next++] = whole(number);
    return key;
}

std::optional<double> AutoIntensityCache::Intensity(const ParameterSet& parameters,
                                                    const std::array<Source, SourceCount>& sources,
                                                    const PictureWindow& window)
{
    const Key key = MakeKey(parameters, sources, window);
    std::promise<std::optional<double>> sample;
    std::shared_future<std::optional<double>> intensity;
    bool sampleHere = false;
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_index.find(key); found != m_index.end()) {
            m_entries.splice(m_entries.begin(), m_entries, found->second);
            intensity = found->second->intensity;
        } else {
            intensity = sample.get_future().share();
            m_entries.push_front(Entry{key, intensity});
            m_index.emplace(key, m_entries.begin());
            if (m_entries.size() > m_capacity) {
                m_index.erase(m_entries.back().key);
                m_entries.pop_back();
            }
            sampleHere = true;
        }
    }
    // Sampled outside the lock, so that other views go on meanwhile.
    if (sampleHere) {
        try {
            sample.set_value(m_choose(parameters, window));
        } catch (...) {
            // Not remembered: the next request for the view samples again.
            {
                const std::lock_guard lock(m_mutex);
                const auto found = m_index.find(key);
                if (found != m_index.end()) {
                    m_entries.erase(found->second);
                    m_index.erase(found);
                }
            }
            sample.set_exception(std::current_exception());
        }
    }
    return intensity.get();
}

std::size_t AutoIntensityCache::Size() const
{
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

AutoIntensityCache& SharedAutoIntensityCache()
{
    static AutoIntensityCache cache;
    return cache;
}

} // namespace potential::fields
