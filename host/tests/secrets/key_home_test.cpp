// The key's home: chosen once, recorded beside the key file, and never
// silently replaced while the old key may come back (a keyring that starts
// late or not at all, a key file that went missing).
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge.hpp"
#include "secrets/key_store.hpp"
#include "secrets/secret_box.hpp"
#include "shell/headless.hpp"

namespace vestora::secrets {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kToken = "eyJhbGciOiJIUzI1NiJ9.operator-token.c2lnbmF0dXJl";

// A keyring the test switches on and off; it holds at most the one key.
class FakeKeyring final : public Keyring {
public:
    // Gives one of three answers: NoKey when the keyring is off, KeyError when it runs without a
    // key and `create` is false, and otherwise the key, made first if need be. It answers at once
    // and ignores the stop token, so any waiting is done by the caller.
    KeyringLookup lookup(const std::string& keyring_id, bool create, std::stop_token) override {
        // Some tests switch the keyring on from a second thread while a box is looking the key up,
        // so each access to the state takes this lock.
        std::lock_guard lock(mutex_);
        // Counted before the running check, so a lookup that finds the keyring off counts as well.
        ++lookups_;
        EXPECT_EQ(keyring_id, "com.vestora.kiosk");
        if (!running_) return NoKey{};
        if (!stored_) {
            if (!create) return KeyError{"the system keyring runs but does not hold the kiosk's key"};
            std::array<unsigned char, kKeyBytes> bytes;
            randombytes_buf(bytes.data(), bytes.size());
            // Stored before it is handed out, so later lookups return the same bytes, as a restart
            // needs to open old secrets.
            stored_ = bytes;
            ++created_;
        }
        // The caller gets a copy of its own; destroying it leaves the stored key untouched.
        auto key = std::make_unique<LockedKey>();
        std::memcpy(key->data(), stored_->data(), kKeyBytes);
        return key;
    }

