// The shell on WebKitGTK 4.1 with GTK3 (Linux).
#pragma once

#include <variant>

#include "shell/shell.hpp"

namespace vestora::shell::webkitgtk {

struct RunOptions {
    // Only test builds: lets WebKitWebDriver drive the window.
    bool automation = false;
    // Only test builds: a fake camera for capture tests.
    bool mock_capture_devices = false;
};

// Creates the application and its window `main` on the start page, runs the
// start-up hook, then the event loop. Returns how the loop ended, or the
// description of the error that stopped start-up.
std::variant<RunOutcome, std::string> run(const AppContext& context, const StartupHook& hook,
                                          const RunOptions& options);

}  // namespace vestora::shell::webkitgtk
