// Small in-memory archives for the archive tests.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/pack.hpp"

namespace vestora::archive::testing {

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Files from (key, text) pairs.
inline std::vector<SourceFile> files_of(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<SourceFile> files;
    for (const auto& [key, text] : entries) files.push_back({key, bytes_of(text)});
    return files;
}

// The start of an MP3 file: an ID3v2 tag header, then an MPEG-1 layer III frame.
inline std::string mp3_bytes() {
    return std::string("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + std::string("\xff\xfb\x90\x64", 4) +
           std::string(64, '\0');
}

inline std::string png_bytes() {
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(32, 'x');
}

}  // namespace vestora::archive::testing
