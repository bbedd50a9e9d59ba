// Sealing of the operator's secrets (access token, QR poll secret) before the
// interface writes them to its storage.
//
// A sealed text is "v1:" + base64(nonce ‖ ciphertext), made with
// XSalsa20-Poly1305 (libsodium's secretbox) under one 32-byte key of this
// user. The key is loaded on first use and kept in locked memory:
//   - a key file `<data dir>/<identifier>/secret.key` (mode 0600 in a 0700
//     folder) is used whenever it exists;
//   - otherwise the system keyring, when a Secret Service already runs on the
//     session bus and its default collection is unlocked (the key is looked
//     up there, or made and stored there);
//   - otherwise a new key file is made.
// A key file with group or other permissions, another owner or a wrong size is
// refused with an error, never replaced: replacing it would make every sealed
// text unreadable. Keyring work runs on a worker thread; a caller waits for it
// a bounded time and gets an error (and the next call the finished answer)
// when the keyring is slow. The keyring never prompts: a locked keyring that
// holds the key is an error.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "commands/result.hpp"
#include "shell/shell.hpp"

namespace vestora::secrets {

inline constexpr std::size_t kKeyBytes = 32;

// `$XDG_DATA_HOME/<identifier>/secret.key`, or `~/.local/share/…` when
// XDG_DATA_HOME is unset or empty: the folder of the web engine's profile.
std::filesystem::path default_key_file(std::string_view identifier);

struct SecretBoxOptions {
    std::filesystem::path key_file;
    // Look in the system keyring when there is no key file.
    bool use_keyring = true;
    // Value of the keyring item's "application" attribute.
    std::string keyring_id;
    // How long one call waits for the keyring.
    std::chrono::milliseconds keyring_wait{1500};
};

// The options the kiosk runs with.
SecretBoxOptions kiosk_options(std::string_view identifier);

class SecretBox {
public:
    explicit SecretBox(SecretBoxOptions options);
    ~SecretBox();
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

    // The sealed form of `text`; a new random nonce every call.
    commands::Result<std::string> protect(std::string_view text);
    // The clear text of a sealed form, or a one-line error that never contains
    // the secret.
    commands::Result<std::string> unprotect(std::string_view sealed);

    // Where the key came from once loaded: "file" or "keyring"; empty before.
    std::string_view key_source() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// "secret:protect" {text} → sealed text, "secret:unprotect" {sealed} → text.
std::unique_ptr<shell::Extension> make_secret_extension(SecretBoxOptions options);

}  // namespace vestora::secrets
