/*
 * Tests how the machine identifier is found, from parsing text to reading files.
 * parse_reg_machine_guid() takes it from the printed output of a registry query, and
 * parse_machine_id() accepts or refuses the content of an identifier file. get_machine_id() tries
 * a list of files in order, and the fixture supplies these in a fresh directory for each test. The
 * last test calls it without a list and so depends on the machine it runs on.
 */
#include "commands/machine_id.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vestora::commands {
namespace {

constexpr std::string_view kGuid = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";

// An empty expected value means that no line of the output contains the value name.
struct RegCase {
    const char* name;
    std::string output;
    std::optional<std::string> expected;
};

// What `reg query HKLM\SOFTWARE\Microsoft\Cryptography /v MachineGuid` prints.
const std::string kRegOutput =
    "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography\n"
    "    MachineGuid    REG_SZ    3f2504e0-4f89-11d3-9a0c-0305e82c3301\n\n";

std::string with_crlf(std::string_view lf_text) {
    std::string out;
    for (char c : lf_text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(ParseRegMachineGuid, FindsTheValueOrReportsItMissing) {
    // The result is the last word of the first line that contains MachineGuid, wherever the name
    // stands in it. A line with only the name therefore returns the name itself. Unicode spaces
    // separate words too, and U+0085 does so without ending the line, which is why "b" is the
    // result there.
    const RegCase cases[] = {
        {"usual output", kRegOutput, std::string(kGuid)},
        {"CR LF line ends", with_crlf(kRegOutput), std::string(kGuid)},
        {"no final line end", "MachineGuid REG_SZ abc", "abc"},
        {"only the value name", "header\nMachineGuid\n", "MachineGuid"},
        {"name inside a word", "xMachineGuidy\n", "xMachineGuidy"},
        {"first matching line wins", "MachineGuid REG_SZ first\nMachineGuid REG_SZ second\n", "first"},
        {"trailing white space ignored", "MachineGuid REG_SZ abc   \r\n", "abc"},
        {"tabs", "\tMachineGuid\tREG_SZ\tabc\t\n", "abc"},
        {"no-break and ideographic spaces", "MachineGuid\u00A0REG_SZ\u3000abc\u2003\n", "abc"},
        {"next line is a separator", "MachineGuid REG_SZ a\u0085b\n", "b"},
        {"error text", "ERROR: The system was unable to find the specified registry key or value.\r\n",
         std::nullopt},
        {"empty output", "", std::nullopt},
        {"name is case-sensitive", "machineguid REG_SZ abc\n", std::nullopt},
        {"name split across lines", "Machine\nGuid REG_SZ abc\n", std::nullopt},
    };
    for (const RegCase& c : cases) {
        EXPECT_EQ(parse_reg_machine_guid(c.output), c.expected) << c.name;
    }
}

TEST(ParseRegMachineGuid, ReplacesInvalidUtf8) {
    const std::string kReplacement = "\xEF\xBF\xBD";
    // A sequence that starts validly and breaks off counts as one error, so E2 82 before z gives
    // one replacement. Bytes that cannot begin or continue a valid sequence are replaced one by
    // one: C0 AF gives two, the encoded surrogate three and F4 90 80 80 four.
    const RegCase cases[] = {
        {"stray continuation byte", "MachineGuid REG_SZ a\x80z", "a" + kReplacement + "z"},
        // A lone 0x85 is not U+0085 (a separator); it is invalid and replaced.
        {"Latin-1 next-line byte", "MachineGuid REG_SZ a\x85z", "a" + kReplacement + "z"},
        {"truncated sequence counts once", "MachineGuid REG_SZ a\xE2\x82z", "a" + kReplacement + "z"},
        {"truncated at the end", "MachineGuid REG_SZ a\xF0\x9F\x98", "a" + kReplacement},
        {"overlong form", "MachineGuid REG_SZ a\xC0\xAFz", "a" + kReplacement + kReplacement + "z"},
        {"encoded surrogate", "MachineGuid REG_SZ \xED\xA0\x80", kReplacement + kReplacement + kReplacement},
        {"beyond U+10FFFF", "MachineGuid REG_SZ \xF4\x90\x80\x80",
         kReplacement + kReplacement + kReplacement + kReplacement},
        {"valid multi-byte kept", "MachineGuid REG_SZ \xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"invalid bytes before the name", "\xFF\xFE MachineGuid REG_SZ abc", "abc"},
    };
    for (const RegCase& c : cases) {
        EXPECT_EQ(parse_reg_machine_guid(c.output), c.expected) << c.name;
    }
}

constexpr std::string_view kId = "0123456789abcdef0123456789abcdef";
// Differs from kId, so a result shows which of two files it was read from.
constexpr std::string_view kOtherId = "fedcba9876543210fedcba9876543210";

TEST(ParseMachineId, AcceptsOnlyThirtyTwoLowerCaseHexDigits) {
    const std::string id(kId);
    struct Case {
        const char* name;
        std::string content;
        std::optional<std::string> expected;
    };
    // Exactly one final line feed may follow the 32 digits; a second one or a CR LF is refused.
    // The NUL case replaces one digit and keeps the length at 32, so it fails on the character and
    // not on the size. All zeros is refused although each digit is valid.
    const Case cases[] = {
        {"with its line end", id + "\n", id},
        {"without a line end", id, id},
        {"empty", "", std::nullopt},
        {"only a line end", "\n", std::nullopt},
        {"uninitialized", "uninitialized\n", std::nullopt},
        {"all zeros", std::string(32, '0') + "\n", std::nullopt},
        {"one digit short", id.substr(1) + "\n", std::nullopt},
        {"one digit long", id + "0\n", std::nullopt},
        {"upper case", "0123456789ABCDEF0123456789ABCDEF\n", std::nullopt},
        {"not hex", "0123456789abcdef0123456789abcdeg\n", std::nullopt},
        {"GUID with dashes", "01234567-89ab-cdef-0123-456789abcdef\n", std::nullopt},
        {"two line ends", id + "\n\n", std::nullopt},
        {"CR LF", id + "\r\n", std::nullopt},
        {"leading space", " " + id + "\n", std::nullopt},
        {"NUL inside", id.substr(0, 16) + std::string(1, '\0') + id.substr(17) + "\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_machine_id(c.content), c.expected) << c.name;
    }
}

// Each test gets its own temporary directory, so tests running at the same time cannot see each
// other's files.
class MachineIdFiles : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() needs the six X at the end and overwrites them in place, so the path has to be
        // a writable string. dir_ is taken from it only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "machine-id-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path write(const std::string& name, const std::string& content) {
        const std::filesystem::path path = dir_ / name;
        // The temporary stream closes at the end of the statement, so the content is on file
        // before the path is returned. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(MachineIdFiles, TakesTheFirstFileHoldingAnIdentifier) {
    const auto primary = write("machine-id", std::string(kId) + "\n");
    const auto fallback = write("dbus-machine-id", std::string(kOtherId) + "\n");
    const auto missing = dir_ / "missing";
    const auto empty = write("empty", "");
    const auto uninitialized = write("uninitialized", "uninitialized\n");
    const auto upper = write("upper", "0123456789ABCDEF0123456789ABCDEF\n");
    // All characters are valid hex digits, so only the length can rule this file out.
    const auto huge = write("huge", std::string(1 << 20, 'a'));
    struct Case {
        const char* name;
        std::vector<std::filesystem::path> candidates;
        std::string_view expected;
    };
    // Each later case puts an unusable file first. The search has to go on to the fallback whether
    // the first one cannot be read or holds no valid identifier.
    const Case cases[] = {
        {"primary", {primary, fallback}, kId},
        {"primary missing", {missing, fallback}, kOtherId},
        {"primary empty", {empty, fallback}, kOtherId},
        {"primary uninitialized", {uninitialized, fallback}, kOtherId},
        {"primary upper case", {upper, fallback}, kOtherId},
        {"primary too long", {huge, fallback}, kOtherId},
        {"primary a directory", {dir_, fallback}, kOtherId},
    };
    for (const Case& c : cases) {
        const Result<std::string> id = get_machine_id(c.candidates);
        ASSERT_TRUE(id.ok()) << c.name << ": " << id.error();
        EXPECT_EQ(id.value(), c.expected) << c.name;
    }
}

TEST_F(MachineIdFiles, FailsWhenNoFileHoldsAnIdentifier) {
    const auto missing = dir_ / "missing";
    const auto empty = write("empty", "");
    const auto uninitialized = write("uninitialized", "uninitialized\n");

    // A file was read but held no identifier: the kiosk has none to give.
    const Result<std::string> invalid = get_machine_id(std::vector{missing, empty, uninitialized});
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error(), kMachineGuidNotFound);

    // No file could be read: the operating system's errors, each with its file.
    const Result<std::string> unreadable = get_machine_id(std::vector{missing, dir_});
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error(),
              missing.string() + ": No such file or directory; " + dir_.string() + ": Is a directory");
}

TEST(MachineId, ThisSystemHasOne) {
    const Result<std::string> id = get_machine_id();
    ASSERT_TRUE(id.ok()) << id.error();
    // parse_machine_id() drops a final line feed, so getting the same text back shows that the
    // result had none and is 32 valid digits.
    EXPECT_EQ(parse_machine_id(id.value()), id.value());
}

}  // namespace
}  // namespace vestora::commands
