/*
 * Counts page process deaths that follow closely on a start and turns the count into a reload or a
 * timed failure page. on_crash also records the crash time as the new start, which fits the
 * immediate reload. After a failure page the caller has to report the later load through on_retry.
 */
#include "shell/crash_recovery.hpp"

#include <algorithm>
#include <utility>

namespace vestora::shell {

CrashRecovery::CrashRecovery(Now now) : CrashRecovery(std::move(now), Policy{}) {}

CrashRecovery::CrashRecovery(Now now, Policy policy) : now_(std::move(now)), policy_(policy) {}

CrashRecovery::Decision CrashRecovery::on_crash(std::string_view reason) {
    const Clock::time_point now = now_();
    const bool soon_after_start = started_ && now - last_start_ < policy_.stable_period;
    // With the default 60 s, a crash 59 s after the last start lengthens the row; one at 60 s
    // starts again at 1.
    crashes_in_a_row_ = soon_after_start ? crashes_in_a_row_ + 1 : 1;
    started_ = true;
    last_start_ = now;

    const std::string head = "[Shell] web process " + std::string(reason) + " (" +
                             std::to_string(crashes_in_a_row_) + " in a row); ";
    if (crashes_in_a_row_ == 1) {
        return {Action::ReloadNow, std::chrono::seconds{0}, crashes_in_a_row_, head + "reloading"};
    }
    // 2 crashes in a row wait first_retry, each further one twice as long.
    std::chrono::seconds wait = policy_.first_retry;
    // With the default policy crash 2 waits 5 s, then 10, 20 and 40; crash 6 reaches 80, cut to 60
    // below. Stopping at the ceiling keeps the doubling from overflowing.
    for (unsigned i = 2; i < crashes_in_a_row_ && wait < policy_.longest_retry; ++i) wait *= 2;
    wait = std::min(wait, policy_.longest_retry);
    return {Action::ShowFailurePage, wait, crashes_in_a_row_,
            head + "showing the failure page, next try in " + std::to_string(wait.count()) + " s"};
}

void CrashRecovery::on_retry() {
    started_ = true;
    last_start_ = now_();
}

std::string crash_failure_page(std::chrono::seconds retry_after) {
    return R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<title>Something went wrong</title>
<style>
html,body{margin:0;height:100%;background:#111;color:#eee;font-family:sans-serif}
body{display:flex;flex-direction:column;align-items:center;justify-content:center;text-align:center}
h1{font-size:64px;margin:0 0 24px}p{font-size:32px;margin:8px}
</style></head>
<body><h1>Something went wrong</h1><p>An unexpected error occurred</p>
<p>Trying again in )" +
           std::to_string(retry_after.count()) + R"( s</p></body></html>
)";
}

}  // namespace vestora::shell
