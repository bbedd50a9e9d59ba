// The "updater:…" bridge family. Calls answer at once with a job id; the work
// runs on a worker thread and its progress and outcome reach the page as
// events, delivered on the main thread:
//   updater:check {timeout?}            -> {id}, then "updater:check-done"
//   updater:download_and_install {id}   -> {id}, then "updater:progress" …, "updater:install-done"
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/shell.hpp"
#include "updater/updater.hpp"

namespace vestora::updater {

inline constexpr const char* kCheckDoneEvent = "updater:check-done";
inline constexpr const char* kProgressEvent = "updater:progress";
inline constexpr const char* kInstallDoneEvent = "updater:install-done";

// What the updater asks of the shell.
class Host {
public:
    virtual ~Host() = default;
    // Runs `task` on the main thread later; callable from any thread. Tasks
    // run in the order they were posted.
    virtual void post(std::function<void()> task) = 0;
    // Delivers an event to the page; called on the main thread only.
    virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
};

// At most one check or download runs at a time. Destroying the extension
// cancels a running transfer and waits for its thread. Settings that name no
// authority for the release host take the build's pinned one, if any.
// Failures are also logged ("[Updater] … failed: …").
std::unique_ptr<shell::Extension> make_extension(std::shared_ptr<Host> host, Settings settings);

// Posts to the default GLib main context (the shell's event loop on Linux).
void post_to_main_loop(std::function<void()> task);

}  // namespace vestora::updater
