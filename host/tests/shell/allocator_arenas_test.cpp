/*
 * Runs tunables_with_arena_limit over a table of tunables strings and checks that an arena limit
 * of 2 is appended after the existing entries.
 */
#include "shell/allocator_arenas.hpp"

#include <gtest/gtest.h>

namespace vestora::shell {
namespace {

TEST(AllocatorArenasTest, AddsTheLimitUnlessTheTunablesAlreadyNameOne) {
    struct Case {
        const char* current;
        // Holds nullopt where arena_max is already named; arena_test only shares its prefix, so it
        // still gets the limit.
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"", "glibc.malloc.arena_max=2"},
        {"glibc.malloc.tcache_count=0", "glibc.malloc.tcache_count=0:glibc.malloc.arena_max=2"},
        {"glibc.malloc.arena_max=8", std::nullopt},
        {"glibc.malloc.trim_threshold=0:glibc.malloc.arena_max=1", std::nullopt},
        {"glibc.malloc.arena_test=4", "glibc.malloc.arena_test=4:glibc.malloc.arena_max=2"},
    };
    for (const Case& c : cases) EXPECT_EQ(tunables_with_arena_limit(c.current), c.result) << c.current;
}

}  // namespace
}  // namespace vestora::shell
