// Where the sealing key lives: the key file, the system keyring, and the
// record of which of the two holds it.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "secrets/secret_box.hpp"

namespace vestora::secrets {

// kKeyBytes in guarded memory that is locked against swapping where the
// system allows it and wiped when freed.
class LockedKey {
public:
    LockedKey();
    ~LockedKey();
    LockedKey(const LockedKey&) = delete;
    LockedKey& operator=(const LockedKey&) = delete;

    static std::unique_ptr<LockedKey> random();
    unsigned char* data() { return bytes_; }
    const unsigned char* data() const { return bytes_; }

private:
    unsigned char* bytes_;
};

using KeyPtr = std::unique_ptr<LockedKey>;

// No key file at the path.
struct NoKey {};
// A refusal or failure, as one line for the page.
struct KeyError {
    std::string text;
};

using KeyLookup = std::variant<KeyPtr, NoKey, KeyError>;

// Reads the key file; refuses one that is not a regular file of exactly
// kKeyBytes owned by this user with no group or other permissions.
KeyLookup read_key_file(const std::filesystem::path& path);

// Makes a new random key file (its folder 0700, the file 0600, written to a
// temporary file and renamed into place without replacing anything). When a
// key file appeared meanwhile, that one is read instead.
KeyLookup create_key_file(const std::filesystem::path& path);

// The keyring's answer: the key (found or newly stored), NoKey when no Secret
// Service runs on the session bus (and, when storing a new key was asked for,
// when the default collection is locked or refuses the new item), or an error.
using KeyringLookup = KeyLookup;

// The system keyring as the secret box reaches it; tests put a fake in its place.
class Keyring {
public:
    virtual ~Keyring() = default;
    // Looks up the kiosk's key with this id. With `create`, a keyring that
    // runs without the key stores a new one; without it, that is an error.
    // Never starts a keyring and never prompts. `stop` ends a lookup early.
    virtual KeyringLookup lookup(const std::string& keyring_id, bool create, std::stop_token stop) = 0;
};

// The Secret Service on the session bus (libsecret).
std::shared_ptr<Keyring> system_keyring();

// One keyring lookup on a worker thread; the caller waits for it a bounded
// time. While no keyring runs, the lookup is tried again every `retry` until
// `until` (a keyring that comes up late is still found); a time in the past
// means one try. The lookup keeps running after a wait times out, and a later
// wait takes its answer.
class KeyringJob {
public:
    KeyringJob(std::shared_ptr<Keyring> keyring, std::string keyring_id, bool create,
               std::chrono::steady_clock::time_point until = {},
               std::chrono::milliseconds retry = std::chrono::milliseconds(250));
    ~KeyringJob();  // stops a lookup still running
    KeyringJob(const KeyringJob&) = delete;
    KeyringJob& operator=(const KeyringJob&) = delete;

    // The answer, or nothing when the lookup has not finished within `wait`.
    std::optional<KeyringLookup> wait_for(std::chrono::milliseconds wait);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Where the key lives, as recorded the first time a key was used.
enum class KeyHome { File, Keyring };

// The record of the key's home beside the key file: `<key file>.home`.
std::filesystem::path key_home_record(const std::filesystem::path& key_file);

// The recorded home; NoKey when nothing is recorded yet, an error for a record
// that cannot be read or is not one of the two lines "file" and "keyring".
std::variant<KeyHome, NoKey, KeyError> read_key_home(const std::filesystem::path& record);

// Records the home (mode 0600, written to a temporary file and renamed into
// place without replacing anything). A record that appeared meanwhile is kept;
// an error when it names another home.
std::optional<KeyError> write_key_home(const std::filesystem::path& record, KeyHome home);

// Removes the kiosk's key with this id from the system keyring; false when
// there was none or the keyring did not answer.
bool forget_keyring_key(const std::string& keyring_id);

}  // namespace vestora::secrets
