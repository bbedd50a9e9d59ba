// Verification of minisign signatures with libsodium: Ed25519 over the
// BLAKE2b-512 hash of the file ("ED" signatures), and the global signature
// over the signature and its trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/status.hpp"

namespace vestora::updater {

struct PublicKey {
    std::array<uint8_t, 8> key_id{};
    std::array<uint8_t, 32> key{};
};

// Reads the configured key: the standard base64 of the text of a minisign
// public-key file (an untrusted-comment line, then the base64 key line).
std::variant<PublicKey, std::string> parse_public_key(std::string_view configured);
// The same from the public-key file's text itself.
std::variant<PublicKey, std::string> parse_public_key_file(std::string_view text);

// Checks `data` against `signature`, the standard base64 of the text of a
// minisign signature file. Failures: "The signature could not be decoded: …",
// "The signature was created with a different key than the one provided",
// "The signature verification failed". On success `trusted_comment`, when
// given, receives the comment the global signature covers.
Status verify_signature(std::span<const uint8_t> data, std::string_view signature, const PublicKey& key,
                        std::string* trusted_comment = nullptr);
// The same with the signature file's text itself.
Status verify_signature_file(std::span<const uint8_t> data, std::string_view text, const PublicKey& key,
                             std::string* trusted_comment = nullptr);

// Standard base64 (with padding, surrounding white space ignored) to bytes;
// nothing when the text is not base64.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace vestora::updater
