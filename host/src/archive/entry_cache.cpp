/*
 * Keeps decompressed buffers in a recency list, with an index from key to list node; both change
 * together with the byte total under one mutex. Splicing relinks a node without moving it, so the
 * iterators held in the index stay valid.
 */
#include "archive/entry_cache.hpp"

namespace vestora::archive {

EntryCache::Buffer EntryCache::find(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->buffer;
}

EntryCache::Buffer EntryCache::insert(std::string_view key, Buffer buffer) {
    const std::size_t bytes = buffer->size();
    if (bytes > capacity_) return buffer;
    std::lock_guard lock(mutex_);
    if (const auto it = index_.find(key); it != index_.end()) {
        order_.splice(order_.begin(), order_, it->second);
        return it->second->buffer;
    }
    evict_until_fits(bytes);
    order_.push_front(Item{std::string(key), buffer});
    index_.emplace(order_.front().key, order_.begin());
    size_ += bytes;
    return buffer;
}

// The caller holds mutex_.
void EntryCache::evict_until_fits(std::size_t incoming) {
    while (!order_.empty() && size_ + incoming > capacity_) {
        size_ -= order_.back().buffer->size();
        // The index entry goes first, because its key is read from the node that pop_back
        // destroys.
        index_.erase(order_.back().key);
        order_.pop_back();
    }
}

std::size_t EntryCache::size_bytes() const {
    std::lock_guard lock(mutex_);
    return size_;
}

}  // namespace vestora::archive
