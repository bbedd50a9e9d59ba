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

class MachineIdFiles : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "machine-id-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path write(const std::string& name, const std::string& content) {
        const std::filesystem::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(MachineIdFiles, ReadsTheFirstUsableFileTrimmed) {
    const auto primary = write("machine-id", "0123456789abcdef0123456789abcdef\n");
    const auto fallback = write("dbus-machine-id", "fedcba9876543210fedcba9876543210\n");
    const auto missing = dir_ / "missing";
    const auto blank = write("blank", " \n\t\n");
    struct Case {
        const char* name;
        std::vector<std::filesystem::path> candidates;
        std::string expected;
    };
    const Case cases[] = {
        {"primary", {primary, fallback}, "0123456789abcdef0123456789abcdef"},
        {"primary missing", {missing, fallback}, "fedcba9876543210fedcba9876543210"},
        {"primary blank", {blank, fallback}, "fedcba9876543210fedcba9876543210"},
        {"primary a directory", {dir_, fallback}, "fedcba9876543210fedcba9876543210"},
    };
    for (const Case& c : cases) {
        const Result<std::string> id = get_machine_id(c.candidates);
        ASSERT_TRUE(id.ok()) << c.name << ": " << id.error();
        EXPECT_EQ(id.value(), c.expected) << c.name;
    }
}

TEST_F(MachineIdFiles, NamesEveryFileAndItsErrorWhenNoneIsUsable) {
    const auto missing = dir_ / "missing";
    const auto empty = write("empty", "");
    const Result<std::string> id = get_machine_id(std::vector{missing, empty, dir_});
    ASSERT_FALSE(id.ok());
    EXPECT_EQ(id.error(), "cannot read the machine id: " + missing.string() +
                              ": No such file or directory; " + empty.string() + ": empty; " + dir_.string() +
                              ": Is a directory");
}

TEST(MachineId, ThisSystemHasOne) {
    const Result<std::string> id = get_machine_id();
    ASSERT_TRUE(id.ok()) << id.error();
    EXPECT_FALSE(id.value().empty());
    EXPECT_EQ(id.value().find_first_of(" \t\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vestora::commands
