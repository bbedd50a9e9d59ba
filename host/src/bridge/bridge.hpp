// The page-to-host bridge: every call from the page arrives here with its
// command name, its JSON arguments and its sender, passes the permission
// check, and is answered with a JSON result or an error text.
//
// The page sees one global object, `window.__VESTORA_HOST__`, injected into
// the main frame of the kiosk's own pages before any page script runs:
//   __VESTORA_HOST__.invoke(cmd, args?) -> Promise<result>   (rejects with the error text)
//   __VESTORA_HOST__.listen(event, handler) -> Promise<() => void>
//   __VESTORA_HOST__.emit(event, payload?) -> Promise<void>
// Its presence is how the interface knows it runs inside the desktop shell.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bridge/args.hpp"
#include "bridge/permissions.hpp"
#include "core/config.hpp"

namespace vestora::bridge {

struct Reply {
    bool ok = false;
    std::string payload;  // JSON text of the result, or the error text

    static Reply value(std::string json) { return {true, std::move(json)}; }
    static Reply error(std::string text) { return {false, std::move(text)}; }
    // The wire form: {"ok":true,"value":…} or {"ok":false,"error":"…"}.
    std::string envelope() const;
};

// What the shell does for the bridge: window queries, events and process
// control. Each engine back end implements it; tools use a headless one.
class ShellHost {
public:
    virtual ~ShellHost() = default;
    // Runs a granted shell operation ("window:inner_size", "process:exit", …)
    // with its JSON arguments.
    virtual Reply run(std::string_view operation, std::string_view args_json, ArgDecoder& args) = 0;
};

// The program's own commands: answers the three command names and returns
// nothing for any other name (not handled).
std::optional<Reply> dispatch_program_command(std::string_view command, std::string_view args_json,
                                              ArgDecoder& args);
bool is_program_command(std::string_view command);

class Bridge {
public:
    Bridge(const AppConfig& config, PermissionCheck permissions, ShellHost& shell);

    Reply handle(std::string_view command, std::string_view args_json, const Sender& sender);

private:
    Reply run_app_operation(std::string_view operation);

    const AppConfig& config_;
    PermissionCheck permissions_;
    ShellHost& shell_;
    ArgDecoder args_;
};

}  // namespace vestora::bridge
