// A bounded cache of decompressed archive entries, shared by all requests.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "archive/archive.hpp"

namespace vestora::archive {

// Least-recently-used eviction by total decompressed bytes. An entry larger
// than the whole bound is never cached. Buffers are immutable and shared, so
// a response may keep one alive after it has been evicted. Thread-safe.
class EntryCache {
public:
    using Buffer = std::shared_ptr<const Bytes>;

    explicit EntryCache(std::size_t capacity_bytes) : capacity_(capacity_bytes) {}

    // The cached buffer of `key` (now the most recently used), or null.
    Buffer find(std::string_view key);

    // Caches `buffer` under `key` unless it exceeds the bound, evicting the
    // least recently used entries to make room. Returns the buffer to hand
    // out: the one already cached if another request got there first.
    Buffer insert(std::string_view key, Buffer buffer);

    std::size_t size_bytes() const;
    std::size_t capacity_bytes() const noexcept { return capacity_; }

private:
    struct Item {
        std::string key;
        Buffer buffer;
    };
    using Order = std::list<Item>;  // most recently used first

    // Transparent hashing so lookups by string_view need no copy.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    void evict_until_fits(std::size_t incoming);

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    Order order_;
    std::unordered_map<std::string, Order::iterator, KeyHash, std::equal_to<>> index_;
    std::size_t size_ = 0;
};

}  // namespace vestora::archive
