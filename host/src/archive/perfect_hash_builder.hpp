// Pack-time construction of the perfect hash looked up by Archive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vestora::archive {

struct PerfectHashLayout {
    std::vector<std::uint32_t> displacements;  // seed per bucket
    std::vector<std::size_t> slot_of_key;      // slot of keys[i]; a permutation
};

// Finds one seed per bucket so that every key gets its own slot, with as many
// slots as keys. Deterministic for the same keys in the same order. Throws
// ArchiveError when keys repeat or no seed separates a bucket.
PerfectHashLayout build_perfect_hash(const std::vector<std::string>& keys);

}  // namespace vestora::archive
