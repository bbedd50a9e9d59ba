/*
 * Checks that secrets sealed with the kiosk's key open again and that damaged input and unfit key
 * files are refused, from the box itself up to the bridge operations a page calls. The fixture
 * points XDG_DATA_HOME at a temporary folder, so each test starts without a key, and a second
 * SecretBox on the same options plays a restart. The key is chosen on first use, so tests ask for
 * its source only after sealing something. The keyring test needs a running Secret Service and is
 * skipped without one, unless the environment says one is expected.
 */
#include "secrets/secret_box.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "bridge/bridge.hpp"
#include "secrets/key_store.hpp"
#include "shell/headless.hpp"

namespace vestora::secrets {
namespace {

namespace fs = std::filesystem;

constexpr const char* kToken = "eyJhbGciOiJIUzI1NiJ9.operator-token.c2lnbmF0dXJl";

// A private data folder per test: XDG_DATA_HOME points into it and the
// keyring is left alone unless a test asks for it.
class SecretBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vestora-secrets-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Stays empty when the variable was unset, so that TearDown removes it again instead of
        // leaving an empty value behind.
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_xdg_ = old;
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    }
    void TearDown() override {
        if (saved_xdg_) ::setenv("XDG_DATA_HOME", saved_xdg_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(root_);
    }

    // Call this only after SetUp has set XDG_DATA_HOME, because kiosk_options takes the key file's
    // path from it; otherwise the path would lie outside the test's folder.
    SecretBoxOptions file_only() const {
        SecretBoxOptions o = kiosk_options("com.vestora.kiosk");
        o.use_keyring = false;
        o.log = [](const std::string&) {};
        return o;
    }
    // Spelled out by hand, so a change in how the real code builds the path makes the tests fail.
    fs::path key_file() const { return root_ / "data" / "com.vestora.kiosk" / "secret.key"; }

    // On failure it records the error and returns an empty string, which lets the calling test go
    // on.
    static std::string sealed_by(SecretBox& box, std::string_view text) {
        auto r = box.protect(text);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? r.value() : std::string();
    }

    fs::path root_;
    std::optional<std::string> saved_xdg_;
};

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps the permission bits and drops the file type, so the result compares directly with values
// such as 0600.
unsigned mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(SecretBoxTest, KeyFileLivesInTheWebProfileFolder) {
    EXPECT_EQ(kiosk_options("com.vestora.kiosk").key_file, key_file());
    // Copied into a string, because the pointer from getenv need not survive the setenv on HOME
    // below.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "", 1);
    ::setenv("HOME", root_.c_str(), 1);
    // An empty XDG_DATA_HOME counts as unset, so the path falls back to .local/share under HOME.
    EXPECT_EQ(default_key_file("com.vestora.kiosk"), root_ / ".local/share/com.vestora.kiosk/secret.key");
    ::setenv("HOME", home.c_str(), 1);
}

TEST_F(SecretBoxTest, SealedTextsOpenAgainAndHideTheClearText) {
    SecretBox box(file_only());
    // The text with the nul needs its length of 10 given (3 + 1 + 6); without it the string would
    // end at "nul". It shows that sealing goes by length and not by a terminator.
    const std::string texts[] = {
        kToken,
        "",
        "토큰 🔑 โทเค็น ĐăngNhập 令牌",
        std::string("nul\0inside", 10),
        std::string(20000, 'x'),
    };
    for (const std::string& text : texts) {
        const std::string sealed = sealed_by(box, text);
        ASSERT_TRUE(sealed.starts_with("v1:")) << sealed;
        // An empty text is found in any string, and a very short one could turn up in the sealed
        // form by chance, so neither proves anything.
        if (text.size() > 4) {
            EXPECT_EQ(sealed.find(text), std::string::npos);
        }
        auto opened = box.unprotect(sealed);
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(opened.value(), text);
    }
    // A new nonce each time: the same text never seals the same way twice.
    EXPECT_NE(sealed_by(box, kToken), sealed_by(box, kToken));
}

TEST_F(SecretBoxTest, DamagedOrForeignTextsAreRefusedWithoutTheSecret) {
    SecretBox box(file_only());
    const std::string sealed = sealed_by(box, kToken);
    std::string flipped = sealed;
    // Swaps one character behind the "v1:" prefix for another valid base64 character. The text
    // still decodes, and only the check of its contents can notice the change.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    fs::path other_home = root_ / "other";
    SecretBoxOptions other = file_only();
    // A different key file means a different key; all else is equal, so the foreign text is well
    // formed and fails on its key alone.
    other.key_file = other_home / "secret.key";
    SecretBox other_box(other);
    const std::string foreign = sealed_by(other_box, kToken);

    struct Case {
        std::string name, input, error;
    };
    // The order of the checks shows in the errors. The first 39 characters are the prefix plus 36
    // of base64, which decode to 27 bytes: valid, but too short. Cutting four from the end instead
    // leaves enough to decode, so that one is reported as altered.
    const Case cases[] = {
        {"clear text", kToken, "not sealed by this kiosk"},
        {"browser form", "w1:AAAA", "not sealed by this kiosk"},
        {"prefix only", "v1:", "too short"},
        {"not base64", "v1:@@@@", "not base64"},
        {"truncated", sealed.substr(0, 39), "too short"},
        {"last block cut", sealed.substr(0, sealed.size() - 4), "altered"},
        {"one character changed", flipped, "altered"},
        {"another key", foreign, "altered or sealed with another key"},
    };
    for (const Case& c : cases) {
        auto r = box.unprotect(c.input);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
        // The first case passes the token itself, so an error that quoted its input would fail
        // here.
        EXPECT_EQ(r.error().find(kToken), std::string::npos) << c.name;
        EXPECT_EQ(r.error().find('\n'), std::string::npos) << c.name;
    }
}

TEST_F(SecretBoxTest, KeyFileIsMadeOnFirstUsePrivateAndReusedAfterARestart) {
    std::string sealed;
    {
        SecretBox box(file_only());
        // Making the box must not create anything; the key comes with the first call that needs
        // it.
        EXPECT_FALSE(fs::exists(key_file())) << "no key before the first use";
        sealed = sealed_by(box, kToken);
        EXPECT_EQ(box.key_source(), "file");
    }
    EXPECT_EQ(fs::file_size(key_file()), kKeyBytes);
    EXPECT_EQ(mode_of(key_file()), 0600u);
    // The folder is created along with the key and is closed to other users as well.
    EXPECT_EQ(mode_of(key_file().parent_path()), 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(key_file().parent_path()), {}), 2)
        << "the key and the record of its home, no temporary left";

