#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace potential::serve {

// The most recently used responses, by request key, up to a byte budget.
class TileCache {
public:
    using Bytes = std::shared_ptr<const std::string>;

    explicit TileCache(std::size_t byteBudget) : m_byteBudget(byteBudget) {}

    // The bytes of a key, or null; a hit becomes the most recent entry.
    Bytes Find(const std::string& key);
    // Keeps the bytes, dropping the least recently used entries to stay
    // within the budget; bytes larger than the budget are not kept.
    void Keep(const std::string& key, Bytes bytes);

    struct Usage {
        std::size_t bytes = 0; // keys and bytes, as counted against the budget
        std::size_t entries = 0;
    };
    Usage Held();

private:
    using Order = std::list<std::string>;
    struct Entry {
        Bytes bytes;
        Order::iterator place;
    };
    static std::size_t Cost(const std::string& key, const Bytes& bytes) { return key.size() + bytes->size(); }

    const std::size_t m_byteBudget;
    std::mutex m_mutex;
    Order m_order; // most recent first
    std::unordered_map<std::string, Entry> m_entries;
    std::size_t m_bytes = 0;
};

} // namespace potential::serve
