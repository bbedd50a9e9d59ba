#include "archive/content_type.hpp"

#include <algorithm>
#include <array>

namespace vestora::archive {
namespace {

using ByteSpan = std::span<const std::uint8_t>;

bool has_at(ByteSpan bytes, std::size_t offset, std::string_view magic) noexcept {
    if (bytes.size() < offset || bytes.size() - offset < magic.size()) return false;
    return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

struct Signature {
    std::string_view magic;  // at offset 0
    std::string_view media_type;
};

using namespace std::string_view_literals;

// Formats recognised by a fixed prefix. Container formats with subtypes
// (RIFF, ISO base media) and MPEG audio frames are handled separately.
constexpr std::array kSignatures{
    Signature{"\x89PNG\r\n\x1a\n"sv, "image/png"sv},
    Signature{"GIF87a"sv, "image/gif"sv},
    Signature{"GIF89a"sv, "image/gif"sv},
    Signature{"\xff\xd8\xff"sv, "image/jpeg"sv},
    Signature{"\x00\x00\x01\x00"sv, "image/x-icon"sv},
    Signature{"\x1a\x45\xdf\xa3"sv, "video/webm"sv},
    Signature{"wOF2"sv, "font/woff2"sv},
    Signature{"wOFF"sv, "font/woff"sv},
    Signature{"\x00\x01\x00\x00"sv, "font/ttf"sv},
    Signature{"\0asm"sv, "application/wasm"sv},
    Signature{"OggS\x00"sv, "audio/ogg"sv},
    Signature{"fLaC"sv, "audio/flac"sv},
    Signature{"ID3"sv, "audio/mpeg"sv},
    Signature{"%PDF-"sv, "application/pdf"sv},
    Signature{"PK\x03\x04"sv, "application/zip"sv},
    Signature{"\x1f\x8b\x08"sv, "application/gzip"sv},
};

// RIFF container: the form type at offset 8 names the format.
std::optional<std::string_view> sniff_riff(ByteSpan bytes) noexcept {
    if (!has_at(bytes, 0, "RIFF")) return std::nullopt;
    if (has_at(bytes, 8, "WEBP")) return "image/webp";
    if (has_at(bytes, 8, "WAVE")) return "audio/wav";
    if (has_at(bytes, 8, "AVI ")) return "video/x-msvideo";
    return std::nullopt;
}

// ISO base media file ("ftyp" box first): the major brand tells audio, AVIF
// and QuickTime apart from MP4 video.
std::optional<std::string_view> sniff_iso_media(ByteSpan bytes) noexcept {
    if (!has_at(bytes, 4, "ftyp")) return std::nullopt;
    if (has_at(bytes, 8, "M4A ") || has_at(bytes, 8, "M4B ")) return "audio/mp4";
    if (has_at(bytes, 8, "avif") || has_at(bytes, 8, "avis")) return "image/avif";
    if (has_at(bytes, 8, "qt  ")) return "video/quicktime";
    return "video/mp4";
}

// An MPEG audio frame header without an ID3 tag: 11 sync bits, then valid
// version, layer, bit-rate and sampling-rate fields. Layer bits 00 mark AAC
// in an ADTS frame.
std::optional<std::string_view> sniff_mpeg_audio(ByteSpan bytes) noexcept {
    if (bytes.size() < 3 || bytes[0] != 0xff || (bytes[1] & 0xe0) != 0xe0) return std::nullopt;
    const unsigned version = (bytes[1] >> 3) & 3;
    const unsigned layer = (bytes[1] >> 1) & 3;
    if (layer == 0)
        return (bytes[1] & 0xf6) == 0xf0 ? std::optional<std::string_view>("audio/aac") : std::nullopt;
    const unsigned bitrate = bytes[2] >> 4;
    const unsigned sampling = (bytes[2] >> 2) & 3;
    if (version == 1 || bitrate == 0xf || sampling == 3) return std::nullopt;
    return "audio/mpeg";
}

struct ExtensionType {
    std::string_view extension;
    std::string_view media_type;
};

// Extensions that occur in the interface export, plus module scripts (.mjs)
// and model bundles (.task) whose bytes carry no signature and which would
// otherwise be sent as HTML.
constexpr std::array kExtensions{
    ExtensionType{"bin", "application/octet-stream"},
    ExtensionType{"css", "text/css"},
    ExtensionType{"html", "text/html"},
    ExtensionType{"ico", "image/vnd.microsoft.icon"},
    ExtensionType{"js", "text/javascript"},
    ExtensionType{"json", "application/json"},
    ExtensionType{"mjs", "text/javascript"},
    ExtensionType{"mp4", "video/mp4"},
    ExtensionType{"svg", "image/svg+xml"},
    ExtensionType{"task", "application/octet-stream"},
    ExtensionType{"txt", "text/plain"},
};

// The extension of the path's last segment: the text after its last ".",
// none for a name whose only "." is its first character.
std::string_view extension_of(std::string_view path) noexcept {
    const auto slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

bool iequals_ascii(std::string_view a, std::string_view b) noexcept {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

std::optional<std::string_view> sniff_media_type(std::span<const std::uint8_t> bytes) noexcept {
    // The ISO box comes first: a 256-byte "ftyp" box starts with the ICO magic.
    if (auto iso = sniff_iso_media(bytes)) return iso;
    for (const auto& s : kSignatures)
        if (has_at(bytes, 0, s.magic)) return s.media_type;
    if (auto riff = sniff_riff(bytes)) return riff;
    return sniff_mpeg_audio(bytes);
}

bool is_compressed_media(std::string_view media_type) noexcept {
    constexpr std::array kCompressed{
        "image/png"sv,       "image/gif"sv,        "image/jpeg"sv, "image/webp"sv, "image/avif"sv,
        "audio/mpeg"sv,      "audio/aac"sv,        "audio/mp4"sv,  "audio/ogg"sv,  "audio/flac"sv,
        "video/mp4"sv,       "video/webm"sv,       "font/woff"sv,  "font/woff2"sv, "video/quicktime"sv,
        "application/zip"sv, "application/gzip"sv,
    };
    return std::find(kCompressed.begin(), kCompressed.end(), media_type) != kCompressed.end();
}

std::string_view media_type_for_extension(std::string_view path) noexcept {
    const std::string_view ext = extension_of(path);
    for (const auto& e : kExtensions)
        if (iequals_ascii(ext, e.extension)) return e.media_type;
    return "text/html";
}

std::string_view content_type(std::span<const std::uint8_t> body, std::string_view requested_path) noexcept {
    if (auto sniffed = sniff_media_type(body)) return *sniffed;
    return media_type_for_extension(requested_path);
}

}  // namespace vestora::archive
