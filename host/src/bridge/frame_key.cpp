/*
 * Makes the main frame's key, reads the key out of a request address, and compares a presented key
 * with the real one to tell which frame called.
 */
#include "bridge/frame_key.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace vestora::bridge {

MainFrameKey MainFrameKey::generate() {
    // sodium_init returns 1 when already initialised, so only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("the system's random source is not available");
    std::array<unsigned char, 32> bytes;
    randombytes_buf(bytes.data(), bytes.size());
    // sodium_bin2hex also writes a terminating zero: 32 bytes need 65 characters, and pop_back
    // leaves 64.
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    hex.pop_back();
    sodium_memzero(bytes.data(), bytes.size());
    return MainFrameKey(std::move(hex));
}

Frame MainFrameKey::frame_of(std::string_view presented) const {
    // sodium_memcmp reads the same length from both sides, so sizes must match first.
    if (text_.empty() || presented.size() != text_.size()) return Frame::Other;
    return sodium_memcmp(presented.data(), text_.data(), text_.size()) == 0 ? Frame::Main : Frame::Other;
}

std::string_view key_of_request(std::string_view uri) {
    uri = uri.substr(0, uri.find('#'));
    const auto query = uri.find('?');
    if (query == std::string_view::npos) return {};
    std::string_view rest = uri.substr(query + 1);
    while (!rest.empty()) {
        const auto end = rest.find('&');
        const std::string_view pair = rest.substr(0, end);
        // The first "key=" wins, returned undecoded as a view into the address.
        if (pair.starts_with("key=")) return pair.substr(4);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return {};
}

}  // namespace vestora::bridge