    // Nothing is left of the first box, so opening the text proves that the key was read back from
    // the file.
    SecretBox restarted(file_only());
    auto opened = restarted.unprotect(sealed);
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened.value(), kToken);
}

TEST_F(SecretBoxTest, UnsafeOrDamagedKeyFilesAreRefusedAndKept) {
    struct Case {
        std::string name;
        std::size_t size;
        unsigned mode;
        std::string error;
    };
    // The sizes sit one byte to either side of the 32 that a key has, plus an empty file. The two
    // modes give read access to others and to the group; each is enough for a refusal.
    const Case cases[] = {
        {"readable by everyone", kKeyBytes, 0644, "open to other users (mode 0644)"},
        {"readable by the group", kKeyBytes, 0640, "open to other users (mode 0640)"},
        {"too short", kKeyBytes - 1, 0600, "31 bytes instead of 32"},
        {"too long", kKeyBytes + 1, 0600, "33 bytes instead of 32"},
        {"empty", 0, 0600, "0 bytes instead of 32"},
    };
    for (const Case& c : cases) {
        fs::create_directories(key_file().parent_path());
        const std::string content(c.size, 'k');
        std::ofstream(key_file(), std::ios::binary) << content;
        // Set after writing, since the mode of a new file depends on the umask.
        fs::permissions(key_file(), static_cast<fs::perms>(c.mode));

        SecretBox box(file_only());
        // The 56 characters decode to 42 bytes, so this call does not stop at the "too short"
        // error and gets as far as the key file.
        for (auto r : {box.protect(kToken), box.unprotect("v1:" + std::string(56, 'A'))}) {
            ASSERT_FALSE(r.ok()) << c.name;
            EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
            EXPECT_NE(r.error().find(key_file().string()), std::string::npos) << r.error();
        }
        // A new key in its place would leave everything sealed with the old one unreadable, so
        // even an unfit file stays as it is for someone to look at.
        EXPECT_EQ(read_all(key_file()), content) << c.name << ": the key file must not be replaced";
        EXPECT_EQ(mode_of(key_file()), c.mode) << c.name;
        // Clears the way for the next case and, after the last one, for the symbolic link below.
        fs::remove(key_file());
    }

    fs::create_directories(key_file().parent_path());
    // The link points to nothing. A test for existence that follows links would see no key file
    // and might create one through the link, so the link itself has to be noticed.
    fs::create_symlink(root_ / "elsewhere", key_file());
    SecretBox box(file_only());
    auto r = box.protect(kToken);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("symbolic link"), std::string::npos) << r.error();
}

TEST_F(SecretBoxTest, WithoutASessionBusTheKeyGoesToTheKeyFile) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied before the variable is removed; no value means that it was unset and needs no
    // restoring.
    const std::optional<std::string> saved = bus ? std::optional<std::string>(bus) : std::nullopt;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    SecretBoxOptions options = file_only();
    // The keyring is allowed here but cannot be reached without the bus address, so the box has to
    // turn to the file.
    options.use_keyring = true;
    SecretBox box(options);
    sealed_by(box, kToken);
    EXPECT_EQ(box.key_source(), "file");
    EXPECT_TRUE(fs::exists(key_file()));
    if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
}

