/*
 * Turns the JSON text of a release manifest into a `Manifest` and picks the download entry that
 * fits a build. Problems are returned as text in a variant, not thrown. Parsing fills either the
 * map of platforms or the single flat entry, and choosing relies on one of them being there. A
 * faulty platform entry is stored as its error text and comes to light only when that entry is
 * chosen.
 */
#include "updater/manifest.hpp"

#include <nlohmann/json.hpp>

namespace vestora::updater {

namespace {

using nlohmann::json;

std::string not_set(std::string_view field) {
    return "the `" + std::string(field) + "` field was not set on the updater response";
}

std::string wrong_type(std::string_view field) {
    return "invalid type for `" + std::string(field) + "`: expected a string";
}

// A string member: nothing when absent or null, an error when of another type.
std::variant<std::optional<std::string>, std::string> string_member(const json& obj, std::string_view field) {
    const auto it = obj.find(field);
    if (it == obj.end() || it->is_null()) return std::optional<std::string>{};
    if (!it->is_string()) return wrong_type(field);
    return std::optional<std::string>(it->get<std::string>());
}

// `url` and `signature` of an object, both required, and `size`, optional.
std::variant<PlatformEntry, std::string> entry_of(const json& obj) {
    PlatformEntry entry;
    // The pairs point into `entry`, so both fields go through the same checks; when both are
    // missing, `url` is the one reported.
    for (auto [field, out] : {std::pair{"url", &entry.url}, std::pair{"signature", &entry.signature}}) {
        auto value = string_member(obj, field);
        if (auto* err = std::get_if<std::string>(&value)) return *err;
        auto& text = std::get<std::optional<std::string>>(value);
        if (!text) return not_set(field);
        *out = std::move(*text);
    }
    if (const auto it = obj.find("size"); it != obj.end() && !it->is_null()) {
        // Negative numbers, fractions and numbers written as strings are all refused.
        if (!it->is_number_unsigned()) return std::string("invalid type for `size`: expected a whole number of bytes");
        entry.size = it->get<uint64_t>();
    }
    return entry;
}

// Reads exactly `n` digits from `at`: position 5, length 2 of "2024-05" gives 5. On failure `out`
// may hold a partial value and must not be used. Callers ask for at most four digits, so the sum
// cannot overflow.
bool digits(std::string_view s, size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// `month` must be 1 to 12, since it indexes the table. The year 2000 is a leap year, 1900 is not.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

// Returns nothing for a valid date and the reason otherwise. The form is checked from left to
// right at fixed positions and the calendar ranges come last, so "2024-13-01" is reported as
// ending too early, not as out of range.
std::optional<std::string> rfc3339_error(std::string_view s) {
    const std::string kShort = "premature end of input";
    const std::string kInvalid = "input contains invalid characters";
    const std::string kRange = "input is out of range";
    // Reports a too-short text as such and a wrong character as invalid.
    auto expect_digits = [&](size_t at, size_t n, int& out) -> std::optional<std::string> {
        if (digits(s, at, n, out)) return std::nullopt;
        // Finds which problem comes first: for a four-digit year, "20" is too short, while "20x"
        // has a wrong character before its end.
        for (size_t i = at; i < at + n; ++i) {
            if (i >= s.size()) return kShort;
            if (s[i] < '0' || s[i] > '9') return kInvalid;
        }
        return kInvalid;
    };
    auto expect_char = [&](size_t at, std::string_view allowed) -> std::optional<std::string> {
        if (at >= s.size()) return kShort;
        if (allowed.find(s[at]) == std::string_view::npos) return kInvalid;
        return std::nullopt;
    };
    int year, month, day, hour, minute, second;
    if (auto e = expect_digits(0, 4, year)) return e;
    if (auto e = expect_char(4, "-")) return e;
    if (auto e = expect_digits(5, 2, month)) return e;
    if (auto e = expect_char(7, "-")) return e;
    if (auto e = expect_digits(8, 2, day)) return e;
    if (auto e = expect_char(10, "Tt ")) return e;
    if (auto e = expect_digits(11, 2, hour)) return e;
    if (auto e = expect_char(13, ":")) return e;
    if (auto e = expect_digits(14, 2, minute)) return e;
    if (auto e = expect_char(16, ":")) return e;
    if (auto e = expect_digits(17, 2, second)) return e;
    size_t at = 19;
    // The fraction may have any number of digits but needs at least one; its value is not kept.
    if (at < s.size() && s[at] == '.') {
        const size_t start = ++at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
        if (at == start) return at >= s.size() ? kShort : kInvalid;
    }
    if (auto e = expect_char(at, "Zz+-")) return e;
    // An offset such as "+02:00" takes six characters, a plain "Z" one; `at` must then stand
    // exactly at the end of the text.
    if (s[at] == '+' || s[at] == '-') {
        int oh, om;
        if (auto e = expect_digits(at + 1, 2, oh)) return e;
        if (auto e = expect_char(at + 3, ":")) return e;
        if (auto e = expect_digits(at + 4, 2, om)) return e;
        if (oh > 23 || om > 59) return kRange;
        at += 6;
    } else {
        at += 1;
    }
    if (at != s.size()) return std::string("trailing input");
    // The month is tested before `days_in_month` is called, which keeps its table index in range.
    // Second 60 is allowed for leap seconds.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
        second > 60)
        return kRange;
    return std::nullopt;
}

std::variant<Manifest, std::string> parse_manifest(std::string_view body) {
    json doc;
    try {
        doc = json::parse(body);
    } catch (const json::exception& e) {
        return std::string(e.what());
    }
    if (!doc.is_object()) return std::string("invalid type: the release manifest must be a JSON object");

    Manifest m;
    // This call stands outside the `try`; with `replace`, invalid UTF-8 is substituted and does
    // not throw.
    m.raw_json = doc.dump(-1, ' ', false, json::error_handler_t::replace);

    // `version`, also accepted as `name`.
    for (const char* field : {"version", "name"}) {
        auto value = string_member(doc, field);
        if (auto* err = std::get_if<std::string>(&value)) return *err;
        // An absent or null `version` lets `name` have its turn. An empty one ends the search and
        // is reported below as not set.
        if (auto& text = std::get<std::optional<std::string>>(value)) {
            m.version_text = std::move(*text);
            break;
        }
    }
    if (m.version_text.empty()) return not_set("version");
    auto version = parse_version(m.version_text);
    if (auto* err = std::get_if<std::string>(&version)) return "invalid value for `version`: " + *err;
    m.version = std::get<Version>(version);

    auto notes = string_member(doc, "notes");
    if (auto* err = std::get_if<std::string>(&notes)) return *err;
    m.notes = std::get<std::optional<std::string>>(notes);

    auto pub_date = string_member(doc, "pub_date");
    if (auto* err = std::get_if<std::string>(&pub_date)) return *err;
    m.pub_date = std::get<std::optional<std::string>>(pub_date);
    if (m.pub_date) {
        // The date is only checked; the manifest keeps the text as it was written.
        if (auto reason = rfc3339_error(*m.pub_date)) return "invalid value for `pub_date`: " + *reason;
    }

    // A null `platforms` counts as absent and leads to the flat form.
    if (const auto it = doc.find("platforms"); it != doc.end() && !it->is_null()) {
        if (!it->is_object()) return std::string("invalid type for `platforms`: expected an object");
        // Created before the loop, so that an empty object still counts as a platform list and
        // choosing an entry fails with the keys it tried.
        m.platforms.emplace();
        // A malformed entry of another platform does not concern this build:
        // an entry's problem is reported only when it is the chosen one.
        for (const auto& [key, value] : it->items()) {
            if (value.is_object())
                m.platforms->emplace(key, entry_of(value));
            else
                m.platforms->emplace(key, "invalid type for `platforms." + key + "`: expected an object");
        }
    } else {
        // In the flat form the top-level object is itself the entry. There is no other to fall
        // back on, so its error fails the whole manifest.
        auto flat = entry_of(doc);
        if (auto* err = std::get_if<std::string>(&flat)) return *err;
        m.flat = std::get<PlatformEntry>(flat);
    }
    return m;
}

// Settled at compile time, so it describes the binary and not the machine: a 32-bit x86 build asks
// for `i686` on a 64-bit system too.
Target this_build() {
    Target t;
#if defined(_WIN32)
    t.os = "windows";
    t.kind = "nsis";
#elif defined(__APPLE__)
    t.os = "darwin";
    t.kind = "app";
#else
    t.os = "linux";
    t.kind = "executable";
#endif
#if defined(__x86_64__) || defined(_M_X64)
    t.arch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    t.arch = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    t.arch = "i686";
#elif defined(__arm__)
    t.arch = "armv7";
#else
    t.arch = "unknown";
#endif
    return t;
}

// The more specific key comes first, for example `linux-x86_64-executable` before `linux-x86_64`.
std::vector<std::string> platform_keys(const Target& target) {
    const std::string base = target.os + "-" + target.arch;
    return {base + "-" + target.kind, base};
}

std::variant<PlatformEntry, std::string> choose_entry(const Manifest& manifest, const Target& target) {
    // Relies on the rule kept by `parse_manifest`: without `platforms`, `flat` is set.
    if (!manifest.platforms) return *manifest.flat;
    const auto keys = platform_keys(target);
    for (const std::string& key : keys) {
        const auto it = manifest.platforms->find(key);
        if (it == manifest.platforms->end()) continue;
        // The first key present decides, even if its entry holds an error; the general key is not
        // tried after it.
        return it->second;
    }
    std::string tried;
    for (const std::string& key : keys) tried += (tried.empty() ? "`" : ", `") + key + "`";
    return "None of the fallback platforms " + tried + " were found in the response `platforms` object";
}

}  // namespace vestora::updater
