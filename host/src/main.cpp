// vestora-kiosk: opens the kiosk window on the interface packed into this
// executable and answers the page's bridged calls.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/instance_lock.hpp"
#include "app/startup.hpp"
#include "shell/webkitgtk/webkitgtk_shell.hpp"

int main([[maybe_unused]] int argc, char** argv) {
    using namespace vestora;
    const AppConfig defaults;
    if (setenv(std::string(kBrowserArgsVariable).c_str(), defaults.window.additional_browser_args.c_str(),
               1) != 0)
        app::panic(std::string("failed to set ") + std::string(kBrowserArgsVariable) + ": " +
                   std::strerror(errno));

    // One kiosk per profile: a second one started by hand says so and leaves
    // the first running. A lock file that cannot be made (a full disk) is
    // reported and does not keep the kiosk from starting.
    auto lock = app::InstanceLock::acquire(app::instance_lock_file(defaults.identifier));
    if (auto* refused = std::get_if<app::LockRefused>(&lock)) {
        std::fprintf(stderr, "vestora-kiosk: %s\n", refused->message.c_str());
        if (refused->held_elsewhere) return app::kAlreadyRunningExitCode;
    }

    // The file this process runs from, resolved now: once an update has
    // replaced it, /proc/self/exe names the old, deleted image.
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();

    shell::AppContext context = app::build_context_on_large_stack();

    shell::webkitgtk::RunOptions options;
#ifdef VESTORA_TEST_BUILD
    // Test builds only: WebKitWebDriver starts the kiosk with the address of
    // its inspector server in the environment (older drivers pass --automation).
    options.automation = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    }
    options.mock_capture_devices = std::getenv("VESTORA_MOCK_CAMERA") != nullptr;
#endif

    const AppConfig& config = context.config;
    auto result = shell::webkitgtk::run(
        context, [&config](shell::App& app) { return app::startup_hook(app, config); }, options);
    if (auto* error = std::get_if<std::string>(&result))
        app::panic("error while running the application: " + *error);

    const auto outcome = std::get<shell::RunOutcome>(result);
    if (outcome.restart) {
        execv(self.empty() ? "/proc/self/exe" : self.c_str(), argv);
        app::panic(std::string("restart failed: ") + std::strerror(errno));
    }
    return outcome.exit_code;
}
