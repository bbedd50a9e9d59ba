/*
 * Runs tables of inputs and expected outputs through request_path and percent_decode_utf8. The
 * first table covers cutting a URL down to its decoded path, the other two cover the decoder
 * alone: broken escapes, then bytes that are not valid UTF-8. Each failure prints the input that
 * caused it.
 */
#include "archive/request_path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestora::archive {
namespace {

struct Case {
    std::string input;
    std::string expected;
};

TEST(RequestPath, TakesThePathOfEveryUrlForm) {
    // The cut at the first "?" or "#" comes before the trailing "/" is dropped, and decoding comes
    // last. So "/selection/" loses its slash, while "/a%2F" keeps the one that decoding produces.
    // Dot segments and backslashes pass through unresolved.
    const std::vector<Case> cases = {
        {"vestora://app/camera/index.txt", "/camera/index.txt"},
        {"vestora://app", ""},
        {"vestora://app/", ""},
        {"http://127.0.0.1:43123/selection/", "/selection"},
        {"HTTP://LOCALHOST/x", "/x"},
        {"/selection/", "/selection"},
        {"/", ""},
        {"", ""},
        {"//", "/"},
        {"/camera/index.txt?x=1", "/camera/index.txt"},
        {"/a#frag?b", "/a"},
        {"/a?b#c/", "/a"},
        {"vestora://app?x=/y", ""},
        {"/a%20b.txt", "/a b.txt"},
        {"/%E4%BD%A0%E5%A5%BD", "/\xe4\xbd\xa0\xe5\xa5\xbd"},
        {"/a%2Fb", "/a/b"},
        {"/%2e%2e/%2E%2E/etc/passwd", "/../../etc/passwd"},
        {"/a%2F", "/a/"},  // only a literal trailing "/" is dropped
        {"/a\\b", "/a\\b"},
        {"/not:a/scheme", "/not:a/scheme"},
        {"1x://host/a", "1x://host/a"},  // a scheme starts with a letter
        {"data:text/plain,x", "data:text/plain,x"},
    };
    for (const auto& c : cases) EXPECT_EQ(request_path(c.input), c.expected) << c.input;
}

TEST(PercentDecode, MalformedEscapesStayLiteral) {
    // A "%" without two hex digits after it is copied, and scanning goes on at the next character:
    // in "%%41" the first "%" stays and "%41" becomes "A".
    const std::vector<Case> cases = {
        {"%zz", "%zz"},
        {"%4", "%4"},
        {"%", "%"},
        {"a%", "a%"},
        {"%%41", "%A"},
        {"%4g", "%4g"},
        {"%41%", "A%"},
        {"%2541", "%41"},  // decoded once only
        {"%00", std::string(1, '\0')},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode_utf8(c.input), c.expected) << c.input;
}

TEST(PercentDecode, InvalidUtf8BecomesReplacementCharacters) {
    const std::string r = "\xef\xbf\xbd";
    // A truncated but so far valid prefix gives one replacement (E4 BD), while bytes that can't
    // start or continue a sequence give one each: 80 may not follow E0, so E0 80 AF gives three.
    const std::vector<Case> cases = {
        {"%C3%A9", "\xc3\xa9"},
        {"%F0%9F%98%80", "\xf0\x9f\x98\x80"},
        {"%FF", r},
        {"%C3", r},         // truncated at the end
        {"%C3A", r + "A"},  // truncated before ASCII
        {"%E4%BD", r},      // one replacement for the whole ill-formed subpart
        {"%E4%BDx", r + "x"},
        {"%C0%AF", r + r},                // overlong "/"
        {"%E0%80%AF", r + r + r},         // overlong, three bytes
        {"%ED%A0%80", r + r + r},         // surrogate
        {"%F4%90%80%80", r + r + r + r},  // past U+10FFFF
        {"%80%80", r + r},                // stray continuation bytes
        {"%F0%9F%98", r},
        {"%F0%9F%98%F0%9F%98%80", r + "\xf0\x9f\x98\x80"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // raw UTF-8 passes
        {"caf\xe9", "caf" + r},          // raw Latin-1 does not
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode_utf8(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace vestora::archive
