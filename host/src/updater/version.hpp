// Semantic versions (MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]) and their
// precedence order. Releases are compared with the running version by it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vestora::updater {

struct Version {
    uint64_t major = 0;
    uint64_t minor = 0;
    uint64_t patch = 0;
    std::vector<std::string> prerelease;  // dot-separated identifiers
    std::string build;                    // ignored by the order
};

// Parses a version; one leading "v" is ignored. The error names the text and
// the reason.
std::variant<Version, std::string> parse_version(std::string_view text);

// Precedence: negative when a < b, zero when equal (build metadata ignored),
// positive when a > b. A pre-release sorts before its release.
int compare_versions(const Version& a, const Version& b);

}  // namespace vestora::updater
