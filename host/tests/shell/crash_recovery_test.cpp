#include "shell/crash_recovery.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vestora::shell {
namespace {

using namespace std::chrono_literals;
using Action = CrashRecovery::Action;

class CrashRecoveryTest : public testing::Test {
protected:
    CrashRecovery::Clock::time_point now_{};
    CrashRecovery recovery_{[this] { return now_; }};
};

TEST_F(CrashRecoveryTest, ReloadsAtOnceAfterOneCrashThenBacksOffWithTheFailurePage) {
    // A page that dies 2 s after every load: the first crash reloads at once,
    // then the waits double up to the ceiling and stay there.
    struct Step {
        Action action;
        std::chrono::seconds retry_after;
    };
    const std::vector<Step> expected = {
        {Action::ReloadNow, 0s},        {Action::ShowFailurePage, 5s},  {Action::ShowFailurePage, 10s},
        {Action::ShowFailurePage, 20s}, {Action::ShowFailurePage, 40s}, {Action::ShowFailurePage, 60s},
        {Action::ShowFailurePage, 60s},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        now_ += 2s;
        const CrashRecovery::Decision d = recovery_.on_crash("crashed");
        EXPECT_EQ(d.action, expected[i].action) << "crash " << i + 1;
        EXPECT_EQ(d.retry_after, expected[i].retry_after) << "crash " << i + 1;
        EXPECT_EQ(d.crashes_in_a_row, i + 1);
        if (d.action == Action::ShowFailurePage) {
            now_ += d.retry_after;
            recovery_.on_retry();
        }
    }
}

TEST_F(CrashRecoveryTest, APageThatStaysUpCountsAsRecovered) {
    now_ += 10s;
    EXPECT_EQ(recovery_.on_crash("crashed").action, Action::ReloadNow);
    now_ += 10s;
    EXPECT_EQ(recovery_.on_crash("crashed").action, Action::ShowFailurePage);
    now_ += 5s;
    recovery_.on_retry();

    // Up for the stable period since the retry: the next crash is a first one.
    now_ += 60s;
    const CrashRecovery::Decision d = recovery_.on_crash("exceeded its memory limit");
    EXPECT_EQ(d.action, Action::ReloadNow);
    EXPECT_EQ(d.crashes_in_a_row, 1u);
    // A crash just before the stable period ends is a repeat.
    now_ += 59s;
    EXPECT_EQ(recovery_.on_crash("crashed").action, Action::ShowFailurePage);
}

TEST_F(CrashRecoveryTest, LogsEveryCrashWithItsReasonAndWhatFollows) {
    EXPECT_EQ(recovery_.on_crash("crashed").log_line, "[Shell] web process crashed (1 in a row); reloading");
    EXPECT_EQ(recovery_.on_crash("exceeded its memory limit").log_line,
              "[Shell] web process exceeded its memory limit (2 in a row); showing the failure page, "
              "next try in 5 s");
}

TEST(CrashFailurePage, IsStaticAndSaysWhenItTriesAgain) {
    const std::string page = crash_failure_page(std::chrono::seconds(20));
    EXPECT_NE(page.find("Something went wrong"), std::string::npos);
    EXPECT_NE(page.find("Trying again in 20 s"), std::string::npos);
    // Nothing runs and nothing is fetched: not from the archive, not from anywhere.
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
    for (const char* banned : {"<script", "src=", "href=", "url(", "@import"}) {
        EXPECT_EQ(page.find(banned), std::string::npos) << banned;
    }
}

}  // namespace
}  // namespace vestora::shell
