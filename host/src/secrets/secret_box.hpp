// Sealing of the operator's secrets (access token, QR poll secret) before the
// interface writes them to its storage.
//
// A sealed text is "v1:" + base64(nonce ‖ ciphertext), made with
// XSalsa20-Poly1305 (libsodium's secretbox) under one 32-byte key of this
// user, kept in locked memory once loaded.
//
// The key's home, the key file `<data dir>/<identifier>/secret.key` (mode
// 0600 in a 0700 folder) or the system keyring, is decided the first time a
// key is used and recorded beside the key file in `secret.key.home`: one line,
// "file" or "keyring" (with its newline), mode 0600. From then on the key is
// taken from the recorded home only. When that home is missing (the key file
// gone, the keyring not running or without the key), calls fail with a clear
// error that is also logged, and no new key is made: a new key would orphan
// every secret sealed before, and the old key may still come back (a keyring
// that starts late). Removing the record, knowingly, lets the next use choose
// a home again.
//
// With no record (the first use, or a key made before homes were recorded),
// the home is chosen in this order and then recorded:
//   - a key file that exists;
//   - otherwise the system keyring, when a Secret Service already runs on the
//     session bus and its default collection is unlocked (the key is looked
//     up there, or made and stored there);
//   - otherwise a new key file.
// A key file with group or other permissions, another owner or a wrong size is
// refused with an error, never replaced. Keyring work runs on a worker thread;
// a call waits for it a bounded time and gets an error (and the next call the
// finished answer) when the keyring is slow. At start, when the record names
// the keyring, the kiosk waits a bounded time for a keyring that comes up late
// before the page asks. The keyring never prompts: a locked keyring that holds
// the key is an error.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/result.hpp"
#include "core/status.hpp"
#include "shell/shell.hpp"

namespace vestora::secrets {

inline constexpr std::size_t kKeyBytes = 32;

class Keyring;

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
    // How long, counted from the box's creation, a recorded keyring that does
    // not run yet is waited for.
    std::chrono::milliseconds start_wait{0};
    // The keyring; empty means the system keyring.
    std::shared_ptr<Keyring> keyring;
    // Where log lines go; empty means standard error.
    std::function<void(const std::string&)> log;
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

    // At start: when the record names the keyring, loads the key now, waiting
    // for a keyring that comes up late until `start_wait` has passed since the
    // box was made. A failure is logged and left for the calls to report.
    Status load_recorded_key();

    // Where the key came from once loaded: "file" or "keyring"; empty before.
    std::string_view key_source() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// "secret:protect" {text} → sealed text, "secret:unprotect" {sealed} → text.
// Made at start, before the page runs: it loads a key recorded in the keyring
// first (`load_recorded_key`).
std::unique_ptr<shell::Extension> make_secret_extension(SecretBoxOptions options);

}  // namespace vestora::secrets
