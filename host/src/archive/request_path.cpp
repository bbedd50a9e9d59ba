#include "archive/request_path.hpp"

#include <algorithm>
#include <optional>

namespace vestora::archive {
namespace {

bool is_alpha(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Length of a leading "scheme://authority", or 0 when the text has none.
std::size_t scheme_and_authority_length(std::string_view url) noexcept {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return 0;
    const bool scheme_ok =
        std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon),
                    [](char c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; });
    if (!scheme_ok || url.substr(colon + 1, 2) != "//") return 0;
    const auto path_start = url.find('/', colon + 3);
    return path_start == std::string_view::npos ? url.size() : path_start;
}

std::optional<std::uint8_t> hex_value(char c) noexcept {
    if (is_digit(c)) return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// Number of continuation bytes after `lead` and the allowed range of the first
// one (which excludes overlong forms, surrogates and code points past
// U+10FFFF); zero continuation bytes for a byte that cannot start a sequence.
struct LeadByte {
    int continuation = 0;
    std::uint8_t first_min = 0x80;
    std::uint8_t first_max = 0xbf;
};

LeadByte classify_lead(std::uint8_t b) noexcept {
    if (b >= 0xc2 && b <= 0xdf) return {1};
    if (b == 0xe0) return {2, 0xa0, 0xbf};
    if (b == 0xed) return {2, 0x80, 0x9f};
    if (b >= 0xe1 && b <= 0xef) return {2};
    if (b == 0xf0) return {3, 0x90, 0xbf};
    if (b == 0xf4) return {3, 0x80, 0x8f};
    if (b >= 0xf1 && b <= 0xf3) return {3};
    return {0};
}

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out += bytes[i++];
            continue;
        }
        const LeadByte kind = classify_lead(lead);
        bool complete = kind.continuation > 0;
        std::size_t end = i + 1;
        for (int k = 0; k < kind.continuation; ++k, ++end) {
            const std::uint8_t lo = k == 0 ? kind.first_min : 0x80;
            const std::uint8_t hi = k == 0 ? kind.first_max : 0xbf;
            complete = end < bytes.size() && static_cast<std::uint8_t>(bytes[end]) >= lo &&
                       static_cast<std::uint8_t>(bytes[end]) <= hi;
            if (!complete) break;  // `end` stays on the byte that broke the sequence
        }
        // An ill-formed subpart is replaced as a whole; the byte that broke it
        // starts the next attempt.
        if (complete) {
            out.append(bytes.substr(i, end - i));
        } else {
            out += kReplacement;
        }
        i = end;
    }
    return out;
}

std::string percent_decode_utf8(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto hi = hex_value(text[i + 1]);
            const auto lo = hex_value(text[i + 2]);
            if (hi && lo) {
                bytes += static_cast<char>(*hi << 4 | *lo);
                i += 2;
                continue;
            }
        }
        bytes += text[i];
    }
    return to_valid_utf8(bytes);
}

std::string request_path(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    url.remove_prefix(scheme_and_authority_length(url));
    if (url.ends_with('/')) url.remove_suffix(1);
    return percent_decode_utf8(url);
}

}  // namespace vestora::archive
