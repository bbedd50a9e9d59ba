/*
 * Decides when a silent page process is to be ended. The caller asks probe_due, reports probe_sent
 * and probe_answered, passes on the engine's reports and polls check. process_ended has to follow
 * each death, so that no old probe or spell counts against the next process.
 */
#include "shell/hang_watch.hpp"

#include <algorithm>
#include <utility>

namespace vestora::shell {

HangWatch::HangWatch(Now now, Policy policy) : now_(std::move(now)), policy_(policy) {}

bool HangWatch::probe_due() const {
    return open_probe_ == 0 && (!last_probe_ || now_() - *last_probe_ >= policy_.probe_interval);
}

std::uint64_t HangWatch::probe_sent() {
    const Clock::time_point now = now_();
    last_probe_ = now;
    // A second call while a probe is open returns the same number and keeps the first sending
    // time, so the spell's start does not move.
    if (open_probe_ == 0) {
        open_probe_ = next_probe_++;
        probe_sent_at_ = now;
    }
    return open_probe_;
}

void HangWatch::probe_answered(std::uint64_t probe) {
    if (probe == 0 || probe != open_probe_) return;
    open_probe_ = 0;
    // The page's thread ran: whatever the engine last measured is over.
    engine_unresponsive_since_.reset();
}

void HangWatch::engine_reports(bool responsive) {
    if (responsive) {
        engine_unresponsive_since_.reset();
    } else if (!engine_unresponsive_since_) {
        engine_unresponsive_since_ = now_();
    }
}

std::optional<HangWatch::Clock::time_point> HangWatch::spell_start() const {
    std::optional<Clock::time_point> start = engine_unresponsive_since_;
    if (open_probe_ != 0) start = start ? std::min(*start, probe_sent_at_) : probe_sent_at_;
    return start;
}

std::optional<std::string> HangWatch::check() {
    const Clock::time_point now = now_();
    if (ending_since_ && now - *ending_since_ <= policy_.unresponsive_limit) return std::nullopt;
    const std::optional<Clock::time_point> start = spell_start();
    // With a 15 s limit a spell of exactly 15 s is still tolerated; polled each second, the
    // process is ended at 16 s.
    if (!start || now - *start <= policy_.unresponsive_limit) return std::nullopt;
    ending_since_ = now;
    const auto silent = std::chrono::duration_cast<std::chrono::seconds>(now - *start);
    return "[Shell] web process not answering for " + std::to_string(silent.count()) + " s; ending it";
}

bool HangWatch::process_ended() {
    // Read before the resets below clear it.
    const bool ours = ending_since_.has_value();
    open_probe_ = 0;
    // The next process is asked once it has had a probe interval to start.
    last_probe_ = now_();
    engine_unresponsive_since_.reset();
    ending_since_.reset();
    return ours;
}

}  // namespace vestora::shell
