/*
 * Checks how a downloaded release is recognised and put in the place of the running program. The
 * first bytes decide the kind of package. A Linux executable is written to a new file and renamed
 * over the target, which the tests follow on real files in folders of their own. For Windows only
 * the command line texts are compared, so no installer is started.
 */
#include "updater/install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "test_support.hpp"

namespace vestora::updater {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// The ZIP, MZ and ELF marks are looked for, and what matches none of them counts as a Windows
// installer. That includes a single `P`, too short for the ZIP mark, and empty input.
TEST(PackageKind, DecidedByTheFirstBytes) {
    EXPECT_EQ(detect_kind(bytes_of("PK\x03\x04...")), PackageKind::Zip);
    EXPECT_EQ(detect_kind(bytes_of("MZ\x90\x00...")), PackageKind::WindowsSetup);
    EXPECT_EQ(detect_kind(bytes_of("\x7f" "ELF\x02\x01")), PackageKind::LinuxExecutable);
    EXPECT_EQ(detect_kind(bytes_of("\xd0\xcf\x11\xe0")), PackageKind::WindowsInstaller);
    EXPECT_EQ(detect_kind(bytes_of("P")), PackageKind::WindowsInstaller);
    EXPECT_EQ(detect_kind({}), PackageKind::WindowsInstaller);
}

TEST(ReplaceExecutable, RenamesAnExecutableCopyOverTheRunningFile) {
    TempDir dir;
    const fs::path target = dir.path() / "vestora-kiosk";
    write_file(target, "old image");
    // A process holding the old file keeps reading the old content.
    std::ifstream running(target, std::ios::binary);

    Status s = replace_executable(target, bytes_of("\x7f" "ELF new image"));
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(read_file(target), "\x7f" "ELF new image");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits. The new file must be executable, although the old one was
    // written as plain data.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"vestora-kiosk"}));
    // The stream was opened before the replacement and is read only now. Had the file been
    // overwritten in place, the new content would appear here.
    std::string old((std::istreambuf_iterator<char>(running)), {});
    EXPECT_EQ(old, "old image");
}

TEST(ReplaceExecutable, FailureLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    // A folder in the executable's place cannot be renamed over.
    const fs::path target = dir.path() / "vestora-kiosk";
    // The new file can still be created beside the folder, so the failure comes at the rename,
    // when there is a temporary file to remove.
    fs::create_directory(target);
    write_file(target / "keep", "x");
    Status s = replace_executable(target, bytes_of("\x7f" "ELF new image"));
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().starts_with("cannot install the update at " + target.string() + ": replacing the executable: "))
        << s.error();
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"vestora-kiosk"}));
    EXPECT_EQ(read_file(target / "keep"), "x");

    // Here the parent folder is absent, so the earlier step of creating the file fails. An empty
    // path is refused as well.
    Status missing = replace_executable(dir.path() / "absent" / "vestora-kiosk", bytes_of("x"));
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("creating the new file"), std::string::npos);
    EXPECT_FALSE(replace_executable({}, bytes_of("x")).ok());
}

struct QuoteCase {
    const char* arg;
    const char* quoted;
};
class WindowsQuoting : public ::testing::TestWithParam<QuoteCase> {};
// Quotes are added only for an empty argument or one with spaces or quotes. Backslashes are
// doubled only before a quote: in `a\\"b` two become four, plus one for the quote itself. The
// closing quote counts too, so a trailing backslash is doubled.
TEST_P(WindowsQuoting, FollowsTheCommandLineRules) {
    EXPECT_EQ(quote_windows_argument(GetParam().arg), GetParam().quoted);
}
INSTANTIATE_TEST_SUITE_P(Cases, WindowsQuoting,
                         ::testing::Values(QuoteCase{"--kiosk", "--kiosk"}, QuoteCase{"", "\"\""},
                                           QuoteCase{"two words", "\"two words\""},
                                           QuoteCase{R"(say "hi")", R"("say \"hi\"")"},
                                           QuoteCase{R"(C:\Program Files\)", R"("C:\Program Files\\")"},
                                           QuoteCase{R"(a\\"b)", R"("a\\\\\"b")"},
                                           QuoteCase{R"(C:\plain\path)", R"(C:\plain\path)"}));

TEST(WindowsHandOff, NsisPassiveParametersCarryTheProcessArguments) {
    // `/ARGS` stays last even with nothing after it, since what follows it belongs to the
    // restarted program.
    EXPECT_EQ(nsis_parameters({}), "/P /R /UPDATE /ARGS");
    EXPECT_EQ(nsis_parameters({"--lang", "en us"}), "/P /R /UPDATE /ARGS --lang \"en us\"");
}

TEST(WindowsHandOff, MsiexecFromTheSystemFolderInPassiveMode) {
    const ShellLaunch plain = msiexec_launch(R"(C:\Windows\System32)", R"(C:\Temp\u1\kiosk.msi)", {});
    EXPECT_EQ(plain.file, R"(C:\Windows\System32\msiexec.exe)");
    EXPECT_EQ(plain.parameters,
              R"(/i C:\Temp\u1\kiosk.msi /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")");
    // The folder ends in a backslash this time and must not give a double one. The arguments are
    // quoted twice: `--lang "en us"` first, then its quotes are doubled inside the quoted
    // `LAUNCHAPPARGS` value.
    const ShellLaunch spaced =
        msiexec_launch(R"(C:\Windows\System32\)", R"(C:\Users\Kiosk User\AppData\Local\Temp\kiosk.msi)",
                       {"--lang", "en us"});
    EXPECT_EQ(spaced.file, R"(C:\Windows\System32\msiexec.exe)");
    EXPECT_EQ(spaced.parameters,
              R"(/i "C:\Users\Kiosk User\AppData\Local\Temp\kiosk.msi" /passive /promptrestart )"
              R"(AUTOLAUNCHAPP=True LAUNCHAPPARGS="--lang ""en us""")");
}

}  // namespace
}  // namespace vestora::updater
