/*
 * Searches a colon-separated tunables string for an arena limit and appends the limit when there
 * is none.
 */
#include "shell/allocator_arenas.hpp"

#include <algorithm>

namespace vestora::shell {

std::optional<std::string> tunables_with_arena_limit(std::string_view current) {
    // Tunables are "name=value" pairs separated by colons.
    for (std::size_t start = 0; start <= current.size();) {
        // After the last pair find gives npos, which min cuts to the string's length, so the loop
        // ends.
        const std::size_t end = std::min(current.find(':', start), current.size());
        if (current.substr(start, end - start).starts_with("glibc.malloc.arena_max=")) return std::nullopt;
        start = end + 1;
    }
    if (current.empty()) return std::string(kArenaLimit);
    return std::string(current) + ":" + std::string(kArenaLimit);
}

}  // namespace vestora::shell
