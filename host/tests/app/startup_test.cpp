/*
 * Runs the start-up hook and the process commands against a fake application that writes what it
 * is asked to do into one log. Comparing the whole log checks the order of window operations and
 * extension registrations as well as their presence, and shows that nothing follows a failure. A
 * global test environment points the user's data folder at a temporary one before the first test
 * runs.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vestora::app {
namespace {

// The start-up hook builds the real secret extension, which finds its key
// under the user's data folder; the tests give it a fresh folder of their own
// so that a developer's recorded key home is neither read nor waited for.
class PrivateDataHome final : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vestora-startup-XXXXXX").string();
        // A fatal failure here leaves dir_ empty and the environment variable untouched.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};
// Registration happens while globals are initialised, so the environment is in place before the
// tests are run. GoogleTest takes ownership of the object and deletes it; the pointer only gives
// the call a place to be made.
[[maybe_unused]] ::testing::Environment* const kPrivateDataHome =
    ::testing::AddGlobalTestEnvironment(new PrivateDataHome);

// Records window operations and extension registrations in one log.
class FakeApp final : public shell::App, public shell::Window {
public:
    const std::string& label() const override { return label_; }
    // The operation is logged before the failure check, so a refused one still shows as the last
    // entry.
    Status apply(const WindowOp& op) override {
        log.push_back(describe(op));
        // Counts down to the operation that fails: with 1, the first call sees 1 and passes, the
        // second sees 0 and is refused. The default of -1 only moves further from 0, so nothing is
        // refused.
        if (fail_on_op-- == 0) return Status::failure("window operation refused");
        return {};
    }
    // The same object plays both application and window, which is what lets one log hold the order
    // across the two.
    shell::Window* window(std::string_view label) override {
        return has_window && label == label_ ? this : nullptr;
    }
    std::variant<std::optional<MonitorInfo>, std::string> primary_monitor() override {
        if (!monitor_error.empty()) return monitor_error;
        return monitor;
    }
    // The extension is logged and kept even when an error is set, so the log shows which
    // registration was the one refused.
    Status register_extension(std::unique_ptr<shell::Extension> e) override {
        log.push_back("extension " + std::string(e->family()));
        extensions.push_back(std::move(e));
        return register_error.empty() ? Status{} : Status::failure(register_error);
    }
    void exit(int code) override { log.push_back("exit " + std::to_string(code)); }
    void restart() override { log.push_back("restart"); }
    void emit(std::string_view event, std::string_view) override { log.push_back("emit " + std::string(event)); }

    std::string label_ = "main";
    bool has_window = true;
    std::optional<MonitorInfo> monitor;
    std::string monitor_error;
    std::string register_error;
    int fail_on_op = -1;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<shell::Extension>> extensions;
};

const AppConfig kConfig = make_app_config("", "");

TEST(StartupHook, AdaptsToThePrimaryMonitorThenRegistersExtensions) {
    FakeApp app;
    // A portrait screen, 1080 wide and 1920 high, is expected to give a borderless, fixed,
    // topmost, full-screen window.
    app.monitor = MonitorInfo{"", 0, 0, 1080, 1920, 1.0};
    ASSERT_TRUE(startup_hook(app, kConfig).ok());
    EXPECT_EQ(app.log, (std::vector<std::string>{"set_decorations(false)", "set_resizable(false)",
                                                 "set_always_on_top(true)", "set_fullscreen(true)",
                                                 "extension updater", "extension process",
                                                 "extension secret"}));
}

TEST(StartupHook, NoWindowOrNoPrimaryMonitorSkipsToExtensions) {
    FakeApp no_window;
    no_window.has_window = false;
    no_window.monitor = MonitorInfo{"", 0, 0, 1920, 1080, 1.0};
    FakeApp no_monitor;
    // A missing window, or a missing primary monitor without an error text, is not a failure: the
    // window steps are left out and the extensions are still registered.
    for (FakeApp* app : {&no_window, &no_monitor}) {
        ASSERT_TRUE(startup_hook(*app, kConfig).ok());
        EXPECT_EQ(app->log, (std::vector<std::string>{"extension updater", "extension process",
                                                     "extension secret"}));
    }
}

TEST(StartupHook, FailuresStopStartUp) {
    FakeApp monitor_fails;
    monitor_fails.monitor_error = "monitor query failed";
    Status s = startup_hook(monitor_fails, kConfig);
    EXPECT_EQ(s.error(), "monitor query failed");
    // The empty log proves that a failed monitor query stops the hook before the extensions too.
    EXPECT_TRUE(monitor_fails.log.empty());

    FakeApp op_fails;
    // A landscape screen leads to the opposite window settings, starting with leaving full screen.
    // The second operation is refused, so the log ends there and no extension follows.
    op_fails.monitor = MonitorInfo{"", 0, 0, 1920, 1080, 1.25};
    op_fails.fail_on_op = 1;  // the second operation fails; later ones are not issued
    s = startup_hook(op_fails, kConfig);
    EXPECT_EQ(s.error(), "window operation refused");
    EXPECT_EQ(op_fails.log, (std::vector<std::string>{"set_fullscreen(false)", "set_decorations(true)"}));

    FakeApp register_fails;
    register_fails.register_error = "duplicate";
    s = startup_hook(register_fails, kConfig);
    EXPECT_EQ(s.error(), "duplicate");
    // The first registration is refused, so the process and secret extensions are not attempted.
    EXPECT_EQ(register_fails.log, (std::vector<std::string>{"extension updater"}));
}

TEST(ProcessControl, ExitWithACodeAndRestart) {
    FakeApp app;
    auto control = make_process_control(app);
    bridge::ArgDecoder args;
    EXPECT_TRUE(control->run("process:exit", R"({"code":3})", args).ok);
    EXPECT_TRUE(control->run("process:restart", "{}", args).ok);
    // A code that is not a number must be refused before the application is told to exit; the log
    // below therefore holds just the two earlier commands.
    bridge::Reply bad = control->run("process:exit", R"({"code":"x"})", args);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(app.log, (std::vector<std::string>{"exit 3", "restart"}));
}

}  // namespace
}  // namespace vestora::app
