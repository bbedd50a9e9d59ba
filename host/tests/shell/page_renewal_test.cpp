#include "shell/page_renewal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vestora::shell {
namespace {

// `n` visits, each ended on standby; whether a quiet standby after each of
// them asked for a fresh process, in order.
std::vector<bool> visits_with_quiet_standby(PageRenewal& renewal, int n) {
    std::vector<bool> renewed;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(renewal.on_event(PageRenewal::kVisitEnded), std::nullopt);
        renewed.push_back(renewal.on_event(PageRenewal::kStandbyQuiet).has_value());
    }
    return renewed;
}

TEST(PageRenewal, AFreshProcessOnTheFirstQuietStandbyAfterTheLastVisitAndOnlyOnce) {
    PageRenewal renewal(3);
    EXPECT_EQ(visits_with_quiet_standby(renewal, 2), (std::vector<bool>{false, false}));
    // Back-to-back visits: standby never quiet in between, each still counts.
    EXPECT_EQ(renewal.on_event(PageRenewal::kVisitEnded), std::nullopt);
    EXPECT_EQ(renewal.on_event(PageRenewal::kVisitEnded), std::nullopt);
    EXPECT_EQ(renewal.visits(), 4u);
    const auto line = renewal.on_event(PageRenewal::kStandbyQuiet);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line,
              "[Shell] page process renewed on a quiet standby after 4 visits; loading the interface in a fresh one");
    // Until the new process is there, a second quiet standby asks nothing more.
    EXPECT_EQ(renewal.on_event(PageRenewal::kStandbyQuiet), std::nullopt);
    renewal.on_new_process();
    EXPECT_EQ(visits_with_quiet_standby(renewal, 3), (std::vector<bool>{false, false, true}));
}

TEST(PageRenewal, ACrashOrHangStartsTheCountAgainAndOtherEventsAreNotCounted) {
    PageRenewal renewal(2);
    renewal.on_event(PageRenewal::kVisitEnded);
    renewal.on_event("kiosk://visit-ended-later");
    renewal.on_event("");
    EXPECT_EQ(renewal.visits(), 1u);
    renewal.on_new_process();  // the page crashed: a fresh process already
    EXPECT_EQ(visits_with_quiet_standby(renewal, 2), (std::vector<bool>{false, true}));
}

TEST(PageRenewal, OneVisitIsSaidSo) {
    PageRenewal renewal(1);
    renewal.on_event(PageRenewal::kVisitEnded);
    EXPECT_EQ(renewal.on_event(PageRenewal::kStandbyQuiet),
              "[Shell] page process renewed on a quiet standby after 1 visit; loading the interface in a fresh one");
}

TEST(PageRenewal, NoneNeverRenews) {
    PageRenewal renewal(0);
    const auto renewed = visits_with_quiet_standby(renewal, 500);
    EXPECT_EQ(std::count(renewed.begin(), renewed.end(), true), 0);
}

}  // namespace
}  // namespace vestora::shell
