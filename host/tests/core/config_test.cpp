/*
 * Builds kiosk configurations in memory and compares the resulting policy text, limits and error
 * messages with literal values. Policy tests go from two addresses through make_app_config to
 * serialize_csp; setter tests start from a default AppConfig, store a good value, then feed bad
 * text and expect that good value to survive. No AppConfig is shared between tests, so their order
 * is free. Errors are compared whole, so rewording one means changing it here too.
 */
#include "core/config.hpp"

#include <gtest/gtest.h>

namespace vestora {
namespace {

TEST(Config, PolicyHasTheDirectivesInOrderWithTheApiOrigin) {
    const AppConfig c = make_app_config("https://api.example.test/graphql", "https://code.example.test");
    // The whole string is compared, so the order of directives and of sources counts. Both HTTPS
    // origins appear only in connect-src, the first without its /graphql path; img-src and
    // media-src already admit them through `https:`.
    EXPECT_EQ(
        serialize_csp(c.csp),
        "default-src 'self' ipc: http://ipc.localhost; "
        "img-src 'self' https: data:; "
        "media-src 'self' https: data: blob:; "
        "script-src 'self' 'unsafe-eval' 'wasm-unsafe-eval' blob:; "
        "worker-src 'self' blob:; "
        "style-src 'self' 'unsafe-inline'; "
        "connect-src 'self' ipc: http://ipc.localhost https://api.example.test https://code.example.test "
        "ws://localhost:5000 http://localhost:5000; "
        "frame-src 'none'");
}

TEST(Config, APlainHttpBackEndMayAlsoServePicturesAndVideos) {
    const AppConfig c = make_app_config("http://127.0.0.1:4000/graphql", "");
    const std::string policy = serialize_csp(c.csp);
    // The `https:` source does not cover a plain HTTP origin, so it has to be named here. The
    // closing semicolon in the search text pins it as the directive's last source.
    EXPECT_NE(policy.find("img-src 'self' https: data: http://127.0.0.1:4000;"), std::string::npos) << policy;
    EXPECT_NE(policy.find("media-src 'self' https: data: blob: http://127.0.0.1:4000;"), std::string::npos) << policy;
    EXPECT_NE(policy.find("connect-src 'self' ipc: http://ipc.localhost http://127.0.0.1:4000 "), std::string::npos);
}

TEST(Config, TheUnresponsiveLimitTakesWholeSecondsAndKeepsItsValueOnBadInput) {
    AppConfig c;
    EXPECT_EQ(c.page_watch.unresponsive_limit, std::chrono::seconds(15));
    ASSERT_TRUE(set_unresponsive_limit(c, "4").ok());
    EXPECT_EQ(c.page_watch.unresponsive_limit, std::chrono::seconds(4));
    // The stored 4 differs from the default 15, so a setter that fell back to the default would
    // fail here. "10s" and " 7" show that the whole text must be a number, not just part of it.
    for (const char* bad : {"", "0", "-3", "3600000", "2.5", "10s", " 7", "ten"}) {
        const Status s = set_unresponsive_limit(c, bad);
        EXPECT_FALSE(s.ok()) << bad;
        EXPECT_EQ(s.error(), std::string("VESTORA_UNRESPONSIVE_LIMIT=\"") + bad +
                                 "\" is not a whole number of seconds from 1 to 3600; keeping 4 s");
        EXPECT_EQ(c.page_watch.unresponsive_limit, std::chrono::seconds(4)) << bad;
    }
    ASSERT_TRUE(set_unresponsive_limit(c, "3600").ok());
}

TEST(Config, ThePageMemoryLimitTakesWholeMiBAndKeepsItsValueOnBadInput) {
    AppConfig c;
    EXPECT_EQ(c.page_memory.limit_mib, 2048u);
    ASSERT_TRUE(set_page_memory_limit(c, "1536").ok());
    EXPECT_EQ(c.page_memory.limit_mib, 1536u);
    // 1023 and 65537 lie one outside the range; the accepted ends, 1024 and 65536, follow the
    // loop.
    for (const char* bad : {"", "1023", "65537", "-2048", "1.5", "2G", "2048 ", "lots"}) {
        const Status s = set_page_memory_limit(c, bad);
        EXPECT_FALSE(s.ok()) << bad;
        EXPECT_EQ(s.error(), std::string("VESTORA_PAGE_MEMORY_LIMIT=\"") + bad +
                                 "\" is not a whole number of MiB from 1024 to 65536; keeping 1536 MiB");
        EXPECT_EQ(c.page_memory.limit_mib, 1536u) << bad;
    }
    ASSERT_TRUE(set_page_memory_limit(c, "1024").ok());
    ASSERT_TRUE(set_page_memory_limit(c, "65536").ok());
}

TEST(Config, ThePageRenewalTakesWholeVisitsWithNoneForNeverAndKeepsItsValueOnBadInput) {
    AppConfig c;
    EXPECT_EQ(c.page_memory.renewal_visits, 100u);
    // Zero is a valid setting here, whereas the seconds limit refuses it.
    ASSERT_TRUE(set_page_renewal_visits(c, "0").ok());
    EXPECT_EQ(c.page_memory.renewal_visits, 0u);
    ASSERT_TRUE(set_page_renewal_visits(c, "250").ok());
    for (const char* bad : {"", "-1", "100001", "2.5", "50 ", "often"}) {
        const Status s = set_page_renewal_visits(c, bad);
        EXPECT_FALSE(s.ok()) << bad;
        EXPECT_EQ(s.error(), std::string("VESTORA_PAGE_RENEWAL_VISITS=\"") + bad +
                                 "\" is not a whole number of visits from 0 to 100000; keeping 250 visits");
        EXPECT_EQ(c.page_memory.renewal_visits, 250u) << bad;
    }
    ASSERT_TRUE(set_page_renewal_visits(c, "100000").ok());
}

TEST(Config, OriginOfUrls) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://api.example.test/graphql", "https://api.example.test"},
        {"http://127.0.0.1:4000/graphql?x#y", "http://127.0.0.1:4000"},
        {"vestora://app/index.html", "vestora://app"},
        {"vestora://app", "vestora://app"},
        {"/graphql", ""},
        {"://nohost", ""},
        {"https:///path", ""},
    };
    for (auto [url, origin] : cases) EXPECT_EQ(origin_of(url), origin) << url;
}

TEST(Config, FixedFacts) {
    const AppConfig c = make_app_config("", "");
    EXPECT_EQ(c.product_name, "Vestora AI Kiosk");
    // A literal, so this line must change together with the configured version.
    EXPECT_EQ(c.version, "2.6.3");
    EXPECT_EQ(c.identifier, "com.vestora.kiosk");
    EXPECT_EQ(c.window.label, "main");
    EXPECT_EQ(c.window.start_page, "index.html");
    EXPECT_TRUE(c.window.fullscreen);
    EXPECT_FALSE(c.window.decorations);
}

}  // namespace
}  // namespace vestora
