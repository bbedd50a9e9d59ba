/*
 * Checks allow_navigation with tables of URLs: an in-window move needs a URL of the app origin,
 * and a new window is refused even for the app's own pages.
 */
#include "shell/navigation_policy.hpp"

#include <gtest/gtest.h>

namespace vestora::shell {
namespace {

constexpr std::string_view kApp = "vestora://app";

TEST(NavigationPolicy, TheWindowMovesOnlyWithinTheAppOrigin) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // The ".evil", ":8080" and "@evil" rows all begin with the app origin, so the character after
    // it decides: "/", "?" or the end of the URL passes. The blob and example.com rows hold the
    // origin further in, which does not count.
    const Case cases[] = {
        {"vestora://app/index.html", true},
        {"vestora://app/login/?next=%2Fhome#top", true},
        {"vestora://app", true},
        {"vestora://app?x=1", true},
        {"http://127.0.0.1:4000/", false},
        {"https://example.com/vestora://app/", false},
        {"vestora://app.evil/index.html", false},
        {"vestora://app:8080/", false},
        {"vestora://app@evil/", false},
        {"vestora://evil/", false},
        {"ipc://localhost/get_machine_id", false},
        {"about:blank", false},
        {"about:srcdoc", false},
        {"data:text/html,<h1>hi</h1>", false},
        {"blob:vestora://app/6c0b0c0e", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allow_navigation(NavigationKind::InWindow, c.url, kApp), c.allowed) << c.url;
}

TEST(NavigationPolicy, NoNewWindowEverOpensNorDoesAnythingWithoutAnAppOrigin) {
    for (const char* url : {"vestora://app/index.html", "https://example.com/", "about:blank"})
        EXPECT_FALSE(allow_navigation(NavigationKind::NewWindow, url, kApp)) << url;
    // Every URL begins with the empty string, so an empty origin needs its own refusal.
    EXPECT_FALSE(allow_navigation(NavigationKind::InWindow, "vestora://app/", ""));
    EXPECT_FALSE(allow_navigation(NavigationKind::InWindow, "", ""));
    EXPECT_NE(navigation_refusal(NavigationKind::NewWindow), navigation_refusal(NavigationKind::InWindow));
}

}  // namespace
}  // namespace vestora::shell
