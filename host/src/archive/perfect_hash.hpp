// The hash-and-displace perfect hash shared by the packer and the archive.
//
// A key's 64-bit hash picks a bucket; the bucket's displacement (a seed chosen
// by the packer) remixes the hash into a slot. The packer picks seeds so that
// every key lands on its own slot, and the table has exactly one slot per key.
// Lookup is two table reads and one key comparison, whatever the key count.
#pragma once

#include <cstdint>
#include <string_view>

namespace vestora::archive::perfect_hash {

// FNV-1a over the key's bytes.
constexpr std::uint64_t key_hash(std::string_view key) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : key) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

constexpr std::uint64_t bucket_of(std::uint64_t hash, std::uint64_t bucket_count) noexcept {
    return hash % bucket_count;
}

// The splitmix64 finaliser over the hash perturbed by the bucket's seed.
constexpr std::uint64_t slot_of(std::uint64_t hash, std::uint32_t seed, std::uint64_t slot_count) noexcept {
    std::uint64_t z = hash ^ ((seed + 1ULL) * 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return z % slot_count;
}

}  // namespace vestora::archive::perfect_hash