    void set_running(bool running) {
        std::lock_guard lock(mutex_);
        running_ = running;
    }
    // Drops the key but leaves the keyring running, which turns the next lookup without `create`
    // into a KeyError instead of NoKey.
    void forget() {
        std::lock_guard lock(mutex_);
        stored_.reset();
    }
    int lookups() {
        std::lock_guard lock(mutex_);
        return lookups_;
    }
    // Counts the keys made, not the lookups. Tests compare it to prove that no replacement key was
    // created.
    int created() {
        std::lock_guard lock(mutex_);
        return created_;
    }

private:
    std::mutex mutex_;
    bool running_ = false;
    std::optional<std::array<unsigned char, kKeyBytes>> stored_;
    int lookups_ = 0;
    int created_ = 0;
};

class KeyHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the XXXXXX, so it needs this writable buffer, which
        // afterwards holds the real path.
        std::string pattern = (fs::temp_directory_path() / "vestora-key-home-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // A box as the kiosk makes it at each start, with the fake keyring and a
    // short start-up wait.
    SecretBoxOptions options(std::chrono::milliseconds start_wait = 300ms) {
        SecretBoxOptions o;
        o.key_file = key_file();
        o.keyring_id = "com.vestora.kiosk";
        // Takes whichever keyring keyring_ points to at this moment, so a test that swaps the
        // keyring must do so before it asks for options.
        o.keyring = keyring_;
        o.start_wait = start_wait;
        // The callback captures the fixture, so a box made with these options must not outlive the
        // test. Lines from all boxes of one test end up in the same list.
        o.log = [this](const std::string& line) {
            std::lock_guard lock(log_mutex_);
            log_.push_back(line);
        };
        return o;
    }
    fs::path key_file() const { return root_ / "com.vestora.kiosk" / "secret.key"; }
    fs::path record() const { return root_ / "com.vestora.kiosk" / "secret.key.home"; }
    std::vector<std::string> log() {
        std::lock_guard lock(log_mutex_);
        return log_;
    }

    // Seals the token in a first run, which records the key's home.
    std::string first_run(const char* expected_source) {
        // The box is gone when this returns. A later box on the same options therefore has no key
        // in memory and must fetch it from its home, which is how the tests play a restart.
        SecretBox box(options());
        auto sealed = box.protect(kToken);
        EXPECT_TRUE(sealed.ok()) << sealed.error();
        EXPECT_EQ(box.key_source(), expected_source);
        return sealed.ok() ? sealed.value() : std::string();
    }

    static void expect_opens(SecretBox& box, const std::string& sealed) {
        auto opened = box.unprotect(sealed);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(opened.value(), kToken);
    }

    // Both calls fail with `error`, which is logged once.
    void expect_refused(SecretBox& box, const std::string& sealed, const std::string& error) {
        // All three calls run before the first check, since they fill the list. Trying protect
        // between two unprotect calls shows that asking to seal does not make a key that the next
        // call would then use.
        for (auto r : {box.unprotect(sealed), box.protect(kToken), box.unprotect(sealed)}) {
            ASSERT_FALSE(r.ok());
            EXPECT_NE(r.error().find(error), std::string::npos) << r.error();
            EXPECT_NE(r.error().find("no new key is made"), std::string::npos) << r.error();
            EXPECT_EQ(r.error().find('\n'), std::string::npos) << r.error();
        }
        std::size_t logged = 0;
        // Adds 1 for each line containing the error. The log covers the whole test, so an earlier
        // failure with the same text, such as one from load_recorded_key, is part of the single
        // line allowed.
        for (const std::string& line : log()) logged += line.find(error) != std::string::npos;
        EXPECT_EQ(logged, 1u) << "the failure is logged once, not per call";
    }

    fs::path root_;
    std::shared_ptr<FakeKeyring> keyring_ = std::make_shared<FakeKeyring>();
    std::mutex log_mutex_;
    std::vector<std::string> log_;
};

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike here.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(KeyHomeTest, TheFirstUseKeepsTheOrderAndRecordsTheHome) {
    struct Case {
        const char* name;
        bool keyring_running;
        bool key_file_exists;
        const char* source;
        const char* recorded;
    };
    // The order is an existing key file, then a running keyring, then a new key file. The first
    // case has both a file and a keyring, and the file must win.
    const Case cases[] = {
        {"a key file made before homes were recorded", true, true, "file", "file\n"},
        {"a running keyring", true, false, "keyring", "keyring\n"},
        {"no keyring", false, false, "file", "file\n"},
    };
    for (const Case& c : cases) {
        // Each case starts with no key, no record and a fresh keyring that is off.
        fs::remove_all(root_ / "com.vestora.kiosk");
        keyring_ = std::make_shared<FakeKeyring>();
        std::string earlier;
        // Makes a key file while the keyring is off and then deletes the record, which leaves a
        // key file with no recorded home.
        if (c.key_file_exists) {
            earlier = first_run("file");
            fs::remove(record());
        }
        // Must come after the earlier run: with the keyring already on, that run would have put
        // its key there and made no key file.
        keyring_->set_running(c.keyring_running);

        const std::string sealed = first_run(c.source);
        EXPECT_EQ(read_all(record()), c.recorded) << c.name;
        struct stat st {};
        ASSERT_EQ(::stat(record().c_str(), &st), 0);
        // The mask keeps the permission bits and drops the file type; only the owner may read or
        // write the record.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
        EXPECT_EQ(fs::exists(key_file()), std::string(c.source) == "file") << c.name;

        SecretBox restarted(options());
        expect_opens(restarted, sealed);
        // The older secret opens only if the key file found at first use was kept and not written
        // over.
        if (!earlier.empty()) expect_opens(restarted, earlier);
        // Lists the whole folder, so a temporary file left by writing the key or the record would
        // appear as an extra name.
        const std::set<std::string> names = [&] {
            std::set<std::string> n;
            for (const auto& e : fs::directory_iterator(record().parent_path())) n.insert(e.path().filename());
            return n;
        }();
        const std::set<std::string> expected =
            std::string(c.source) == "file" ? std::set<std::string>{"secret.key", "secret.key.home"}
                                            : std::set<std::string>{"secret.key.home"};
        EXPECT_EQ(names, expected) << c.name << ": no temporary left";
    }
}

TEST_F(KeyHomeTest, AKeyringThatAppearsLaterDoesNotReplaceTheKeyFile) {
    const std::string sealed = first_run("file");
    keyring_->set_running(true);
    SecretBox restarted(options());
    expect_opens(restarted, sealed);
    EXPECT_EQ(restarted.key_source(), "file");
    // The first run looked once, found the keyring off and recorded "file". The restart follows
    // that record, so the count stays at 1 although the keyring now runs.
    EXPECT_EQ(keyring_->lookups(), 1) << "only the first use, before the key file was made, asked the keyring";
    EXPECT_EQ(keyring_->created(), 0);
}

TEST_F(KeyHomeTest, AStrayKeyFileDoesNotReplaceTheRecordedKeyring) {
    keyring_->set_running(true);
    const std::string sealed = first_run("keyring");
    fs::create_directories(key_file().parent_path());
    {
        // The file has the right length, so it could pass for a key; only the record says that the
        // key lives elsewhere. The unnamed stream closes at the end of the statement.
        std::ofstream(key_file(), std::ios::binary) << std::string(kKeyBytes, 'k');
    }
    // Sets the mode outright, since the one given at creation depends on the umask. The stray file
    // must be passed over because of the record and not because other users could read it.
    fs::permissions(key_file(), fs::perms::owner_read | fs::perms::owner_write);
    SecretBox restarted(options());
    expect_opens(restarted, sealed);
    EXPECT_EQ(restarted.key_source(), "keyring");
}

TEST_F(KeyHomeTest, AMissingKeyFileIsReportedNotReplaced) {
    const std::string sealed = first_run("file");
    // Kept so that the very same key can be put back at the end of the test.
    const std::string old_key = read_all(key_file());
    fs::remove(key_file());
    // A second possible home is now available, so the refusal below shows that the box does not
    // fall back to it.
    keyring_->set_running(true);

    SecretBox box(options());
    expect_refused(box, sealed, "the key file " + key_file().string() + ", where the kiosk's key is kept, is missing");
    EXPECT_FALSE(fs::exists(key_file())) << "no new key file";
    EXPECT_EQ(keyring_->created(), 0) << "no new key in the keyring either";
    EXPECT_EQ(read_all(record()), "file\n");

    // The key file brought back: the old secret opens again.
    {
        std::ofstream(key_file(), std::ios::binary) << old_key;
    }
    fs::permissions(key_file(), fs::perms::owner_read | fs::perms::owner_write);
    // The same box that just refused three times now succeeds, so a failed load must not be
    // remembered for good.
    expect_opens(box, sealed);
}

TEST_F(KeyHomeTest, ALateKeyringIsWaitedForAtStart) {
    keyring_->set_running(true);
    const std::string sealed = first_run("keyring");
    // One key exists by now; an equal count at the end shows that the wait found that key and made
    // no other.
    const int created = keyring_->created();

    // A restart before the keyring: it comes up while the start waits.
    keyring_->set_running(false);
    // The limit is far above the 200 ms delay, so a slow machine does not run out of it.
    SecretBoxOptions o = options(60s);
    // The thread holds its own reference to the keyring and touches nothing else of the fixture.
    std::thread late([keyring = keyring_] {
        std::this_thread::sleep_for(200ms);
        keyring->set_running(true);
    });
    // The page's calls reach the box only once it is made, as at start.
    shell::HeadlessShell shell;
    const AppConfig config = make_app_config("", "");
    ASSERT_TRUE(shell.register_extension(make_secret_extension(o)).ok());
    late.join();
    bridge::Bridge bridge(config, bridge::PermissionCheck({bridge::kiosk_capability(config.origin)}), shell);
    bridge::Reply opened = bridge.handle("secret:unprotect", nlohmann::json{{"sealed", sealed}}.dump(),
                                         bridge::Sender{"main", config.origin});
    ASSERT_TRUE(opened.ok) << opened.payload;
    // The reply is JSON, so the expected payload is the token as a quoted JSON string.
    EXPECT_EQ(opened.payload, nlohmann::json(kToken).dump());
    EXPECT_EQ(keyring_->created(), created) << "the old key, not a new one";
    EXPECT_FALSE(fs::exists(key_file()));

    // Without the start, the box waits the same way on its first call.
    keyring_->set_running(false);
    SecretBox box(options(60s));
    std::thread later([keyring = keyring_] {
        std::this_thread::sleep_for(200ms);
        keyring->set_running(true);
    });
    EXPECT_TRUE(box.load_recorded_key().ok());
    later.join();
    expect_opens(box, sealed);
}

TEST_F(KeyHomeTest, AMissingKeyringIsReportedNotReplaced) {
    keyring_->set_running(true);
    const std::string sealed = first_run("keyring");

    keyring_->set_running(false);
    // The keyring stays off here, so the wait runs to its end; a short one keeps the test quick.
    SecretBox box(options(200ms));
    // This failure is logged too. The refusals that follow have the same text and must add no
    // second line.
    const Status at_start = box.load_recorded_key();
    ASSERT_FALSE(at_start.ok());
    EXPECT_NE(at_start.error().find("the system keyring, where the kiosk's key is kept, is not running"),
              std::string::npos)
        << at_start.error();
    expect_refused(box, sealed, "the system keyring, where the kiosk's key is kept, is not running");
    EXPECT_FALSE(fs::exists(key_file())) << "no key file in its place";
    EXPECT_EQ(keyring_->created(), 1);
    EXPECT_EQ(read_all(record()), "keyring\n");

    // The keyring comes up after the start-up wait: the old secret still opens.
    keyring_->set_running(true);
    // Uses the box that had already given up waiting: a later call must look at the keyring again.
    expect_opens(box, sealed);

    // A keyring that runs but lost the key is no reason for a new one either.
    keyring_->forget();
    // A new box, so the key fetched by the one above is of no help. Its error text differs from
    // the earlier one and is therefore counted separately in the shared log.
    SecretBox restarted(options(200ms));
    expect_refused(restarted, sealed, "the system keyring runs but does not hold the kiosk's key");
    EXPECT_EQ(keyring_->created(), 1);
    EXPECT_FALSE(fs::exists(key_file()));
}

TEST_F(KeyHomeTest, ADamagedRecordIsRefusedAndNothingIsMade) {
    const std::string sealed = first_run("file");
    // Only an exact match will do: "keyring" lacks its newline, "File" has the wrong case and two
    // valid lines are one too many. An empty record is damaged, not the same as having none, which
    // would start a first use.
    for (const char* text : {"", "File\n", "keyring", "file\nkeyring\n", "somewhere else\n"}) {
        fs::remove(record());
        {
            std::ofstream(record(), std::ios::binary) << text;
        }
        // The key file itself stays usable throughout, so each refusal comes from the record
        // alone.
        const std::string key_before = read_all(key_file());
        SecretBox box(options());
        auto r = box.unprotect(sealed);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_NE(r.error().find("is damaged (it should be the line \"file\" or \"keyring\")"), std::string::npos)
            << r.error();
        EXPECT_EQ(read_all(record()), text) << "the record is kept as found";
        EXPECT_EQ(read_all(key_file()), key_before);
    }
    // The one lookup is from the first run; a box with a damaged record never gets as far as the
    // keyring.
    EXPECT_EQ(keyring_->lookups(), 1);
}

}  // namespace
}  // namespace vestora::secrets
