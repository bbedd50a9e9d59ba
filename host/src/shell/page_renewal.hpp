// When the page gets a fresh engine process. The engine keeps a little of
// every visit in its page process that no collection and no memory-pressure
// pass gives back (about 0.2 MiB a visit here, in the engine's own heap), so
// a kiosk that runs for weeks without a restart would keep growing. After a
// number of visits, once the interface says standby is quiet (the shopper has
// gone and nobody has started the next visit), the shell ends that process
// and loads the interface in a new one: standby is drawn again within about
// a second (a blank frame, then standby and its loop from the start). The
// sign-in and settings are in the profile's storage, and the visit that just
// ended is over, so nothing a shopper or operator can reach is lost.
//
// The interface tells the shell through two events it emits on the bridge:
// one when standby shows after a visit, one when standby has been quiet for a
// while after that.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vestora::shell {

class PageRenewal {
public:
    // Emitted by the interface when standby shows after a shopper's visit.
    static constexpr std::string_view kVisitEnded = "kiosk://visit-ended";
    // Emitted by the interface when standby has been quiet since then.
    static constexpr std::string_view kStandbyQuiet = "kiosk://standby-quiet";

    // A fresh process after `visits_per_process` visits; 0 never renews.
    explicit PageRenewal(unsigned visits_per_process) : visits_per_process_(visits_per_process) {}

    // An event the page emitted. The line for the log when the page process
    // is to be renewed now (once: until the next process starts, nothing
    // more); nothing otherwise, other events included.
    std::optional<std::string> on_event(std::string_view event);

    // A new page process started (renewed here, or after a crash or a hang):
    // its visits are counted from none.
    void on_new_process() {
        visits_ = 0;
        renewing_ = false;
    }

    unsigned visits() const { return visits_; }
    // Whether a fresh process was asked for and has not started yet.
    bool renewing() const { return renewing_; }

private:
    unsigned visits_per_process_;
    unsigned visits_ = 0;
    bool renewing_ = false;
};

}  // namespace vestora::shell
