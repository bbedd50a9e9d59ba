/*
 * Checks the two halves of allowing inline scripts by hash: inline_scripts pulls the script texts
 * out of a page, and script_hash_source turns a text into a quoted sha256 source. Line endings are
 * normalised before hashing, so the same script gives one hash however its lines end.
 */
#include "archive/script_hash.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestora::archive {
namespace {

// Digests computed independently (sha256sum | base64) over the LF texts.
TEST(ScriptHash, MatchesIndependentDigestsWhateverTheLineEndings) {
    const std::string alert = "'sha256-vyWxnR5/SfkpBXTjK7tyUvoeEZCT+fK2ayxsse+sBvs='";  // "alert(1);\n"
    const std::string abc = "'sha256-iAVT/Kj86pTjJe4s+0jlqYXMeX85oUzG087ez+sq5NI='";    // "a\nb\nc\n"
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"alert(1);\n", alert},
        {"alert(1);\r\n", alert},
        {"alert(1);\r", alert},
        {"a\nb\nc\n", abc},
        {"a\r\nb\rc\r\n", abc},
        {"a\rb\r\nc\n", abc},
        {"", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
    };
    for (const auto& [text, expected] : cases) {
        const std::string source = script_hash_source(text);
        EXPECT_EQ(source, expected) << text;
        // The length is fixed: 8 characters for the opening quote and "sha256-", 44 for the base64
        // of a 32-byte digest, and 1 for the closing quote.
        EXPECT_EQ(source.size(), 53u);
    }
}

TEST(ScriptHash, NormalisesEveryCarriageReturn) {
    // A CR followed by LF counts as one break, any other CR as a break of its own: CR, CRLF, LF,
    // CR give four. In "\n\r" the order is reversed, so both count.
    EXPECT_EQ(normalize_newlines("\r\r\n\n\r"), "\n\n\n\n");
    EXPECT_EQ(normalize_newlines("\n\r"), "\n\n");
    EXPECT_EQ(normalize_newlines("no breaks"), "no breaks");
}

TEST(InlineScripts, TakesTheTextOfEachScriptElementInOrder) {
    using Scripts = std::vector<std::string>;
    // An empty element yields nothing, but a single space is kept, since its text is hashed
    // exactly. Entities stay undecoded, script tags inside comments or attribute values don't
    // count, and an unterminated script runs to the end of the input.
    const std::vector<std::pair<std::string, Scripts>> cases = {
        {"<html><head><script>first()</script></head><body><script>second()</script></body></html>",
         {"first()", "second()"}},
        {"<script type=\"application/json\" id='__DATA__' data-x=\"a>b\">{\"k\":1}</script>", {"{\"k\":1}"}},
        {"<script src=\"/_next/static/chunks/main.js\" async></script><script></script>", {}},
        {"<script src=\"/a.js\">ignored by the engine, still hashed</script>",
         {"ignored by the engine, still hashed"}},
        {"<SCRIPT>upper()</SCRIPT ><script\n>spaced()</script\t>", {"upper()", "spaced()"}},
        {"<!-- <script>commented()</script> --><p title=\"<script>attr()</script>\">x</p>", {}},
        {"<script>document.write('<p>' + '</sc' + 'ript>')</script>",
         {"document.write('<p>' + '</sc' + 'ript>')"}},
        {"<script>if (a < b && c > d) x = '&amp;';</script>", {"if (a < b && c > d) x = '&amp;';"}},
        {"<script>\n  self.__next_f.push([1,\"a\"])\n</script>", {"\n  self.__next_f.push([1,\"a\"])\n"}},
        {"<script> </script>", {" "}},
        {"<div><template><script>templated()</script></template></div>", {"templated()"}},
        {"<p>no scripts at all</p>", {}},
        {"", {}},
        {"<script>unterminated()", {"unterminated()"}},
    };
    for (const auto& [html, expected] : cases) EXPECT_EQ(inline_scripts(html), expected) << html;
}

}  // namespace
}  // namespace vestora::archive
