// The signed trusted comment against the release the manifest announces.
#include "updater/release_claim.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.hpp"
#include "updater/updater.hpp"

namespace vestora::updater {
namespace {

// The last path segment is the file name that a signed claim has to carry.
constexpr const char* kUrl = "https://releases.example/releases/vestora-kiosk-2.7.0";

// Walks through pairs of a signed comment and a manifest entry without any cryptography:
// check_release_claim gets the comment as plain text, and a signature is taken as already
// verified.
TEST(ReleaseClaim, TrustedCommentsAgainstTheManifest) {
    struct Case {
        const char* name;
        std::string comment;
        const char* manifest_version;
        const char* url;
        // A prefix is enough, so a case can stop before the part of the message that it does not
        // care about.
        std::string error;  // empty: accepted; else a prefix of the failure
    };
    // Shared start of the messages for comments that cannot be read as a claim; each case adds the
    // reason in brackets.
    const std::string malformed = "the signature's trusted comment does not name the release (expected "
                                  "`file:NAME version:VERSION`, ";
    // The accepted cases fix what may differ: fields may come in another order, be separated by
    // spaces or tabs and have unknown ones beside them, and the manifest version may start with v.
    // The refused ones show that versions must agree in full, including the pre-release part and
    // build metadata: 2.7.0+old is not 2.7.0+new, although semantic versioning ranks the two as
    // equal.
    const std::vector<Case> cases = {
        {"match", testing::claim("2.7.0", "vestora-kiosk-2.7.0"), "2.7.0", kUrl, ""},
        {"match, spaces and extra fields", "version:2.7.0 file:vestora-kiosk-2.7.0 channel:stable", "v2.7.0", kUrl,
         ""},
        {"match, escaped address and query", testing::claim("2.7.0", "vestora-kiosk+2.7.0"), "2.7.0",
         "https://r.example/a/vestora-kiosk%2B2.7.0?token=1#x", ""},
        {"older build relabelled as new", testing::claim("2.6.2", "vestora-kiosk-2.7.0"), "2.7.0", kUrl,
         "the release is signed as version 2.6.2, but the manifest announces 2.7.0; nothing was installed"},
        {"pre-release of the announced version", testing::claim("2.7.0-rc.1", "vestora-kiosk-2.7.0"), "2.7.0",
         kUrl, "the release is signed as version 2.7.0-rc.1, but the manifest announces 2.7.0"},
        {"other build metadata", testing::claim("2.7.0+old", "vestora-kiosk-2.7.0"), "2.7.0+new", kUrl,
         "the release is signed as version 2.7.0+old"},
        {"other file", testing::claim("2.7.0", "vestora-kiosk-2.6.2"), "2.7.0", kUrl,
         "the release is signed as file vestora-kiosk-2.6.2, but the manifest's address names vestora-kiosk-2.7.0; "
         "nothing was installed"},
        {"address naming no file", testing::claim("2.7.0", "vestora-kiosk-2.7.0"), "2.7.0",
         "https://releases.example/releases/", "the release is signed as file vestora-kiosk-2.7.0, but the "
                                               "manifest's address names no file"},
        {"minisign's own comment", "timestamp:1767225600\tfile:vestora-kiosk-2.7.0\thashed", "2.7.0", kUrl,
         malformed + "`version` is missing)"},
        {"missing", "", "2.7.0", kUrl, malformed + "`file` is missing)"},
        {"free text", "vestora-kiosk 2.7.0 vestora-kiosk-2.7.0", "2.7.0", kUrl, malformed + "`file` is missing)"},
        {"version given twice", "file:vestora-kiosk-2.7.0 version:2.7.0 version:2.6.2", "2.7.0", kUrl,
         malformed + "`version` is given twice)"},
        {"empty file", "file: version:2.7.0", "2.7.0", kUrl, malformed + "`file` is empty)"},
        {"version not semantic", "file:vestora-kiosk-2.7.0 version:latest", "2.7.0", kUrl,
         malformed + "`version` is not a semantic version)"},
    };
    for (const Case& c : cases) {
        Status s = check_release_claim(c.comment, c.manifest_version, c.url);
        if (c.error.empty()) {
            EXPECT_TRUE(s.ok()) << c.name << ": " << s.error();
        } else {
            // Fatal, so that the error text is read from a failed status; it also ends the loop at
            // the first case wrongly accepted.
            ASSERT_FALSE(s.ok()) << c.name;
            EXPECT_TRUE(s.error().starts_with(c.error)) << c.name << ": " << s.error();
        }
    }
}

// The name comes from the last path segment after query and fragment are cut off and escapes
// decoded. An empty result means that the address names no file, which the claim check reports as
// an error.
TEST(ReleaseClaim, FileNameOfAnAddress) {
    // The slash in ?sig=abc/def must not count as a path separator, so the query has to go before
    // the last slash is looked for. %2D decodes to a hyphen, while a cut-off escape (%2) or one
    // with non-hex digits (%zz) voids the whole name. With no path at all, the host must not be
    // taken for a file name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://r.example/releases/vestora-kiosk-2.7.0", "vestora-kiosk-2.7.0"},
        {"https://r.example/releases/vestora-kiosk-2.7.0?sig=abc/def#frag", "vestora-kiosk-2.7.0"},
        {"https://r.example/a%2Db", "a-b"},
        {"https://r.example/a%2Fb", ""},  // an escaped separator is no file name
        {"https://r.example/a%2", ""},
        {"https://r.example/a%zz", ""},
        {"https://r.example", ""},
        {"https://r.example/", ""},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(release_file_name(url), name) << url;
}

}  // namespace
}  // namespace vestora::updater

