/*
 * Seals and opens texts with libsodium's secretbox under one key, and offers both as commands of a
 * shell extension. A command goes from SecretExtension::run to SecretBox::protect or unprotect,
 * which get the key from State::load_key. That follows the recorded home or settles on one, then
 * caches the key for later calls. A sealed text is v1: followed by the base64 of nonce,
 * authentication tag and ciphertext. State has no lock, so calls on one SecretBox must not
 * overlap.
 */
#include "secrets/secret_box.hpp"

#include <pwd.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "commands/base64.hpp"
#include "secrets/key_store.hpp"

namespace vestora::secrets {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSealedPrefix = "v1:";
constexpr std::size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kMacBytes = crypto_secretbox_MACBYTES;

using commands::CommandError;

}  // namespace

// An empty variable counts as unset, and / is the last resort. With XDG_DATA_HOME=/data and the
// identifier kiosk the result is /data/kiosk/secret.key; with only HOME=/home/user it is
// /home/user/.local/share/kiosk/secret.key.
fs::path default_key_file(std::string_view identifier) {
    fs::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw != nullptr ? pw->pw_dir : "/";
        }
        base = fs::path(home) / ".local" / "share";
    }
    return base / identifier / "secret.key";
}

SecretBoxOptions kiosk_options(std::string_view identifier) {
    SecretBoxOptions options;
    options.key_file = default_key_file(identifier);
    options.keyring_id = std::string(identifier);
    // A keyring started with the session is normally up within seconds.
    options.start_wait = std::chrono::seconds(45);
    return options;
}

struct SecretBox::State {
    SecretBoxOptions options;
    // Taken when the box is made, so start_wait counts from there and not from the first command.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    KeyPtr key;
    std::string source;
    std::unique_ptr<KeyringJob> keyring;  // a lookup still running, if any
    std::string last_logged;

    void log(const std::string& text) const {
        const std::string line = "[Secrets] " + text;
        if (options.log) options.log(line);
        else std::fprintf(stderr, "%s\n", line.c_str());
    }

    // A failure, logged; the same failure repeated by every call is logged once.
    CommandError fail(std::string text) {
        if (text != last_logged) {
            last_logged = text;
            log(text);
        }
        return CommandError{std::move(text)};
    }

    // Why a recorded home that is missing is not replaced, and how to start over.
    std::string not_replaced() const {
        return "; no new key is made, as it would orphan every secret sealed before: bring the key back, or remove " +
               key_home_record(options.key_file).string() + " to start again with a new key";
    }

    // The keyring's answer, waiting `wait` for it; a keyring not running yet is
    // tried again until `until`.
    std::optional<KeyringLookup> ask_keyring(bool create, std::chrono::steady_clock::time_point until,
                                             std::chrono::milliseconds wait) {
        if (!options.keyring) options.keyring = system_keyring();
        // A job left by a timed-out call is reused, so a slow lookup is not restarted by each
        // call; create and until matter only when a new job starts.
        if (!keyring) keyring = std::make_unique<KeyringJob>(options.keyring, options.keyring_id, create, until);
        auto answer = keyring->wait_for(wait);
        if (answer) keyring.reset();
        return answer;
    }

    // The caller gets a plain pointer while State keeps ownership. load_key returns early once key
    // is set, so the pointer stays valid as long as the box.
    commands::Result<const LockedKey*> adopt(KeyLookup found, std::string from) {
        if (auto* err = std::get_if<KeyError>(&found)) return fail(err->text);
        key = std::move(std::get<KeyPtr>(found));
        source = std::move(from);
        last_logged.clear();
        return key.get();
    }

    // Records the home of a key found or made without a record; the key is
    // used only once its home is recorded.
    commands::Result<const LockedKey*> record_and_adopt(KeyLookup found, KeyHome home) {
        if (std::holds_alternative<KeyPtr>(found)) {
            // Without a record a later start could settle on another key and leave texts sealed
            // with this one unreadable, so a failure here drops the key.
            if (auto err = write_key_home(key_home_record(options.key_file), home)) return fail(err->text);
        }
        return adopt(std::move(found), home == KeyHome::File ? "file" : "keyring");
    }

