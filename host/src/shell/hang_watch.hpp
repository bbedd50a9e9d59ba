// Whether the page process has hung for good. A page can stop answering
// without dying (an endless script, an engine deadlock); the window then shows
// a frozen picture for ever. The page is asked for a trivial answer every few
// seconds; an unanswered question starts an unresponsive spell, as does the
// engine's own judgement that the process does not answer. A spell that ends
// (an answer arrives) is forgotten; one that lasts longer than the limit ends
// the process, once: its end then goes through the crash recovery. The shell's
// glue sends the questions, relays the answers and ends the process; this
// class only decides.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vestora::shell {

class HangWatch {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    struct Policy {
        std::chrono::seconds unresponsive_limit{15};
        std::chrono::seconds probe_interval{5};
    };

    // The reason the crash recovery logs for a process ended here.
    static constexpr std::string_view kEndedReason = "was ended for not answering";

    HangWatch(Now now, Policy policy);

    // Whether to ask the page now: no question is open and the last one went
    // out at least the probe interval ago.
    bool probe_due() const;
    // A question went out; its answer is to be reported with the number given.
    std::uint64_t probe_sent();
    // The page answered question `probe` (an error from the page counts: its
    // thread ran). Answers to questions of an earlier process are ignored.
    void probe_answered(std::uint64_t probe);
    // The engine's own view of the process.
    void engine_reports(bool responsive);

    // Called every second or so: the log line when the process is to be ended
    // now. Nothing while an ending is under way, unless that brought no end
    // of the process within another limit (then the ending is tried again).
    std::optional<std::string> check();

    // The page process is gone (ended here, crashed, or killed otherwise):
    // the next one starts with a clean slate and is first asked a probe
    // interval later. True when the end was asked
    // for by this watch.
    bool process_ended();

private:
    std::optional<Clock::time_point> spell_start() const;

    Now now_;
    Policy policy_;
    std::uint64_t next_probe_ = 1;
    std::uint64_t open_probe_ = 0;  // 0: no question open
    Clock::time_point probe_sent_at_{};
    std::optional<Clock::time_point> last_probe_;
    std::optional<Clock::time_point> engine_unresponsive_since_;
    std::optional<Clock::time_point> ending_since_;
};

}  // namespace vestora::shell
