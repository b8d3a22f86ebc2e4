#pragma once

#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace potential::serve {

// The tiles being made, by request key: a request for a tile that another
// request is already making waits for that one and gets its answer (or its
// exception), so a tile asked for twice at once is rendered once.
class TilesInFlight {
public:
    using Answer = std::optional<std::string>;

    // make()'s answer, made here unless a request for the key is in flight.
    Answer Share(const std::string& key, const std::function<Answer()>& make);

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_future<Answer>> m_flights;
};

} // namespace potential::serve