    // The key, loaded on first use from its recorded home; with no record, the
    // key file, else the keyring, else a new key file, whose home is then recorded.
    commands::Result<const LockedKey*> load_key(std::chrono::milliseconds keyring_wait) {
        if (key) return key.get();
        auto home = read_key_home(key_home_record(options.key_file));
        // An unreadable record stops the search, since guessing a home could pick or make a
        // different key.
        if (auto* err = std::get_if<KeyError>(&home)) return fail(err->text);

        if (auto* recorded = std::get_if<KeyHome>(&home); recorded && *recorded == KeyHome::File) {
            KeyLookup found = read_key_file(options.key_file);
            if (std::holds_alternative<NoKey>(found))
                return fail("the key file " + options.key_file.string() + ", where the kiosk's key is kept, is missing" +
                            not_replaced());
            return adopt(std::move(found), "file");
        }
        if (std::holds_alternative<KeyHome>(home)) {
            if (!options.use_keyring)
                return fail("the kiosk's key is kept in the system keyring, which is not used here" + not_replaced());
            // The record says a key exists, so create is false and a keyring without it is an
            // error. Tries go on until start_wait has passed, as the keyring may come up after the
            // kiosk.
            auto answer = ask_keyring(false, started + options.start_wait, keyring_wait);
            if (!answer) return fail("the system keyring, where the kiosk's key is kept, did not answer in time; try again");
            if (std::holds_alternative<NoKey>(*answer))
                return fail("the system keyring, where the kiosk's key is kept, is not running" + not_replaced());
            if (auto* err = std::get_if<KeyError>(&*answer)) return fail(err->text + not_replaced());
            return adopt(std::move(*answer), "keyring");
        }

        // With no record, an existing key file wins over the keyring. A file that is refused ends
        // the search with its error and is not replaced.
        KeyLookup found = read_key_file(options.key_file);
        if (!std::holds_alternative<NoKey>(found)) return record_and_adopt(std::move(found), KeyHome::File);
        if (options.use_keyring) {
            // The default time point lies in the past, so there is one try. NoKey falls through to
            // a new key file; an error, such as a locked keyring, is reported, as a key may
            // already be in there.
            auto answer = ask_keyring(true, {}, keyring_wait);
            if (!answer) return fail("the system keyring did not answer in time; try again");
            if (!std::holds_alternative<NoKey>(*answer)) return record_and_adopt(std::move(*answer), KeyHome::Keyring);
        }
        return record_and_adopt(create_key_file(options.key_file), KeyHome::File);
    }
};

SecretBox::SecretBox(SecretBoxOptions options) : state_(std::make_unique<State>()) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    state_->options = std::move(options);
}

SecretBox::~SecretBox() = default;

// The view points into State, so it must not outlive the box or be kept across the call that loads
// the key.
std::string_view SecretBox::key_source() const { return state_->source; }

Status SecretBox::load_recorded_key() {
    auto home = read_key_home(key_home_record(state_->options.key_file));
    auto* recorded = std::get_if<KeyHome>(&home);
    // Acts only on a key recorded in the keyring and not yet loaded. Otherwise, an unreadable
    // record included, the work and its errors are left to load_key on first use.
    if (state_->key || !state_->options.use_keyring || !recorded || *recorded != KeyHome::Keyring) return {};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        state_->started + state_->options.start_wait - std::chrono::steady_clock::now());
    const auto began = std::chrono::steady_clock::now();
    // The added keyring_wait leaves time for a try begun just before the deadline. With start_wait
    // at 45 s, 2 s gone and keyring_wait at 3 s, this waits up to 43 + 3 = 46 s; past the deadline
    // the first part is 0.
    auto key = state_->load_key(std::max(left, std::chrono::milliseconds(0)) + state_->options.keyring_wait);
    if (!key.ok()) return Status::failure(key.error());
    if (const auto waited = std::chrono::steady_clock::now() - began; waited > std::chrono::seconds(1))
        state_->log("the system keyring answered after " +
                    std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()) + " ms");
    return {};
}

