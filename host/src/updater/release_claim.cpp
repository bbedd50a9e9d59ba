/*
 * Ties a signed release to the manifest that announced it. The trusted comment is split into
 * `key:value` fields to obtain a file name and a version, and these are compared with the
 * manifest's version and the name taken from the download address. The comparison proves something
 * only if the comment's signature was verified first.
 */
#include "updater/release_claim.hpp"

#include <optional>

#include "updater/version.hpp"

namespace vestora::updater {

namespace {

constexpr std::string_view kForm = "`file:NAME version:VERSION`";

bool is_space(char c) { return c == ' ' || c == '\t'; }

// Returns -1 for a character that is not a hex digit, which the percent-decoder uses as its
// failure mark.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Same version: equal precedence and the same build metadata.
bool same_version(std::string_view a, std::string_view b) {
    auto va = parse_version(a);
    auto vb = parse_version(b);
    if (!std::holds_alternative<Version>(va) || !std::holds_alternative<Version>(vb)) return false;
    // Semantic versioning leaves build metadata out of precedence, so 2.6.4+a and 2.6.4+b would
    // pass as equal without the second test.
    return compare_versions(std::get<Version>(va), std::get<Version>(vb)) == 0 &&
           std::get<Version>(va).build == std::get<Version>(vb).build;
}

}  // namespace

std::variant<ReleaseClaim, std::string> parse_release_claim(std::string_view comment) {
    auto fail = [&](std::string_view reason) {
        return "the signature's trusted comment does not name the release (expected " + std::string(kForm) +
               ", " + std::string(reason) + "): \"" + std::string(comment) + "\"";
    };
    std::optional<std::string> file, version;
    size_t at = 0;
    while (at < comment.size()) {
        if (is_space(comment[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < comment.size() && !is_space(comment[end])) ++end;
        const std::string_view field = comment.substr(at, end - at);
        at = end;
        // The split is at the first colon, so a value may itself contain colons.
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos) continue;  // a flag such as minisign's `hashed`
        const std::string_view key = field.substr(0, colon);
        const std::string_view value = field.substr(colon + 1);
        std::optional<std::string>* slot = key == "file" ? &file : key == "version" ? &version : nullptr;
        if (!slot) continue;
        // A repeated field is refused rather than resolved, so no reading of the comment depends
        // on whether the first or the last one counts.
        if (*slot) return fail("`" + std::string(key) + "` is given twice");
        if (value.empty()) return fail("`" + std::string(key) + "` is empty");
        slot->emplace(value);
    }
    if (!file) return fail("`file` is missing");
    if (!version) return fail("`version` is missing");
    if (!std::holds_alternative<Version>(parse_version(*version)))
        return fail("`version` is not a semantic version");
    return ReleaseClaim{std::move(*file), std::move(*version)};
}

std::string release_file_name(std::string_view url) {
    if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
        const size_t path = url.find('/');
        url = path == std::string_view::npos ? std::string_view{} : url.substr(path);
    }
    url = url.substr(0, url.find_first_of("?#"));
    // With no slash `rfind` gives `npos`, and adding 1 wraps to 0, so the whole text is the
    // segment.
    const std::string_view segment = url.substr(url.rfind('/') + 1);
    std::string name;
    for (size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] != '%') {
            name.push_back(segment[i]);
            continue;
        }
        // Both digits must lie inside the segment: "%2" at its end fails here and makes the whole
        // name empty.
        const int hi = i + 2 < segment.size() ? hex_value(segment[i + 1]) : -1;
        const int lo = hi >= 0 ? hex_value(segment[i + 2]) : -1;
        if (lo < 0) return {};
        const char c = static_cast<char>(hi * 16 + lo);
        // An encoded slash or NUL would put a path separator or a terminator into what must be a
        // plain file name.
        if (c == '/' || c == '\0') return {};
        name.push_back(c);
        i += 2;
    }
    return name;
}

Status check_release_claim(std::string_view trusted_comment, std::string_view manifest_version,
                           std::string_view url) {
    auto parsed = parse_release_claim(trusted_comment);
    if (auto* err = std::get_if<std::string>(&parsed)) return Status::failure(*err + "; nothing was installed");
    const ReleaseClaim& claim = std::get<ReleaseClaim>(parsed);
    if (!same_version(claim.version, manifest_version))
        return Status::failure("the release is signed as version " + claim.version + ", but the manifest announces " +
                               std::string(manifest_version) + "; nothing was installed");
    // An empty name can never match, because the parser rejects an empty `file` value; an address
    // without a usable name therefore fails here.
    if (const std::string name = release_file_name(url); claim.file != name)
        return Status::failure("the release is signed as file " + claim.file + ", but the manifest's address names " +
                               (name.empty() ? std::string("no file") : name) + "; nothing was installed");
    return {};
}

}  // namespace vestora::updater
