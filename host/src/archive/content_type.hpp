// Media types of served entries: by content signature first, then by the
// extension of the requested path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vestora::archive {

// The media type of a known binary format recognised from the first bytes
// (PNG, GIF, JPEG, WebP, ICO, MP3, MP4, WebM, fonts, WebAssembly, ...), or
// nothing for text and unrecognised bytes.
std::optional<std::string_view> sniff_media_type(std::span<const std::uint8_t> bytes) noexcept;

// True for formats whose data is already compressed, so that compressing it
// again gains next to nothing.
bool is_compressed_media(std::string_view media_type) noexcept;

// The media type for the extension of `path` (case-insensitive); "text/html"
// for any other extension and for none.
std::string_view media_type_for_extension(std::string_view path) noexcept;

// The Content-Type of a response: the sniffed type of `body`, else the one of
// the requested path's extension.
std::string_view content_type(std::span<const std::uint8_t> body, std::string_view requested_path) noexcept;

}  // namespace vestora::archive
