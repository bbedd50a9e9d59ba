/*
 * Decodes minisign key and signature files and checks a release held in memory against them with
 * libsodium. The base64 entry points unwrap the configured or manifest value and pass the file's
 * text on to their `_file` counterparts, which split it into lines and decode fixed-size binary
 * fields. Verification tests the format, the key id, the signature over the hash and then the
 * global signature, stopping at the first failure.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace vestora::updater {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// The views point into `text`, so the caller's buffer must outlive them. A final newline adds no
// empty last line ("a\nb\n" gives two), but a blank line in between is kept and shifts the indexes
// the parsers rely on.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        lines.push_back(text.substr(0, nl));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    // A trailing CR belongs to the line ending, not to the line.
    for (auto& line : lines)
        if (line.ends_with('\r')) line.remove_suffix(1);
    return lines;
}

// The static runs `sodium_init` once, even when threads arrive together. It returns 1 if the
// library was already initialised, so only a negative result is a failure.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    text = trim(text);
    // Four characters give at most three bytes; the extra 3 cover a short tail, and `len` later
    // cuts the string to what was written.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t len = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium reports success even when it stops at a foreign character,
    // so the result counts only if `end` reached the end of the text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

std::variant<PublicKey, std::string> parse_public_key(std::string_view configured) {
    const auto text = decode_base64(configured);
    if (!text) return std::string("invalid updater public key: the configured value is not base64");
    return parse_public_key_file(*text);
}

std::variant<PublicKey, std::string> parse_public_key_file(std::string_view text) {
    auto fail = [](std::string_view reason) { return "invalid updater public key: " + std::string(reason); };
    const auto lines = lines_of(text);
    if (lines.size() < 2 || !lines[0].starts_with(kUntrusted))
        return fail("expected an untrusted comment line and a key line");
    const auto raw = decode_base64(lines[1]);
    // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the Ed25519 key; the exact
    // size keeps both copies below in bounds.
    if (!raw || raw->size() != 42) return fail("the key line is not a minisign public key");
    if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return fail("unsupported key algorithm");
    PublicKey key;
    std::memcpy(key.key_id.data(), raw->data() + 2, 8);
    std::memcpy(key.key.data(), raw->data() + 10, 32);
    return key;
}

Status verify_signature(std::span<const uint8_t> data, std::string_view signature, const PublicKey& key,
                        std::string* trusted_comment) {
    const auto text = decode_base64(signature);
    if (!text) return Status::failure("The signature could not be decoded: it is not valid base64");
    return verify_signature_file(data, *text, key, trusted_comment);
}

Status verify_signature_file(std::span<const uint8_t> data, std::string_view text, const PublicKey& key,
                             std::string* trusted_comment) {
    auto undecodable = [](std::string_view reason) {
        return Status::failure("The signature could not be decoded: " + std::string(reason));
    };
    const auto lines = lines_of(text);
    if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return undecodable("it is not a minisign signature file");
    const auto sig = decode_base64(lines[1]);
    const auto global = decode_base64(lines[3]);
    // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature, hence the
    // offset of 10 for `sig_bytes`.
    if (!sig || sig->size() != 74) return undecodable("the signature line is malformed");
    if (!global || global->size() != crypto_sign_BYTES) return undecodable("the global signature is malformed");

    // Only prehashed signatures: the file is hashed with BLAKE2b-512 first.
    if ((*sig)[0] != 'E' || (*sig)[1] != 'D')
        return undecodable("unsupported signature algorithm (only prehashed Ed25519 signatures are accepted)");
    if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0)
        return Status::failure("The signature was created with a different key than the one provided");
    if (!sodium_ready()) return Status::failure("The signature verification failed: libsodium is unavailable");

    const auto* sig_bytes = reinterpret_cast<const unsigned char*>(sig->data() + 10);
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, data.data(), data.size(), nullptr, 0);
    if (crypto_sign_verify_detached(sig_bytes, hash, sizeof hash, key.key.data()) != 0)
        return Status::failure("The signature verification failed");

    // The trusted comment is bound to the signature by the global signature.
    const std::string_view comment = lines[2].substr(kTrusted.size());
    // The message is the 64 raw signature bytes followed by the comment without its prefix. The
    // comment must stay exactly as written, inner and trailing spaces included, or the check
    // fails.
    std::string signed_part(reinterpret_cast<const char*>(sig_bytes), crypto_sign_BYTES);
    signed_part.append(comment);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                    reinterpret_cast<const unsigned char*>(signed_part.data()),
                                    signed_part.size(), key.key.data()) != 0)
        return Status::failure("The signature verification failed");
    // Reached after both signatures pass, so a failure leaves the caller's string as it was.
    if (trusted_comment) trusted_comment->assign(comment);
    return {};
}

}  // namespace vestora::updater
