// The permission check every bridged call passes. Commands are named
// "family:operation" for the shell's own facilities (for example
// "window:inner_size", "process:exit") and by their bare name for the
// program's commands ("get_machine_id"). A call is allowed only when it comes
// from the main frame of a page in a window and origin the capability names,
// and, for shell operations, when the capability grants the operation.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vestora::bridge {

// Which frame of the page a call came from: the page's own (main) frame, or
// anything else the shell cannot trace to the bridge it injected there.
enum class Frame { Main, Other };

// Who made a call: the window's label, the origin of the page in it and the
// frame. A shell states the frame of every call it takes from a page.
struct Sender {
    std::string window;
    std::string origin;
    Frame frame = Frame::Main;
};

struct Capability {
    std::string identifier;
    std::set<std::string, std::less<>> windows;
    std::set<std::string, std::less<>> origins;
    std::set<std::string, std::less<>> operations;  // granted "family:operation" names
};

// The one capability of the kiosk: the window `main`, pages of the app origin.
Capability kiosk_capability(std::string_view app_origin);

enum class Verdict { Allowed, NotFound, Denied };

struct Decision {
    Verdict verdict;
    std::string reason;  // for NotFound and Denied: the error text for the page
};

class PermissionCheck {
public:
    explicit PermissionCheck(std::vector<Capability> capabilities);

    // `is_program_command` marks the program's own commands, which need no
    // grant but still must come from a window and origin a capability names.
    Decision check(std::string_view command, const Sender& sender, bool is_program_command) const;

private:
    std::vector<Capability> capabilities_;
};

// Every operation the shell knows, granted or not; anything else is not found.
const std::set<std::string, std::less<>>& shell_operations();

}  // namespace vestora::bridge
