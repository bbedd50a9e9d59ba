// The release manifest the updater fetches: its fields, the checks that make
// a manifest usable, and the choice of the entry for this build's platform.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "updater/version.hpp"

namespace vestora::updater {

// Where a release can be downloaded from, its minisign signature (base64 of
// the whole signature file) and, when the manifest states it (`size`), its
// length in bytes.
struct PlatformEntry {
    std::string url;
    std::string signature;
    std::optional<uint64_t> size;
};

struct Manifest {
    std::string version_text;  // as written
    Version version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;  // RFC 3339, checked
    // Present when the manifest has a `platforms` object; then the top-level
    // `url` and `signature` are ignored. Each entry, or why it is unusable.
    std::optional<std::map<std::string, std::variant<PlatformEntry, std::string>, std::less<>>> platforms;
    std::optional<PlatformEntry> flat;  // the top-level form, when `platforms` is absent
    std::string raw_json;               // the document, compact
};

// Parses a manifest body. Errors: the JSON decoder's text; "the `url` field
// was not set on the updater response" (likewise `signature`, `version`);
// "invalid value for `pub_date`: " and the reason; "invalid type for `size`:
// expected a whole number of bytes".
std::variant<Manifest, std::string> parse_manifest(std::string_view body);

// Nothing when `text` is an RFC 3339 date-time, otherwise the reason.
std::optional<std::string> rfc3339_error(std::string_view text);

// The platform a build runs on: operating system ("linux", "windows"),
// architecture ("x86_64", "aarch64", …) and installer kind ("nsis" on Windows,
// "executable" on Linux, where the release is the kiosk executable itself;
// "deb" for a kiosk installed from its Debian package).
struct Target {
    std::string os;
    std::string arch;
    std::string kind;
};
Target this_build();

// The keys looked up in `platforms`, in order: os-arch-kind, then os-arch.
std::vector<std::string> platform_keys(const Target& target);

// The entry for the target: the first key found in `platforms`, or the flat
// form. Fails with the keys tried when none is found.
std::variant<PlatformEntry, std::string> choose_entry(const Manifest& manifest, const Target& target);

}  // namespace vestora::updater
