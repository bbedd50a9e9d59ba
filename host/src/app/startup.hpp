// The kiosk program's own start-up pieces: the context built on a thread with
// a large stack, the start-up hook (window adaptation, then extensions), and
// the process-control extension.
#pragma once

#include "shell/shell.hpp"

namespace vestora::app {

// Builds the configuration, archive and permission tables.
shell::AppContext build_context();

// Runs `build_context` on a thread created with an 8 MiB stack and waits for
// it. Aborts when the thread cannot be created; exits with 101 when the
// construction throws.
shell::AppContext build_context_on_large_stack();

// Adapts the window `main` to the primary monitor, then registers the updater,
// process control and the secret facility.
Status startup_hook(shell::App& app, const AppConfig& config);

// Prints the message to standard error and aborts.
[[noreturn]] void panic(const std::string& message);

// "process:exit" {code} and "process:restart".
std::unique_ptr<shell::Extension> make_process_control(shell::App& app);
// "updater:check" and "updater:download_and_install" with the configured
// endpoint and key; results and progress arrive as events.
std::unique_ptr<shell::Extension> make_updater(shell::App& app, const AppConfig& config);

}  // namespace vestora::app
