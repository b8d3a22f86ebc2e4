#include "serve/tiles_in_flight.h"

#include <exception>

namespace potential::serve {

TilesInFlight::Answer TilesInFlight::Share(const std::string& key, const std::function<Answer()>& make)
{
    std::promise<Answer> promise;
    std::shared_future<Answer> answer;
    bool making = false;
    {
        const std::lock_guard lock(m_mutex);
        const auto flight = m_flights.find(key);
        if (flight != m_flights.end()) {
            answer = flight->second;
        } else {
            answer = promise.get_future().share();
            m_flights.emplace(key, answer);
            making = true;
        }
    }
    if (making) {
        try {
            promise.set_value(make());
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
        const std::lock_guard lock(m_mutex);
        m_flights.erase(key);
    }
    return answer.get();
}

} // namespace potential::serve
