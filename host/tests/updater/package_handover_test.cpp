/*
 * Covers the way an update goes to a separate helper through a spool folder, and how the kiosk
 * decides to take that way. hand_over_package leaves the release, its signature and a request in
 * the spool, then waits for an outcome file; here a thread plays the helper by waiting for the
 * request and writing that outcome. The tests go from choosing the package route, through answers,
 * time-outs and cancelling, to verify_and_install, which must refuse a bad release before anything
 * reaches the spool.
 */
#include "updater/package_handover.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "test_support.hpp"
#include "updater/updater.hpp"

namespace vestora::updater {
namespace {

using namespace testing;
namespace fs = std::filesystem;

TEST(PackageInstall, OnlyARootOwnedExecutableUnderUsrCameFromThePackage) {
    TempDir dir;
    write_file(dir.path() / "vestora-kiosk", "x");
    const std::vector<std::pair<fs::path, bool>> cases = {
        {"/usr/bin/env", true},                 // root's, under /usr
        {"/usr/bin/vestora-absent-file", false},  // nothing there
        {"usr/bin/env", false},                 // relative
        {"/usr/../bin/env", false},             // not under /usr once normal
        {dir.path() / "vestora-kiosk", false},  // a development build
        {"", false},
    };
    // The fourth case shows that the path is normalised before the /usr test: /usr/../bin/env
    // becomes /bin/env.
    for (const auto& [path, packaged] : cases) EXPECT_EQ(installed_from_package(path), packaged) << path;

    Settings settings;
    settings.executable = dir.path() / "vestora-kiosk";
    // For an executable outside /usr the call leaves the settings on the executable route: no
    // spool, and a target of kind "executable".
    adopt_package_install(settings);
    EXPECT_TRUE(settings.package_spool.empty());
    EXPECT_EQ(settings.target.kind, "executable");
    settings.executable = "/usr/bin/env";
    // The same settings object now changes over, which shows that the spool and the target kind
    // are set together.
    adopt_package_install(settings);
    EXPECT_EQ(settings.package_spool, kPackageSpool);
    EXPECT_EQ(settings.target.kind, "deb");
}

// The helper's side, played by a thread: waits for the request, then answers.
std::thread answering(const fs::path& spool, std::string outcome) {
    // The spool path and outcome are copied into the thread, as the caller's temporaries are gone
    // once this returns. The caller must join the thread before its TempDir is removed.
    return std::thread([spool, outcome] {
        // Waits at most 500 * 10 ms = 5 s, then writes the outcome even without a request, so
        // join() cannot hang on a failed hand-over.
        for (int i = 0; i < 500 && !fs::exists(spool / kSpoolRequest); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        write_file(spool / kSpoolOutcome, outcome);
    });
}

TEST(PackageHandOver, WritesTheReleaseAndItsSignatureAndTakesTheHelpersAnswer) {
    TempDir dir;
    const std::string release = "!<arch>\ndebian-binary   the 2.7.0 package";
    const std::string signature_file = "untrusted comment: x\nRWQ\ntrusted comment: y\nZZZ\n";
    // A stale answer from an earlier hand-over is not taken for this one.
    write_file(dir.path() / kSpoolOutcome, "installed 1.0.0\n");

    std::thread helper = answering(dir.path(), "installed 2.7.0\n");
    // The signature goes in as base64, the manifest's form, and must arrive in the spool as the
    // decoded file text, which is what the helper's side reads.
    Status s = hand_over_package(dir.path(), bytes_of(release), base64(signature_file), std::chrono::seconds(30));
    helper.join();
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(read_file(dir.path() / kSpoolRelease), release);
    EXPECT_EQ(read_file(dir.path() / kSpoolSignature), signature_file);
    // The outcome is removed once read, so the next round in this folder does not start with an
    // old answer.
    EXPECT_FALSE(fs::exists(dir.path() / kSpoolOutcome));

    helper = answering(dir.path(), "refused: the release's version 2.7.0 is not above the installed 2.7.0; nothing "
                                   "was installed\n");
    s = hand_over_package(dir.path(), bytes_of(release), base64(signature_file), std::chrono::seconds(30));
    helper.join();
    // The "refused: " prefix of the outcome turns into the kiosk's own wording, and the trailing
    // newline is dropped.
    EXPECT_EQ(s.error(), "the update helper refused the release: the release's version 2.7.0 is not above the "
                         "installed 2.7.0; nothing was installed");
}

TEST(PackageHandOver, FailsClearlyWithoutAHelper) {
    TempDir dir;
    const std::string signature = base64("untrusted comment: x\n");
    // No answer: the request is withdrawn, so a late helper installs nothing.
    Status s = hand_over_package(dir.path(), bytes_of("!<arch>\n"), signature, std::chrono::milliseconds(300));
    // The time is given in whole seconds, so 300 ms shows as 0 s.
    EXPECT_EQ(s.error(), "the update helper did not answer within 0 s (is vestora-update-helper.path enabled?)");
    EXPECT_FALSE(fs::exists(dir.path() / kSpoolRequest));

    // Already set before the call, so the 30 s wait must end early through the flag and not
    // through the time-out.
    std::atomic<bool> cancel{true};
    s = hand_over_package(dir.path(), bytes_of("!<arch>\n"), signature, std::chrono::seconds(30), &cancel);
    EXPECT_EQ(s.error(), "the update was cancelled while the update helper had it");

    // The spool folder is not created on demand; its absence is reported as an incomplete
    // installation.
    s = hand_over_package(dir.path() / "absent", bytes_of("!<arch>\n"), signature, std::chrono::seconds(30));
    EXPECT_EQ(s.error(), "cannot hand the update to the update helper: its folder " + (dir.path() / "absent").string() +
                             " is missing (is vestora-kiosk installed completely?); nothing was installed");
}

TEST(PackageHandOver, APackagedKioskHandsOverOnlyAVerifiedDebianPackage) {
    TempDir dir;
    const TestKey key = make_key();
    Settings settings;
    settings.public_key = key.configured();
    // A spool that is set sends verify_and_install to the helper instead of replacing an
    // executable.
    settings.package_spool = dir.path();
    settings.hand_over_timeout = std::chrono::milliseconds(300);
    Update update;
    update.version = "2.7.0";
    // The file name and version must agree with the default trusted comment of sign(),
    // file:vestora-kiosk and version:2.7.0, or the release claim would be refused first.
    update.entry.url = "https://r.example/releases/vestora-kiosk";

    // Signed, but an executable: the package's files are not replaced by it.
    const std::string executable = "\x7f" "ELF the 2.7.0 build";
    update.entry.signature = sign(key, bytes_of(executable));
    EXPECT_EQ(verify_and_install(bytes_of(executable), update, settings).error(),
              "the release is not a Debian package; nothing was installed");
    // A package whose signature fails never reaches the spool.
    const std::string package = "!<arch>\ndebian-binary   the 2.7.0 package";
    // The entry still carries the executable's signature, so these package bytes do not match it.
    // The text does start with the "!<arch>" line of a Debian archive, which leaves the signature
    // as the cause.
    EXPECT_EQ(verify_and_install(bytes_of(package), update, settings).error(), "The signature verification failed");
    EXPECT_TRUE(names_in(dir.path()).empty());

    update.entry.signature = sign(key, bytes_of(package));
    // The helper polls every 10 ms, well inside the 300 ms hand-over time-out set above.
    std::thread helper = answering(dir.path(), "installed 2.7.0\n");
    Status s = verify_and_install(bytes_of(package), update, settings);
    helper.join();
    EXPECT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(read_file(dir.path() / kSpoolRelease), package);
}

}  // namespace
}  // namespace vestora::updater