namespace vestora::updater {
namespace {

// What the release signing script writes installs; the same signed file
// announced under another version or name does not.
TEST(ReleaseClaim, TheSigningScriptsReleaseInstallsOnlyAsWhatItIs) {
    // Path of the minisign program, fixed when the tests are built.
    const std::string tool = VESTORA_TEST_MINISIGN;
    if (tool.empty()) GTEST_SKIP() << "minisign is not installed";
    testing::TempDir dir;
    const auto key = dir.path() / "release.key";
    const auto pub = dir.path() / "release.pub";
    // The same name ends the address given to the script below; the signed file field and the
    // address have to agree for the install to succeed.
    const auto file = dir.path() / "vestora-kiosk-2.7.0";
    const auto manifest = dir.path() / "latest.json";
    const std::string release = "\x7f" "ELF the 2.7.0 build";
    testing::write_file(file, release);
    const std::string q = "'";
    // Makes a key pair without a password, so the signing script can run unattended.
    ASSERT_EQ(std::system((q + tool + "' -G -W -p '" + pub.string() + "' -s '" + key.string() + "' >/dev/null").c_str()),
              0);
    // The script takes the secret key's path from the environment and the file, version, address
    // and notes as arguments. It prints the manifest to standard output, which is redirected into
    // latest.json.
    ASSERT_EQ(std::system(("VESTORA_RELEASE_KEY='" + key.string() + "' '" + VESTORA_TEST_SIGN_RELEASE + "' '" +
                           file.string() + "' 2.7.0 https://r.example/releases/vestora-kiosk-2.7.0 notes > '" +
                           manifest.string() + "'")
                              .c_str()),
              0);

    Settings settings;
    // Lower than the 2.7.0 being announced, so evaluating the manifest yields an update and the
    // optional below holds a value.
    settings.current_version = "2.6.3";
    settings.target = {"linux", "x86_64", "executable"};
    // The configured key is base64 over the whole public-key file, not just its key line.
    settings.public_key = testing::base64(testing::read_file(pub));
    settings.executable = dir.path() / "vestora-kiosk";
    // The result is either an error text or an optional update, so the assertion can print the
    // text when the first alternative is not there.
    auto evaluated = evaluate_manifest(testing::read_file(manifest), settings, kDefaultTimeout);
    ASSERT_TRUE(std::holds_alternative<std::optional<Update>>(evaluated)) << std::get<std::string>(evaluated);
    const Update update = *std::get<std::optional<Update>>(evaluated);
    // The size in the manifest is that of the release file itself, without its signature.
    EXPECT_EQ(update.entry.size, release.size());

    // Changes the announced version alone. The bytes and signature stay genuine, so the signature
    // check passes and the signed claim is what stops the install.
    Update relabelled = update;
    relabelled.version = "2.8.0";
    Status refused = verify_and_install(testing::bytes_of(release), relabelled, settings);
    EXPECT_EQ(refused.error(), "the release is signed as version 2.7.0, but the manifest announces 2.8.0; nothing "
                               "was installed");
    Update renamed = update;
    // Now the version agrees again and the address names another file, which tests the other half
    // of the claim.
    renamed.entry.url = "https://r.example/releases/vestora-kiosk-2.8.0";
    EXPECT_FALSE(verify_and_install(testing::bytes_of(release), renamed, settings).ok());
    // Nothing was at this path before, so its absence shows that both refusals came before any
    // write. The check has to stand ahead of the genuine install below, which creates the file.
    EXPECT_FALSE(std::filesystem::exists(settings.executable));

    // No package spool is set here, so the release is written straight to settings.executable.
    Status installed = verify_and_install(testing::bytes_of(release), update, settings);
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(testing::read_file(settings.executable), release);
}

}  // namespace
}  // namespace vestora::updater
