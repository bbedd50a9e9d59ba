// Where the sealing key lives: the key file and the system keyring.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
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

// The keyring's answer: the key (found or newly stored), NoKey when the
// keyring is not usable here (no Secret Service running, default collection
// locked or refusing the new item), or an error.
using KeyringLookup = KeyLookup;

// One lookup in the system keyring on a worker thread; the caller waits for
// it a bounded time. The lookup keeps running after a wait times out, and a
// later wait takes its answer.
class KeyringJob {
public:
    explicit KeyringJob(std::string keyring_id);
    ~KeyringJob();  // cancels a lookup still running
    KeyringJob(const KeyringJob&) = delete;
    KeyringJob& operator=(const KeyringJob&) = delete;

    // The answer, or nothing when the lookup has not finished within `wait`.
    std::optional<KeyringLookup> wait_for(std::chrono::milliseconds wait);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Removes the kiosk's key with this id from the system keyring; false when
// there was none or the keyring did not answer.
bool forget_keyring_key(const std::string& keyring_id);

}  // namespace vestora::secrets
