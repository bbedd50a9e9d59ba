#include "commands/machine_id.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace vestora::commands {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// What a UTF-8 lead byte promises: how many continuation bytes follow, the
// range the first of them must lie in (narrower than 80–BF for E0, ED, F0 and
// F4, which rules out overlong forms, surrogates and values above U+10FFFF),
// and the payload bits the lead byte carries.
struct LeadByte {
    int continuation_bytes;
    unsigned char first_low;
    unsigned char first_high;
    char32_t payload;
};

std::optional<LeadByte> classify_lead_byte(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return LeadByte{1, 0x80, 0xBF, lead & 0x1Fu};
    if (lead == 0xE0) return LeadByte{2, 0xA0, 0xBF, lead & 0x0Fu};
    if (lead == 0xED) return LeadByte{2, 0x80, 0x9F, lead & 0x0Fu};
    if (lead >= 0xE1 && lead <= 0xEF) return LeadByte{2, 0x80, 0xBF, lead & 0x0Fu};
    if (lead == 0xF0) return LeadByte{3, 0x90, 0xBF, lead & 0x07u};
    if (lead == 0xF4) return LeadByte{3, 0x80, 0x8F, lead & 0x07u};
    if (lead >= 0xF1 && lead <= 0xF3) return LeadByte{3, 0x80, 0xBF, lead & 0x07u};
    return std::nullopt;
}

// Decodes the code point at `pos` and advances past it. An ill-formed sequence
// yields U+FFFD and advances past its maximal valid prefix (at least one byte),
// the replacement practice the Unicode standard recommends. ASCII bytes are
// never swallowed by an ill-formed sequence.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte_at(pos++);
    if (lead < 0x80) return lead;
    const std::optional<LeadByte> rule = classify_lead_byte(lead);
    if (!rule) return kReplacementCharacter;
    char32_t code_point = rule->payload;
    unsigned char low = rule->first_low;
    unsigned char high = rule->first_high;
    for (int i = 0; i < rule->continuation_bytes; ++i) {
        if (pos >= text.size() || byte_at(pos) < low || byte_at(pos) > high) {
            return kReplacementCharacter;
        }
        code_point = (code_point << 6) | (byte_at(pos++) & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return code_point;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Line splitting and the "MachineGuid" search work on the raw bytes: LF, CR and
// the needle are ASCII, and decoding maps ASCII bytes to themselves and never
// produces ASCII from other bytes, so the result equals that on decoded text.
std::optional<std::string_view> first_line_containing(std::string_view text, std::string_view needle) {
    while (true) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find(needle) != std::string_view::npos) return line;
        if (end == std::string_view::npos) return std::nullopt;
        text.remove_prefix(end + 1);
    }
}

// The last non-empty piece of `line` split at runs of white space, as UTF-8
// with ill-formed sequences replaced.
std::string last_piece(std::string_view line) {
    std::string piece;
    std::string last;
    for (std::size_t pos = 0; pos < line.size();) {
        const char32_t c = next_code_point(line, pos);
        if (!is_white_space(c)) {
            append_utf8(piece, c);
        } else if (!piece.empty()) {
            last = std::move(piece);
            piece.clear();
        }
    }
    return piece.empty() ? last : piece;
}

std::string os_error_text(const std::filesystem::path& path, int error_number) {
    return path.string() + ": " + std::system_category().message(error_number);
}

// A machine-id file holds 32 lower-case hexadecimal digits and a line end.
// Anything longer is not one; reading stops a little past that size.
constexpr std::size_t kMachineIdDigits = 32;
constexpr std::size_t kReadLimit = kMachineIdDigits + 8;

// What one machine-id file gave: its content, or the operating-system error of
// reading it.
Result<std::string> read_machine_id_file(const std::filesystem::path& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return CommandError{os_error_text(path, errno)};
    std::string content(kReadLimit, '\0');
    const std::size_t count = std::fread(content.data(), 1, content.size(), file.get());
    if (std::ferror(file.get())) return CommandError{os_error_text(path, errno)};
    content.resize(count);
    return content;
}

}  // namespace

std::optional<std::string> parse_machine_id(std::string_view content) {
    if (content.ends_with('\n')) content.remove_suffix(1);
    if (content.size() != kMachineIdDigits) return std::nullopt;
    const bool lower_hex = content.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    const bool all_zero = content.find_first_not_of('0') == std::string_view::npos;
    if (!lower_hex || all_zero) return std::nullopt;
    return std::string(content);
}

std::optional<std::string> parse_reg_machine_guid(std::string_view reg_stdout) {
    const std::optional<std::string_view> line = first_line_containing(reg_stdout, "MachineGuid");
    if (!line) return std::nullopt;
    return last_piece(*line);
}

Result<std::string> get_machine_id(std::span<const std::filesystem::path> candidates) {
    std::string read_errors;
    bool any_read = false;
    for (const std::filesystem::path& path : candidates) {
        const Result<std::string> content = read_machine_id_file(path);
        if (!content.ok()) {
            if (!read_errors.empty()) read_errors += "; ";
            read_errors += content.error();
            continue;
        }
        any_read = true;
        if (std::optional<std::string> id = parse_machine_id(content.value())) return std::move(*id);
    }
    if (any_read) return CommandError{std::string(kMachineGuidNotFound)};
    return CommandError{read_errors};
}

Result<std::string> get_machine_id() {
    const std::array<std::filesystem::path, 2> files{"/etc/machine-id", "/var/lib/dbus/machine-id"};
    return get_machine_id(files);
}

}  // namespace vestora::commands
