#include "archive/perfect_hash_builder.hpp"

#include <algorithm>
#include <numeric>

#include "archive/archive.hpp"
#include "archive/perfect_hash.hpp"

namespace vestora::archive {
namespace {

// Seeds tried per bucket before giving up. The last buckets placed hit a free
// slot with probability (free slots / slots) per seed, so this is ample for
// any export size.
constexpr std::uint32_t kMaxSeed = 1u << 24;

// Key indices grouped by bucket.
std::vector<std::vector<std::size_t>> group_by_bucket(const std::vector<std::uint64_t>& hashes,
                                                      std::size_t bucket_count) {
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < hashes.size(); ++i)
        buckets[perfect_hash::bucket_of(hashes[i], bucket_count)].push_back(i);
    return buckets;
}

// Largest buckets first (they are the hardest to place, so they go while the
// table is still empty), ties by bucket number.
std::vector<std::size_t> placement_order(const std::vector<std::vector<std::size_t>>& buckets) {
    std::vector<std::size_t> order(buckets.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });
    return order;
}

// Fills `slots` with the slots of a bucket's keys under `seed`; false when one
// is taken or two coincide.
bool try_seed(const std::vector<std::size_t>& bucket, const std::vector<std::uint64_t>& hashes,
              const std::vector<bool>& taken, std::uint32_t seed, std::vector<std::size_t>& slots) {
    slots.clear();
    for (const std::size_t key : bucket) {
        const std::size_t slot = perfect_hash::slot_of(hashes[key], seed, taken.size());
        if (taken[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) return false;
        slots.push_back(slot);
    }
    return true;
}

void reject_duplicate_hashes(const std::vector<std::string>& keys, const std::vector<std::uint64_t>& hashes) {
    std::vector<std::size_t> by_hash(keys.size());
    std::iota(by_hash.begin(), by_hash.end(), std::size_t{0});
    std::sort(by_hash.begin(), by_hash.end(),
              [&](std::size_t a, std::size_t b) { return hashes[a] < hashes[b]; });
    for (std::size_t i = 1; i < by_hash.size(); ++i) {
        if (hashes[by_hash[i]] != hashes[by_hash[i - 1]]) continue;
        const auto& a = keys[by_hash[i - 1]];
        const auto& b = keys[by_hash[i]];
        throw ArchiveError(a == b ? "duplicate archive key " + a
                                  : "archive keys " + a + " and " + b + " share a hash");
    }
}

}  // namespace

PerfectHashLayout build_perfect_hash(const std::vector<std::string>& keys) {
    PerfectHashLayout layout;
    if (keys.empty()) return layout;
    std::vector<std::uint64_t> hashes;
    hashes.reserve(keys.size());
    for (const auto& k : keys) hashes.push_back(perfect_hash::key_hash(k));
    reject_duplicate_hashes(keys, hashes);

    const auto buckets = group_by_bucket(hashes, keys.size());
    layout.displacements.assign(buckets.size(), 0);
    layout.slot_of_key.assign(keys.size(), 0);
    std::vector<bool> taken(keys.size(), false);
    std::vector<std::size_t> slots;
    for (const std::size_t b : placement_order(buckets)) {
        if (buckets[b].empty()) break;
        std::uint32_t seed = 0;
        while (!try_seed(buckets[b], hashes, taken, seed, slots)) {
            if (++seed == kMaxSeed) throw ArchiveError("no perfect hash found for the archive keys");
        }
        layout.displacements[b] = seed;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            taken[slots[i]] = true;
            layout.slot_of_key[buckets[b][i]] = slots[i];
        }
    }
    return layout;
}

}  // namespace vestora::archive