// Runs only where a Secret Service is running: under tests/secrets/with_keyring.sh
// (a ctest of its own), or a desktop session with an unlocked keyring.
TEST_F(SecretBoxTest, WithARunningKeyringTheKeyStaysInTheKeyring) {
    SecretBoxOptions options = file_only();
    options.use_keyring = true;
    options.keyring_wait = std::chrono::milliseconds(10000);
    // The process id gives each run an entry of its own, apart from the kiosk's real key and from
    // runs at the same time.
    options.keyring_id = "com.vestora.kiosk.test-" + std::to_string(::getpid());
    std::string sealed;
    {
        SecretBox box(options);
        sealed = sealed_by(box, kToken);
        // Checked after sealing, which is what settles the key's home. Without a usable keyring
        // this is a skip on an ordinary machine, but a failure where VESTORA_EXPECT_KEYRING
        // promises one.
        if (box.key_source() != "keyring") {
            if (std::getenv("VESTORA_EXPECT_KEYRING")) FAIL() << "the keyring that was started is not used";
            GTEST_SKIP() << "no unlocked Secret Service on the session bus";
        }
    }
    EXPECT_FALSE(fs::exists(key_file()));
    SecretBox restarted(options);
    auto opened = restarted.unprotect(sealed);
    EXPECT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(restarted.key_source(), "keyring");
    // True means that a key was there and has been removed. This also cleans up the entry and sets
    // up the loss tested next.
    EXPECT_TRUE(forget_keyring_key(options.keyring_id));

    // The key gone from the keyring its home record names: refused, no new key.
    SecretBox after_loss(options);
    auto lost = after_loss.unprotect(sealed);
    ASSERT_FALSE(lost.ok());
    EXPECT_NE(lost.error().find("does not hold the kiosk's key"), std::string::npos) << lost.error();
    EXPECT_FALSE(fs::exists(key_file()));
    // False this time: the refused call stored nothing under the same id.
    EXPECT_FALSE(forget_keyring_key(options.keyring_id)) << "no key was stored in its place";
}

// The operations as the page reaches them: through the permission check.
TEST_F(SecretBoxTest, BridgeGrantsTheKioskPageOnly) {
    const AppConfig config = make_app_config("", "");
    shell::HeadlessShell shell;
    ASSERT_TRUE(shell.register_extension(make_secret_extension(file_only())).ok());
    bridge::Bridge bridge(config, bridge::PermissionCheck({bridge::kiosk_capability(config.origin)}), shell);
    const bridge::Sender page{"main", config.origin};

    // The text mixes a raw ö with an escaped é. The raw string literal leaves the escape for the
    // JSON parser, and both letters must come back as plain characters.
    bridge::Reply sealed = bridge.handle("secret:protect", R"({"text":"tök\u00e9n"})", page);
    ASSERT_TRUE(sealed.ok) << sealed.payload;
    ASSERT_TRUE(sealed.payload.starts_with("\"v1:")) << sealed.payload;
    // The payload is already a quoted JSON string, so it goes into the arguments without further
    // quotes.
    bridge::Reply opened = bridge.handle("secret:unprotect", R"({"sealed":)" + sealed.payload + "}", page);
    ASSERT_TRUE(opened.ok) << opened.payload;
    EXPECT_EQ(opened.payload, "\"tökén\"");

    // Each sender has one thing wrong: the first has the right window label with a foreign origin,
    // the second the right origin with another label. Both parts must match for a call to be
    // granted.
    for (const bridge::Sender& s : {bridge::Sender{"main", "https://evil.example"}, bridge::Sender{"other", config.origin}}) {
        for (const char* op : {"secret:protect", "secret:unprotect"}) {
            // Carries the arguments of both operations, so a refusal cannot come from a missing
            // one.
            bridge::Reply r = bridge.handle(op, R"({"text":"x","sealed":"v1:"})", s);
            EXPECT_FALSE(r.ok) << op;
            EXPECT_NE(r.payload.find("no capability"), std::string::npos) << r.payload;
        }
    }

    struct Case {
        const char* op;
        const char* args;
        const char* error;
    };
    // Sent as the permitted page, so these calls pass the permission check and show the later
    // errors. A missing key and a null value are told apart, and malformed JSON is reported
    // without naming an argument. The last case shows that forgetting the key is not offered to
    // the page at all.
    const Case bad[] = {
        {"secret:protect", "{}", "invalid args `text` for command `secret:protect`: missing required key"},
        {"secret:protect", R"({"text":7})", "invalid args `text` for command `secret:protect`: expected a string, found a number"},
        {"secret:unprotect", R"({"sealed":null})", "invalid args `sealed` for command `secret:unprotect`: expected a string, found null"},
        {"secret:unprotect", "{\"sealed\":", "invalid args for command `secret:unprotect`: malformed JSON"},
        {"secret:unprotect", R"({"sealed":"v1:@"})", "secret:unprotect: the sealed text is damaged (it is not base64)"},
        {"secret:forget", "{}", "command secret:forget not found"},
    };
    for (const Case& c : bad) {
        bridge::Reply r = bridge.handle(c.op, c.args, page);
        EXPECT_FALSE(r.ok) << c.args;
        EXPECT_EQ(r.payload, c.error);
    }
}

}  // namespace
}  // namespace vestora::secrets
