// The small shell interface the kiosk program asks of its desktop web-view
// shell: one window, the start-up hook, extensions and process control. The
// WebKitGTK back end lives in shell/webkitgtk/; a WebView2 back end for
// Windows implements the same interface. Nothing outside shell/ sees engine
// types.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/bridge.hpp"
#include "bridge/permissions.hpp"
#include "core/config.hpp"
#include "core/status.hpp"
#include "core/window_adapt.hpp"

namespace vestora::archive {
class Archive;
}

namespace vestora::shell {

class Window {
public:
    virtual ~Window() = default;
    virtual const std::string& label() const = 0;
    virtual Status apply(const WindowOp& op) = 0;
};

// A plug-in of the shell answering the bridged calls of one family
// ("process:…", "updater:…").
class Extension {
public:
    virtual ~Extension() = default;
    virtual std::string_view family() const = 0;
    virtual bridge::Reply run(std::string_view operation, std::string_view args_json,
                              bridge::ArgDecoder& args) = 0;
};

// The extensions registered on an application, one per family.
class ExtensionRegistry {
public:
    Status add(std::unique_ptr<Extension> extension) {
        std::string family(extension->family());
        if (extensions_.contains(family))
            return Status::failure("extension " + family + " is already registered");
        extensions_.emplace(std::move(family), std::move(extension));
        return {};
    }

    // Runs an operation of a registered family; nothing when no extension owns it.
    std::optional<bridge::Reply> run(std::string_view operation, std::string_view args_json,
                                     bridge::ArgDecoder& args) {
        const auto it = extensions_.find(operation.substr(0, operation.find(':')));
        if (it == extensions_.end()) return std::nullopt;
        return it->second->run(operation, args_json, args);
    }

private:
    std::map<std::string, std::unique_ptr<Extension>, std::less<>> extensions_;
};

// The application handle the start-up hook and the extensions receive.
class App {
public:
    virtual ~App() = default;
    virtual Window* window(std::string_view label) = 0;
    // The primary monitor, nothing when the system names none, or the error text.
    virtual std::variant<std::optional<MonitorInfo>, std::string> primary_monitor() = 0;
    virtual Status register_extension(std::unique_ptr<Extension> extension) = 0;
    // Ends the event loop; the process then exits with `code`.
    virtual void exit(int code) = 0;
    // Ends the event loop; the process then starts its executable again.
    virtual void restart() = 0;
    // Delivers a host event to the page's listeners of `event`; `payload_json`
    // is one JSON value.
    virtual void emit(std::string_view event, std::string_view payload_json) = 0;
};

// Everything built before the window exists.
struct AppContext {
    AppConfig config;
    const archive::Archive* archive = nullptr;
    std::vector<bridge::Capability> capabilities;
};

using StartupHook = std::function<Status(App&)>;

// How the event loop ended.
struct RunOutcome {
    int exit_code = 0;
    bool restart = false;
};

}  // namespace vestora::shell
