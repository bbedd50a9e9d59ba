/*
 * Checks that a generated key is 64 lower-case hex digits, that frame_of() answers Main for that
 * text and Other for each near miss tried, and that key_of_request() finds the key in a request
 * URI.
 */
#include "bridge/frame_key.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>

namespace vestora::bridge {
namespace {

TEST(MainFrameKey, OnlyTheExactKeyMarksTheMainFrame) {
    const MainFrameKey key = MainFrameKey::generate();
    ASSERT_EQ(key.text().size(), 64u);
    EXPECT_EQ(key.text().find_first_not_of("0123456789abcdef"), std::string::npos) << key.text();
    EXPECT_NE(MainFrameKey::generate().text(), key.text());

    EXPECT_EQ(key.frame_of(key.text()), Frame::Main);
    std::string flipped = key.text();
    // Any last digit but '0' becomes '0', and '0' becomes '1', so the copy differs in one digit
    // yet keeps its length and stays hex.
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    const std::string upper = [&] {
        std::string s = key.text();
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }();
    for (const std::string& other : {std::string(), flipped, key.text().substr(0, 63), key.text() + "0",
                                     std::string(64, '0'), upper, MainFrameKey::generate().text()})
        EXPECT_EQ(key.frame_of(other), Frame::Other) << other;
}

TEST(MainFrameKey, TheKeyOfABridgeRequestIsItsKeyParameter) {
    // The name must be exactly key and stand between '?' and '#'. A missing parameter and an empty
    // one both give an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"ipc://localhost/get_machine_id?key=abc", "abc"},
        {"ipc://localhost/get_machine_id?x=1&key=abc&y=2", "abc"},
        {"ipc://localhost/get_machine_id?key=abc#key=def", "abc"},
        {"ipc://localhost/get_machine_id?key=", ""},
        {"ipc://localhost/get_machine_id?akey=abc", ""},
        {"ipc://localhost/get_machine_id#?key=abc", ""},
        {"ipc://localhost/key=abc", ""},
        {"ipc://localhost/get_machine_id", ""},
        {"", ""},
    };
    for (const auto& [uri, key] : cases) EXPECT_EQ(key_of_request(uri), key) << uri;
}

}  // namespace
}  // namespace vestora::bridge
