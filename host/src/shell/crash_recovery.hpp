// What the window does when the engine's page process dies. A single crash is
// answered with an immediate reload: the kiosk must not sit on a dead page. A
// page that dies again soon after each load would otherwise be reloaded for
// ever at full speed, so from the second crash in a row the window shows a
// static failure page (built here, independent of the interface bundle, which
// may be what crashes) and tries the interface again after a delay that
// doubles with each further crash, up to a ceiling. A page that stays up for
// the stable period counts as recovered. Every crash gives one log line.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace vestora::shell {

class CrashRecovery {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    struct Policy {
        // A crash later than this after the page was (re)started is a first one.
        std::chrono::seconds stable_period{60};
        // The wait before the first retry from the failure page, and its ceiling.
        std::chrono::seconds first_retry{5};
        std::chrono::seconds longest_retry{60};
    };

    enum class Action { ReloadNow, ShowFailurePage };

    struct Decision {
        Action action;
        // With ShowFailurePage: how long to wait before loading the interface again.
        std::chrono::seconds retry_after{0};
        // Crashes in a row, this one included.
        unsigned crashes_in_a_row;
        // The line for the kiosk's log.
        std::string log_line;
    };

    explicit CrashRecovery(Now now);
    CrashRecovery(Now now, Policy policy);

    // The page process died for `reason` (the engine's words, for the log).
    Decision on_crash(std::string_view reason);

    // The interface is being loaded again (the retry after a failure page).
    void on_retry();

private:
    Now now_;
    Policy policy_;
    Clock::time_point last_start_{};
    bool started_ = false;
    unsigned crashes_in_a_row_ = 0;
};

// The static page shown while the interface keeps crashing: no script, no
// outside resources, nothing from the archive.
std::string crash_failure_page(std::chrono::seconds retry_after);

}  // namespace vestora::shell
