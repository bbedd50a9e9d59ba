/*
 * Checks append_base64() with short fixed inputs, with text already in the output string, and with
 * a megabyte that libsodium decodes again.
 */
#include "commands/base64.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

namespace vestora::commands {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, MatchesTheStandardAlphabetAndPadding) {
    struct Case {
        std::vector<std::uint8_t> input;
        std::string expected;
    };
    // The lengths 0 to 6 cover each remainder modulo 3: one byte left over ends in "==", two end
    // in "=", none leaves no padding.
    const Case cases[] = {
        {bytes_of(""), ""},
        {bytes_of("f"), "Zg=="},
        {bytes_of("fo"), "Zm8="},
        {bytes_of("foo"), "Zm9v"},
        {bytes_of("foob"), "Zm9vYg=="},
        {bytes_of("fooba"), "Zm9vYmE="},
        {bytes_of("foobar"), "Zm9vYmFy"},
        // The two characters that differ between the standard and URL-safe alphabets.
        {{0xFB, 0xFF, 0xBF}, "+/+/"},
        {{0x00, 0x00}, "AAA="},
    };
    for (const Case& c : cases) {
        std::string out;
        append_base64(out, c.input);
        EXPECT_EQ(out, c.expected) << "input size " << c.input.size();
    }
}

TEST(Base64, AppendsAfterExistingText) {
    std::string out = "data:,";
    append_base64(out, bytes_of("foo"));
    EXPECT_EQ(out, "data:,Zm9v");
}

TEST(Base64, LargeInputHasNoLineBreaksAndRoundTrips) {
    std::vector<std::uint8_t> input(1 << 20);
    // i * 131 alone repeats every 256 bytes. Adding i >> 9 shifts the pattern every 512 bytes, so
    // a misplaced block would show in the comparison.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    std::string out;
    append_base64(out, input);

    // Each started group of three bytes takes four characters: 1048576 bytes make 349526 groups
    // and 1398104 characters.
    EXPECT_EQ(out.size(), (input.size() + 2) / 3 * 4);
    EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos);
    std::vector<std::uint8_t> decoded(input.size());
    std::size_t decoded_size = 0;
    ASSERT_EQ(sodium_base642bin(decoded.data(), decoded.size(), out.data(), out.size(), nullptr,
                                &decoded_size, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    EXPECT_EQ(decoded_size, input.size());
    EXPECT_EQ(decoded, input);
}

}  // namespace
}  // namespace vestora::commands