commands::Result<std::string> SecretBox::protect(std::string_view text) {
    auto key = state_->load_key(state_->options.keyring_wait);
    if (!key.ok()) return CommandError{key.error()};

    // Holds nonce, tag and ciphertext in that order: the 5 bytes of hello need 24 + 16 + 5 = 45,
    // or 60 base64 characters.
    std::vector<unsigned char> box(kNonceBytes + kMacBytes + text.size());
    // The nonce must be fresh for each text, as reuse under one key would reveal how texts relate.
    // It is not secret and travels along for unprotect.
    randombytes_buf(box.data(), kNonceBytes);
    crypto_secretbox_easy(box.data() + kNonceBytes, reinterpret_cast<const unsigned char*>(text.data()),
                          text.size(), box.data(), key.value()->data());
    std::string sealed(kSealedPrefix);
    commands::append_base64(sealed, box);
    return sealed;
}

commands::Result<std::string> SecretBox::unprotect(std::string_view sealed) {
    if (!sealed.starts_with(kSealedPrefix))
        return CommandError{"the text is not sealed by this kiosk (it does not start with v1:)"};
    const std::string_view body = sealed.substr(kSealedPrefix.size());

    // Large enough for the decoded body: 60 characters give at most 45 bytes and the buffer has 60
    // / 4 * 3 + 3 = 48. The extra 3 cover lengths that are not a multiple of 4.
    std::vector<unsigned char> box(body.size() / 4 * 3 + 3);
    std::size_t size = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder can succeed after stopping at a foreign character, so end
    // is compared too; otherwise trailing text would be ignored.
    if (sodium_base642bin(box.data(), box.size(), body.data(), body.size(), nullptr, &size, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != body.data() + body.size())
        return CommandError{"the sealed text is damaged (it is not base64)"};
    // An empty text seals to exactly 24 + 16 = 40 bytes. Anything shorter would make the
    // subtractions below wrap around.
    if (size < kNonceBytes + kMacBytes)
        return CommandError{"the sealed text is too short (" + std::to_string(size) + " bytes, at least " +
                            std::to_string(kNonceBytes + kMacBytes) + " expected)"};

    auto key = state_->load_key(state_->options.keyring_wait);
    if (!key.ok()) return CommandError{key.error()};
    std::string text(size - kNonceBytes - kMacBytes, '\0');
    // The tag is verified before decryption, and a failed check cannot tell altered text from a
    // wrong key.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(text.data()), box.data() + kNonceBytes,
                                   size - kNonceBytes, box.data(), key.value()->data()) != 0)
        return CommandError{"the sealed text was altered or sealed with another key"};
    return text;
}

namespace {

class SecretExtension final : public shell::Extension {
public:
    // This can hold up construction while a recorded keyring starts. The result is dropped because
    // State::fail has logged a failure and the next command tries again.
    explicit SecretExtension(SecretBoxOptions options) : box_(std::move(options)) { (void)box_.load_recorded_key(); }
    std::string_view family() const override { return "secret"; }

    bridge::Reply run(std::string_view op, std::string_view args_json, bridge::ArgDecoder& args) override {
        const bool protect = op == "secret:protect";
        if (!protect && op != "secret:unprotect")
            return bridge::Reply::error("command " + std::string(op) + " not found");
        const auto arg = args.text_arg(op, args_json, protect ? "text" : "sealed");
        if (!arg.error.empty()) return bridge::Reply::error(arg.error);
        auto result = protect ? box_.protect(arg.value) : box_.unprotect(arg.value);
        if (!result.ok()) return bridge::Reply::error(std::string(op) + ": " + result.error());
        // By default dump throws on invalid UTF-8, which an unsealed text may contain; replace
        // substitutes U+FFFD so that a reply still goes out.
        return bridge::Reply::value(
            nlohmann::json(result.value()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }

private:
    SecretBox box_;
};

}  // namespace

std::unique_ptr<shell::Extension> make_secret_extension(SecretBoxOptions options) {
    return std::make_unique<SecretExtension>(std::move(options));
}

}  // namespace vestora::secrets
