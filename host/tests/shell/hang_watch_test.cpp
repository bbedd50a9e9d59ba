#include "shell/hang_watch.hpp"

#include <gtest/gtest.h>

namespace vestora::shell {
namespace {

using namespace std::chrono_literals;

class HangWatchTest : public testing::Test {
protected:
    HangWatch::Clock::time_point now_{};
    HangWatch watch_{[this] { return now_; }, {.unresponsive_limit = 15s, .probe_interval = 5s}};

    // Advances the clock second by second as the shell's timer does, asking
    // whenever a question is due and answering when `answers` says so. The
    // first log line to end the process, or nothing.
    std::optional<std::string> run_for(std::chrono::seconds span, bool answers) {
        for (auto t = 0s; t < span; t += 1s) {
            now_ += 1s;
            if (watch_.probe_due()) {
                const auto probe = watch_.probe_sent();
                if (answers) watch_.probe_answered(probe);
            }
            if (auto line = watch_.check()) return line;
        }
        return std::nullopt;
    }
};

TEST_F(HangWatchTest, APageThatAnswersIsNeverEnded) {
    EXPECT_EQ(run_for(600s, true), std::nullopt);
}

TEST_F(HangWatchTest, AnUnansweredQuestionEndsTheProcessOnceAfterTheLimit) {
    ASSERT_TRUE(watch_.probe_due());
    watch_.probe_sent();
    now_ += 15s;
    EXPECT_EQ(watch_.check(), std::nullopt) << "not before the limit has passed";
    now_ += 1s;
    EXPECT_EQ(watch_.check(), "[Shell] web process not answering for 16 s; ending it");
    // The ending is under way: no second one, and no new question either.
    now_ += 10s;
    EXPECT_EQ(watch_.check(), std::nullopt);
    EXPECT_FALSE(watch_.probe_due());
    EXPECT_TRUE(watch_.process_ended()) << "the end was ours";
}

TEST_F(HangWatchTest, AnEndingThatBringsNoEndIsTriedAgainAfterAnotherLimit) {
    watch_.probe_sent();
    now_ += 16s;
    ASSERT_TRUE(watch_.check());
    now_ += 15s;
    EXPECT_EQ(watch_.check(), std::nullopt);
    now_ += 1s;
    EXPECT_EQ(watch_.check(), "[Shell] web process not answering for 32 s; ending it");
}

TEST_F(HangWatchTest, ASpellThatEndsInTimeIsForgotten) {
    // Each way a spell can start and end, just before the limit. Afterwards
    // the next silence is timed from its own start, not the forgotten one's.
    struct Case {
        const char* name;
        bool asked;           // a question went out and stays open
        bool engine_flagged;  // the engine said the process does not answer
    };
    for (const Case c : {Case{"question answered", true, false}, Case{"engine flagged, question answered", true, true},
                         Case{"engine flagged, then recovered", false, true}}) {
        HangWatch::Clock::time_point now{};
        HangWatch watch{[&now] { return now; }, {.unresponsive_limit = 15s, .probe_interval = 5s}};
        const auto probe = c.asked ? watch.probe_sent() : 0;
        if (c.engine_flagged) watch.engine_reports(false);
        now += 15s;
        EXPECT_EQ(watch.check(), std::nullopt) << c.name;
        c.asked ? watch.probe_answered(probe) : watch.engine_reports(true);

        ASSERT_TRUE(watch.probe_due()) << c.name;
        watch.probe_sent();
        now += 15s;
        EXPECT_EQ(watch.check(), std::nullopt) << c.name;
        now += 1s;
        EXPECT_EQ(watch.check(), "[Shell] web process not answering for 16 s; ending it") << c.name;
    }
}

TEST_F(HangWatchTest, TheEnginesJudgementAloneStartsASpell) {
    watch_.engine_reports(false);
    now_ += 10s;
    watch_.engine_reports(false);  // said again: the spell still began 10 s ago
    now_ += 6s;
    EXPECT_EQ(watch_.check(), "[Shell] web process not answering for 16 s; ending it");
}

TEST_F(HangWatchTest, QuestionsGoOutAtTheIntervalOneAtATime) {
    EXPECT_TRUE(watch_.probe_due());
    const auto first = watch_.probe_sent();
    now_ += 10s;
    EXPECT_FALSE(watch_.probe_due()) << "the first question is still open";
    watch_.probe_answered(first);
    EXPECT_TRUE(watch_.probe_due());
    const auto second = watch_.probe_sent();
    EXPECT_NE(first, second);
    watch_.probe_answered(second);
    now_ += 4s;
    EXPECT_FALSE(watch_.probe_due());
    now_ += 1s;
    EXPECT_TRUE(watch_.probe_due());
}

TEST_F(HangWatchTest, ANewProcessStartsAfreshAndIgnoresTheOldOnesAnswers) {
    const auto old_probe = watch_.probe_sent();
    now_ += 20s;
    ASSERT_TRUE(watch_.check());
    ASSERT_TRUE(watch_.process_ended());

    // The new process is first asked a probe interval later.
    EXPECT_FALSE(watch_.probe_due());
    now_ += 5s;
    ASSERT_TRUE(watch_.probe_due());
    watch_.probe_sent();
    // The old process's question fails late: that is no answer of the new one.
    watch_.probe_answered(old_probe);
    now_ += 16s;
    EXPECT_TRUE(watch_.check());
}

TEST_F(HangWatchTest, ACrashIsNotTakenForAnEndingOfOurs) {
    watch_.probe_sent();
    now_ += 3s;
    EXPECT_FALSE(watch_.process_ended());
    // The spell of the dead process does not carry over to the next one.
    now_ += 15s;
    EXPECT_EQ(watch_.check(), std::nullopt);
}

TEST_F(HangWatchTest, AHungPageIsEndedWithinTheLimitAndOneInterval) {
    ASSERT_EQ(run_for(60s, true), std::nullopt);
    const auto hung_at = now_;
    ASSERT_TRUE(run_for(60s, false));
    EXPECT_LE(now_ - hung_at, 15s + 5s + 1s);
}

}  // namespace
}  // namespace vestora::shell
