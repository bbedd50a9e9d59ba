/*
 * Feeds JSON text to ArgDecoder and checks the typed values or the exact error text that comes
 * back. jpeg_args and int32_arg return a variant holding either the decoded value or an error
 * string, while expect_no_args returns just a string that is empty on success. The error texts are
 * compared in full where a key is at fault, so rewording them in the decoder means changing the
 * table here.
 */
#include "bridge/args.hpp"

#include <gtest/gtest.h>

namespace vestora::bridge {
namespace {

constexpr std::string_view kCmd = "compress_to_jpeg_base64";

// Returns the error, or an empty string when decoding succeeded, so a case that is wrongly
// accepted fails the comparison with its expected text.
std::string error_of(std::string_view json) {
    ArgDecoder d;
    auto r = d.jpeg_args(kCmd, json);
    return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "";
}

TEST(JpegArgs, DecodesAValidCall) {
    ArgDecoder d;
    // Each number sits at an end of its range: 255 for a byte, 4294967295 (2^32 - 1) for the width
    // and 0 for the height. The decoder checks types and ranges only, so four pixel values pass
    // with these dimensions. Keys may come in any order, and the unknown "extra" is skipped along
    // with its nested value.
    auto r = d.jpeg_args(
        kCmd, R"({"quality":255,"pixels":[0,1,254,255],"width":4294967295,"height":0,"extra":{"a":[1]}})");
    // The message after << is evaluated only when the assertion fails, which is also the only time
    // r holds a string; otherwise std::get would throw.
    ASSERT_TRUE(std::holds_alternative<JpegArgs>(r)) << std::get<std::string>(r);
    const auto& a = std::get<JpegArgs>(r);
    EXPECT_EQ(a.pixels, (std::vector<uint8_t>{0, 1, 254, 255}));
    EXPECT_EQ(a.width, 4294967295u);
    EXPECT_EQ(a.height, 0u);
    EXPECT_EQ(a.quality, 255u);
}

TEST(JpegArgs, RejectsBadValuesNamingKeyCommandAndReason) {
    const std::string prefix = "invalid args ";
    struct Case {
        const char* json;
        const char* error;
    };
    // Each input has one fault. Integers are judged by how they are written, so 1e3 is refused as
    // fractional although it equals 1000. A number too long to be read as an integer is reported
    // without its digits. Elements are counted from 0, so 256 in [1,2,256] is element 2.
    const Case cases[] = {
        {R"({"pixels":[],"width":1,"height":1,"quality":-1})",
         "`quality` for command `compress_to_jpeg_base64`: expected an integer between 0 and 255, found -1"},
        {R"({"pixels":[],"width":1,"height":1,"quality":256})",
         "`quality` for command `compress_to_jpeg_base64`: expected an integer between 0 and 255, found 256"},
        {R"({"pixels":[],"width":1,"height":1,"quality":1.5})",
         "`quality` for command `compress_to_jpeg_base64`: expected an integer between 0 and 255, found the "
         "fractional number 1.5"},
        {R"({"pixels":[],"width":1,"height":1,"quality":"90"})",
         "`quality` for command `compress_to_jpeg_base64`: expected an integer between 0 and 255, found a "
         "string"},
        {R"({"pixels":[],"width":4294967296,"height":1,"quality":9})",
         "`width` for command `compress_to_jpeg_base64`: expected an integer between 0 and 4294967295, found "
         "4294967296"},
        {R"({"pixels":[],"width":1,"height":-7,"quality":9})",
         "`height` for command `compress_to_jpeg_base64`: expected an integer between 0 and 4294967295, "
         "found -7"},
        {R"({"pixels":[],"width":1e3,"height":1,"quality":9})",
         "`width` for command `compress_to_jpeg_base64`: expected an integer between 0 and 4294967295, found "
         "the "
         "fractional number 1e3"},
        {R"({"pixels":[],"width":99999999999999999999999,"height":1,"quality":9})",
         "`width` for command `compress_to_jpeg_base64`: expected an integer between 0 and 4294967295, found "
         "a "
         "number out of range"},
        {R"({"pixels":[1,2,256],"width":1,"height":1,"quality":9})",
         "`pixels` for command `compress_to_jpeg_base64`: element 2: expected an integer between 0 and 255, "
         "found 256"},
        {R"({"pixels":[0,-1],"width":1,"height":1,"quality":9})",
         "`pixels` for command `compress_to_jpeg_base64`: element 1: expected an integer between 0 and 255, "
         "found -1"},
        {R"({"pixels":[0.5],"width":1,"height":1,"quality":9})",
         "`pixels` for command `compress_to_jpeg_base64`: element 0: expected an integer between 0 and 255, "
         "found "
         "the fractional number 0.5"},
        {R"({"pixels":[null],"width":1,"height":1,"quality":9})",
         "`pixels` for command `compress_to_jpeg_base64`: element 0: expected an integer between 0 and 255, "
         "found "
         "null"},
        {R"({"pixels":"AAAA","width":1,"height":1,"quality":9})",
         "`pixels` for command `compress_to_jpeg_base64`: expected an array of integers between 0 and 255, "
         "found a "
         "string"},
        {R"({"width":1,"height":1,"quality":9})",
         "`pixels` for command `compress_to_jpeg_base64`: missing required key"},
        {R"({"pixels":[],"height":1,"quality":9})",
         "`width` for command `compress_to_jpeg_base64`: missing required key"},
        {R"({"pixels":[],"width":1,"height":1})",
         "`quality` for command `compress_to_jpeg_base64`: missing required key"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.json), prefix + c.error) << c.json;
}

TEST(JpegArgs, MalformedJsonIsAClearError) {
    // With no single key to blame, the message goes straight from "invalid args" to the command.
    // Valid JSON that isn't an object ("[1,2]", "null") is refused in the same way as broken text,
    // and so is anything after the closing brace.
    for (const char* json : {"", "{", R"({"pixels":[1,2)", "[1,2]", "null", R"({"pixels":[1,,2]})", "{} x"}) {
        const std::string e = error_of(json);
        // rfind with position 0 can match only at the start, so this tests for the prefix and
        // leaves the reason after it open.
        EXPECT_EQ(e.rfind("invalid args for command `compress_to_jpeg_base64`: ", 0), 0u)
            << json << " -> " << e;
    }
}

TEST(NoArgs, AcceptsAbsentNullOrObject) {
    ArgDecoder d;
    // A command without arguments tolerates an object with unused keys, and surrounding blanks.
    for (const char* json : {"", "null", "{}", R"({"unused":[1,{"a":2}]})", "  {}  "})
        EXPECT_EQ(d.expect_no_args("get_machine_id", json), "") << json;
    // Other JSON types are refused. The unused object is still parsed to its end, so a syntax
    // error inside it is reported too.
    for (const char* json : {"[]", "5", "\"x\"", "{", R"({"a":})"})
        EXPECT_NE(d.expect_no_args("get_machine_id", json), "") << json;
}

TEST(Int32Arg, ExitCodes) {
    ArgDecoder d;
    EXPECT_EQ(std::get<int32_t>(d.int32_arg("process:exit", R"({"code":0})", "code")), 0);
    // The lowest int32 is accepted, while 2147483648 below is one above the highest and must be an
    // error rather than wrap to a negative code.
    EXPECT_EQ(std::get<int32_t>(d.int32_arg("process:exit", R"({"code":-2147483648})", "code")), INT32_MIN);
    for (const char* json :
         {R"({"code":2147483648})", R"({"code":1.5})", R"({"code":"0"})", "{}", "[]", "{"}) {
        auto r = d.int32_arg("process:exit", json, "code");
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << json;
        EXPECT_NE(std::get<std::string>(r).find("process:exit"), std::string::npos);
    }
}

}  // namespace
}  // namespace vestora::bridge
