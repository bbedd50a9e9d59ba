#include "shell/page_events.hpp"

#include <gtest/gtest.h>

namespace vestora::shell {
namespace {

TEST(PageEvents, ListenersDecideWhatReachesThePageAndEmitsAreDeliveredWithTheirPayload) {
    PageEvents events(0);
    EXPECT_FALSE(events.listened("updater:progress"));
    EXPECT_TRUE(events.run("event:listen", R"({"event":"updater:progress"})").reply.ok);
    EXPECT_TRUE(events.listened("updater:progress"));

    const auto emitted = events.run("event:emit", R"({"event":"updater:progress","payload":{"n":1}})");
    EXPECT_TRUE(emitted.reply.ok);
    ASSERT_TRUE(emitted.delivery.has_value());
    EXPECT_EQ(emitted.delivery->first, "updater:progress");
    EXPECT_EQ(emitted.delivery->second, R"({"n":1})");
    EXPECT_EQ(events.run("event:emit_to", R"({"event":"x"})").delivery->second, "null") << "no payload";

    EXPECT_FALSE(events.run("event:listen", R"({"event":"x"})").delivery.has_value());
    events.run("event:unlisten", R"({"event":"updater:progress"})");
    EXPECT_FALSE(events.listened("updater:progress"));
}

TEST(PageEvents, BadArgumentsAreRefusedAndChangeNothing) {
    PageEvents events(1);
    events.run("event:emit", R"({"event":"kiosk://visit-ended"})");
    const std::pair<const char*, const char*> cases[] = {
        {"", "event:listen: expected an object"},
        {"[1]", "event:listen: expected an object"},
        {"{\"event\":", "event:listen: expected an object"},
        {"{}", "invalid args `event` for command `event:listen`: expected a string"},
        {R"({"event":7})", "invalid args `event` for command `event:listen`: expected a string"},
    };
    for (const auto& [args, error] : cases) {
        const auto out = events.run("event:listen", args);
        EXPECT_FALSE(out.reply.ok) << args;
        EXPECT_EQ(out.reply.payload, error) << args;
        EXPECT_FALSE(out.delivery || out.renewal) << args;
    }
    EXPECT_FALSE(events.listened("7"));
    EXPECT_FALSE(events.run("event:emit", "{}").renewal.has_value());
    EXPECT_EQ(events.renewal().visits(), 1u);
}

TEST(PageEvents, TheRenewalEventsAreCountedFromTheEmits) {
    PageEvents events(2);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(events.run("event:emit", R"({"event":"kiosk://visit-ended"})").renewal);
    const auto quiet = events.run("event:emit", R"({"event":"kiosk://standby-quiet"})");
    EXPECT_TRUE(quiet.reply.ok);
    ASSERT_TRUE(quiet.renewal.has_value());
    EXPECT_NE(quiet.renewal->find("after 2 visits"), std::string::npos) << *quiet.renewal;
}

}  // namespace
}  // namespace vestora::shell
