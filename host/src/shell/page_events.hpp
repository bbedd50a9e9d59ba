// The bridge's event operations, whatever the engine: which events the page
// listens to, what its emits deliver back to it, and what an emit means to
// the shell itself (the page renewal's events). The back end only runs the
// delivery script and ends the page process when told.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "bridge/bridge.hpp"
#include "shell/page_renewal.hpp"

namespace vestora::shell {

class PageEvents {
public:
    explicit PageEvents(unsigned renewal_visits) : renewal_(renewal_visits) {}

    struct Outcome {
        bridge::Reply reply;
        // An emit: the event and its payload (JSON text) for the page's listeners.
        std::optional<std::pair<std::string, std::string>> delivery;
        // The page process is to be renewed now: the line for the log.
        std::optional<std::string> renewal;
    };

    // "event:listen", "event:unlisten", "event:emit" or "event:emit_to" with
    // its arguments ({event, payload?}).
    Outcome run(std::string_view operation, std::string_view args_json);

    // Whether the page listens to `event` (host events reach it only then).
    bool listened(std::string_view event) const { return listened_.find(event) != listened_.end(); }

    PageRenewal& renewal() { return renewal_; }

private:
    std::set<std::string, std::less<>> listened_;
    PageRenewal renewal_;
};

}  // namespace vestora::shell
