// The bridge family: immediate replies with job ids, work off the calling
// thread, results and progress as events in order.
#include "updater/extension.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "bridge/args.hpp"
#include "test_support.hpp"

namespace vestora::updater {
namespace {

using namespace testing;
using nlohmann::json;

// Plays the shell: posted tasks queue up until the test thread, standing in
// for the main thread, runs them.
class FakeHost final : public Host {
public:
    // Work runs off the calling thread, so a task can arrive while the test thread reads the
    // queue. Both sides therefore touch `tasks_` only under the mutex, and the notify wakes a
    // `run_until` that is waiting for a task.
    void post(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ready_.notify_one();
    }
    // Takes no lock, unlike `post`. This holds as long as events are emitted from inside posted
    // tasks, which run on the same test thread that reads `events`.
    void emit(const std::string& event, const json& payload) override { events.emplace_back(event, payload); }

    // Runs posted tasks until an event named `event` was emitted.
    json run_until(const std::string& event) {
        // Looks at the recorded events before waiting, so an event emitted earlier returns at once
        // and the first match wins. A test that waits for a second event of the same name has to
        // clear `events` first.
        for (;;) {
            for (const auto& [name, payload] : events)
                if (name == event) return payload;
            std::function<void()> task;
            {
                // When the wait runs out, the result is a null json, which fails the comparison or
                // the `at()` in the calling test instead of blocking the run.
                std::unique_lock lock(mutex_);
                // A safety net against a hung test, not a speed requirement.
                if (!ready_.wait_for(lock, std::chrono::seconds(60), [&] { return !tasks_.empty(); }))
                    return json();
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs after the lock is released: a task may call `post` itself, and one thread
            // cannot lock a `std::mutex` twice.
            task();
        }
    }

    // Runs the tasks already posted, without waiting for more.
    void run_pending() {
        // The queue is looked at again after each task, so tasks posted by a running task are run
        // as well.
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    // Kept in the order of emission, across all operations of a test, so tests can check the
    // sequence as well as the content.
    std::vector<std::pair<std::string, json>> events;

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
};

// Gives each test a fresh extension that believes it is 2.6.3, and a signed manifest announcing
// 2.7.0, so a plain check finds an update. The server and its files are shared by the suite;
// `SetUp` writes the manifest anew because tests overwrite it.
class UpdaterExtension : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new HttpsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->running());
        write_file(server->files() / "vestora-kiosk", kRelease);
        // The entry sits under the key that `s.target` below leads to, and the signature covers
        // exactly the bytes written to the served file. Changing one without the other makes the
        // install fail.
        const json manifest = {{"version", "2.7.0"},
                               {"notes", "Faster fitting"},
                               {"pub_date", "2025-05-01T10:00:00Z"},
                               {"platforms",
                                {{"linux-x86_64-executable",
                                  {{"url", server->url("/files/vestora-kiosk")},
                                   {"signature", sign(key, bytes_of(kRelease))}}}}}};
        write_file(server->files() / "latest.json", manifest.dump());
        Settings s;
        s.current_version = "2.6.3";
        s.endpoints = {server->url("/files/latest.json")};
        s.public_key = key.configured();
        s.ca_file = server->cert_file();
        s.target = {"linux", "x86_64", "executable"};
        s.executable = dir.path() / "vestora-kiosk";
        write_file(s.executable, "old image");
        settings = s;
        extension = make_extension(host, s);
    }

    // Turns a json value into text, so it can only send well-formed arguments. The test for
    // malformed text calls `run` directly.
    bridge::Reply call(std::string_view op, const json& args) { return extension->run(op, args.dump(), decoder); }

    // The literal is split after `\x7f` because `E` is a hex digit and would be read as part of
    // the escape. The whole is 4 + 300000 bytes.
    static inline const std::string kRelease = "\x7f" "ELF" + std::string(300000, 'n');
    static HttpsServer* server;
    TestKey key = make_key();
    TempDir dir;
    Settings settings;
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    bridge::ArgDecoder decoder;
    // Declared last and so destroyed first: a worker still running is stopped while the folder,
    // the key and the settings exist.
    std::unique_ptr<shell::Extension> extension;
};
HttpsServer* UpdaterExtension::server = nullptr;

TEST_F(UpdaterExtension, CheckThenInstallThroughEvents) {
    bridge::Reply started = call("updater:check", {{"timeout", 30000}});
    ASSERT_TRUE(started.ok) << started.payload;
    const uint64_t check_id = json::parse(started.payload).at("id");
    // One operation at a time.
    bridge::Reply second = call("updater:check", json::object());
    // No posted task has run yet, so the first check has not delivered its result when the second
    // one is asked for.
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.payload, "updater:check: another update check or installation is running");

