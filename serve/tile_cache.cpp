#include "serve/tile_cache.h"

namespace potential::serve {

TileCache::Bytes TileCache::Find(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;
    // Splicing moves the node without invalidating iterators, so the stored place stays right.
    m_order.splice(m_order.begin(), m_order, found->second.place);
    return found->second.bytes;
}

TileCache::Usage TileCache::Held()
{
    std::lock_guard lock(m_mutex);
    return {m_bytes, m_entries.size()};
}

void TileCache::Keep(const std::string& key, Bytes bytes)
{
    if (!bytes || Cost(key, bytes) > m_byteBudget)
        return;
    std::lock_guard lock(m_mutex);
    if (m_entries.contains(key))
        return;
    m_order.push_front(key);
    m_entries.emplace(key, Entry{bytes, m_order.begin()});
    m_bytes += Cost(key, bytes);
    // The new entry fits the budget by itself, so the loop ends before reaching it.
    while (m_bytes > m_byteBudget) {
        const auto oldest = m_entries.find(m_order.back());
        m_bytes -= Cost(oldest->first, oldest->second.bytes);
        m_entries.erase(oldest);
        m_order.pop_back();
    }
}

} // namespace potential::serve
