#include "secrets/secret_box.hpp"

#include <pwd.h>
#include <sodium.h>
#include <unistd.h>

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
    return options;
}

struct SecretBox::State {
    SecretBoxOptions options;
    KeyPtr key;
    std::string source;
    std::unique_ptr<KeyringJob> keyring;  // a lookup still running, if any

    // The key, loaded on first use: the key file, else the keyring, else a new key file.
    commands::Result<const LockedKey*> load_key() {
        if (key) return key.get();
        KeyLookup found = read_key_file(options.key_file);
        std::string from = "file";
        if (std::holds_alternative<NoKey>(found) && options.use_keyring) {
            if (!keyring) keyring = std::make_unique<KeyringJob>(options.keyring_id);
            auto answer = keyring->wait_for(options.keyring_wait);
            if (!answer) return CommandError{"the system keyring did not answer in time; try again"};
            keyring.reset();
            found = std::move(*answer);
            from = "keyring";
        }
        if (std::holds_alternative<NoKey>(found)) {
            found = create_key_file(options.key_file);
            from = "file";
        }
        if (auto* err = std::get_if<KeyError>(&found)) return CommandError{err->text};
        key = std::move(std::get<KeyPtr>(found));
        source = from;
        return key.get();
    }
};

SecretBox::SecretBox(SecretBoxOptions options) : state_(std::make_unique<State>()) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    state_->options = std::move(options);
}

SecretBox::~SecretBox() = default;

std::string_view SecretBox::key_source() const { return state_->source; }

commands::Result<std::string> SecretBox::protect(std::string_view text) {
    auto key = state_->load_key();
    if (!key.ok()) return CommandError{key.error()};

    std::vector<unsigned char> box(kNonceBytes + kMacBytes + text.size());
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

    std::vector<unsigned char> box(body.size() / 4 * 3 + 3);
    std::size_t size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(box.data(), box.size(), body.data(), body.size(), nullptr, &size, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != body.data() + body.size())
        return CommandError{"the sealed text is damaged (it is not base64)"};
    if (size < kNonceBytes + kMacBytes)
        return CommandError{"the sealed text is too short (" + std::to_string(size) + " bytes, at least " +
                            std::to_string(kNonceBytes + kMacBytes) + " expected)"};

    auto key = state_->load_key();
    if (!key.ok()) return CommandError{key.error()};
    std::string text(size - kNonceBytes - kMacBytes, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(text.data()), box.data() + kNonceBytes,
                                   size - kNonceBytes, box.data(), key.value()->data()) != 0)
        return CommandError{"the sealed text was altered or sealed with another key"};
    return text;
}

namespace {

class SecretExtension final : public shell::Extension {
public:
    explicit SecretExtension(SecretBoxOptions options) : box_(std::move(options)) {}
    std::string_view family() const override { return "secret"; }

    bridge::Reply run(std::string_view op, std::string_view args_json, bridge::ArgDecoder& args) override {
        const bool protect = op == "secret:protect";
        if (!protect && op != "secret:unprotect")
            return bridge::Reply::error("command " + std::string(op) + " not found");
        const auto arg = args.text_arg(op, args_json, protect ? "text" : "sealed");
        if (!arg.error.empty()) return bridge::Reply::error(arg.error);
        auto result = protect ? box_.protect(arg.value) : box_.unprotect(arg.value);
        if (!result.ok()) return bridge::Reply::error(std::string(op) + ": " + result.error());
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