    const json found = host->run_until(kCheckDoneEvent);
    // Compares the whole object, so an extra field fails too. `rawJson` is compared as parsed
    // json, which makes spacing and key order irrelevant.
    EXPECT_EQ(found, (json{{"id", check_id},
                           {"available", true},
                           {"currentVersion", "2.6.3"},
                           {"version", "2.7.0"},
                           {"date", "2025-05-01T10:00:00Z"},
                           {"body", "Faster fitting"},
                           {"rawJson", json::parse(read_file(server->files() / "latest.json"))}}));

    // An id that no check returned. The refusal keeps the found update, since the next call
    // installs it under the right id.
    bridge::Reply stale = call("updater:download_and_install", {{"id", check_id + 7}});
    EXPECT_EQ(stale.payload, "updater:download_and_install: no update was found under this id; check again");

    bridge::Reply install = call("updater:download_and_install", {{"id", check_id}});
    ASSERT_TRUE(install.ok) << install.payload;
    // The installation gets its own id, and its progress and done events carry that one, not the
    // id of the check.
    const uint64_t install_id = json::parse(install.payload).at("id");
    const json done = host->run_until(kInstallDoneEvent);
    EXPECT_EQ(done, (json{{"id", install_id}}));
    EXPECT_EQ(read_file(settings.executable), kRelease);

    // Started, then chunks adding up to the stated length, then Finished.
    std::vector<json> progress;
    for (const auto& [name, payload] : host->events)
        if (name == kProgressEvent) progress.push_back(payload);
    // The least possible is Started, one chunk and Finished.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), (json{{"id", install_id}, {"event", "Started"}, {"data", {{"contentLength", kRelease.size()}}}}));
    EXPECT_EQ(progress.back(), (json{{"id", install_id}, {"event", "Finished"}}));
    uint64_t received = 0;
    // Leaves out the first and last entries, which were checked above. The chunk lengths have to
    // add up to 300004, however the transfer was divided.
    for (size_t i = 1; i + 1 < progress.size(); ++i) {
        EXPECT_EQ(progress[i].at("event"), "Progress");
        received += progress[i].at("data").at("chunkLength").get<uint64_t>();
    }
    EXPECT_EQ(received, kRelease.size());
    EXPECT_EQ(host->events.back().first, kInstallDoneEvent);
}

TEST_F(UpdaterExtension, NothingNewerAndFailuresArriveAsEvents) {
    write_file(server->files() / "latest.json", R"({"version":"2.6.3","url":"https://x/k","signature":"s"})");
    ASSERT_TRUE(call("updater:check", json::object()).ok);
    // A new extension numbers its operations from 1, so the next check below reports 2. Without an
    // update the payload has no version fields.
    EXPECT_EQ(host->run_until(kCheckDoneEvent), (json{{"id", 1}, {"available", false}}));

    write_file(server->files() / "latest.json", "not json");
    // Otherwise `run_until` would return the first check's result again.
    host->events.clear();
    ASSERT_TRUE(call("updater:check", json::object()).ok);
    const json failed = host->run_until(kCheckDoneEvent);
    EXPECT_EQ(failed.at("id"), 2);
    EXPECT_TRUE(failed.at("error").get<std::string>().starts_with("[json.exception.parse_error.")) << failed;
    // Without a found release there is nothing to install.
    EXPECT_FALSE(call("updater:download_and_install", {{"id", 2}}).ok);
}

TEST_F(UpdaterExtension, BadArgumentsAreRefusedBeforeAnyWork) {
    for (const auto& [op, args] : std::vector<std::pair<std::string, std::string>>{
             {"updater:check", R"({"timeout":-1})"},
             {"updater:check", R"({"timeout":"30s"})"},
             {"updater:check", "[1]"},
             {"updater:check", "{"},
             {"updater:download_and_install", "{}"},
             {"updater:close", "{}"}}) {
        // Covers a negative number, text in place of a number, an array in place of an object,
        // cut-off JSON and a missing id. Each is refused in the reply itself.
        bridge::Reply r = extension->run(op, args, decoder);
        EXPECT_FALSE(r.ok) << op << " " << args;
    }
    EXPECT_TRUE(host->events.empty());
}

TEST_F(UpdaterExtension, DestroyingCancelsARunningDownload) {
    const json manifest = {{"version", "2.7.0"},
                           {"url", server->url("/stall")},
                           {"signature", sign(key, bytes_of(kRelease))}};
    write_file(server->files() / "latest.json", manifest.dump());
    ASSERT_TRUE(call("updater:check", json::object()).ok);
    ASSERT_EQ(host->run_until(kCheckDoneEvent).at("available"), true);
    ASSERT_TRUE(call("updater:download_and_install", {{"id", 1}}).ok);
    extension.reset();  // returns once the transfer has stopped
    EXPECT_EQ(read_file(settings.executable), "old image");
    // Tasks posted by the stopped worker find the extension gone and do nothing.
    host->events.clear();
    // No event is expected, so `run_until` would wait out its full time limit here.
    host->run_pending();
    EXPECT_TRUE(host->events.empty());
}

}  // namespace
}  // namespace vestora::updater
