// How many arenas the C allocator gives the engine's processes. The page
// process runs many threads (media pipelines, painting, decoding) that
// allocate through the C allocator, which by default gives them up to eight
// arenas per core; memory freed in one arena serves no thread of another, so
// over a day of visits the arenas held ever more memory. Two arenas keep
// that memory shared. The engine's processes inherit the setting from the
// host's environment, as glibc reads it when a process starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vestora::shell {

inline constexpr std::string_view kTunablesVariable = "GLIBC_TUNABLES";
inline constexpr std::string_view kArenaLimit = "glibc.malloc.arena_max=2";

// The GLIBC_TUNABLES value that adds the arena limit to `current` (the
// variable's value, empty when unset); nothing when `current` already names
// an arena limit, which the store's IT chose and which stands.
std::optional<std::string> tunables_with_arena_limit(std::string_view current);

}  // namespace vestora::shell
