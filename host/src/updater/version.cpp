/*
 * Turns version text into numbers and identifier lists, and orders two of them by semantic-version
 * precedence. parse_version cuts from the right: build metadata first, then pre-release
 * identifiers, and what is left must be three numbers. compare_versions relies on the parser's
 * checks, above all on numeric identifiers having no leading zeros, so a Version filled in by hand
 * has to keep the same rules.
 */
#include "updater/version.hpp"

#include <charconv>

namespace vestora::updater {

namespace {

bool is_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool is_identifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A numeric part: digits without a leading zero, fitting in 64 bits.
bool parse_number(std::string_view s, uint64_t& out) {
    // A lone "0" passes, "01" does not. from_chars reports a value past 64 bits as an error, so
    // 18446744073709551616 is refused rather than wrapped.
    if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Empty parts are kept, and empty text gives one empty part. So "1..2" gives "1", "" and "2", and
// the callers' checks can refuse a stray separator.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

std::variant<Version, std::string> parse_version(std::string_view text) {
    auto fail = [&](std::string_view reason) {
        return "invalid semantic version `" + std::string(text) + "`: " + std::string(reason);
    };
    std::string_view rest = text;
    if (rest.starts_with('v')) rest.remove_prefix(1);
    Version v;
    // Build metadata comes off before the search for a dash, since it may hold dashes itself:
    // "1.2.3-rc-1.7+b-5" gives build "b-5", identifiers "rc-1" and "7", and core "1.2.3".
    if (const size_t plus = rest.find('+'); plus != std::string_view::npos) {
        const std::string_view build = rest.substr(plus + 1);
        for (std::string_view id : split(build, '.'))
            if (!is_identifier(id)) return fail("invalid build metadata");
        v.build = std::string(build);
        rest = rest.substr(0, plus);
    }
    if (const size_t dash = rest.find('-'); dash != std::string_view::npos) {
        for (std::string_view id : split(rest.substr(dash + 1), '.')) {
            if (!is_identifier(id)) return fail("invalid pre-release identifier");
            if (is_digits(id) && id.size() > 1 && id[0] == '0')
                return fail("numeric pre-release identifier with a leading zero");
            v.prerelease.emplace_back(id);
        }
        rest = rest.substr(0, dash);
    }
    const auto core = split(rest, '.');
    if (core.size() != 3) return fail("expected MAJOR.MINOR.PATCH");
    if (!parse_number(core[0], v.major) || !parse_number(core[1], v.minor) || !parse_number(core[2], v.patch))
        return fail("version numbers must be whole numbers without leading zeros");
    return v;
}

int compare_versions(const Version& a, const Version& b) {
    auto cmp = [](uint64_t x, uint64_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (int c = cmp(a.major, b.major)) return c;
    if (int c = cmp(a.minor, b.minor)) return c;
    if (int c = cmp(a.patch, b.patch)) return c;
    // A version without pre-release identifiers is the greater.
    if (a.prerelease.empty() || b.prerelease.empty())
        return a.prerelease.empty() == b.prerelease.empty() ? 0 : (a.prerelease.empty() ? 1 : -1);
    const size_t n = std::min(a.prerelease.size(), b.prerelease.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string& x = a.prerelease[i];
        const std::string& y = b.prerelease[i];
        // Numeric identifiers are kept as text, so they may exceed 64 bits. "9" sorts before "10"
        // by its length, where plain text order would reverse them.
        const bool xn = is_digits(x), yn = is_digits(y);
        if (xn && yn) {
            // No leading zeros: the longer number is the larger one.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (int c = x.compare(y)) return c < 0 ? -1 : 1;
        } else if (xn != yn) {
            return xn ? -1 : 1;  // numeric identifiers sort before alphanumeric ones
        } else if (int c = x.compare(y)) {
            return c < 0 ? -1 : 1;
        }
    }
    // When the shared identifiers are equal the longer list is the greater: "1.0.0-rc" sorts
    // before "1.0.0-rc.1".
    return cmp(a.prerelease.size(), b.prerelease.size());
}

}  // namespace vestora::updater
