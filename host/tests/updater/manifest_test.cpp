/*
 * Turns manifest texts into one of three outcomes, an update, no update or an error text, without
 * any network access. Most cases are rows of a table that run through `evaluate_manifest` as a
 * Linux build of 2.6.3. The other tests cover bodies that cannot be decoded, the fields carried
 * into the `Update`, and the platform keys by which `choose_entry` selects a download.
 */
#include "updater/manifest.hpp"

#include <gtest/gtest.h>

#include "updater/updater.hpp"

namespace vestora::updater {
namespace {

// The target decides which `platforms` keys are tried: first `linux-x86_64-executable`, then
// `linux-x86_64`.
Settings linux_build() {
    Settings s;
    s.current_version = "2.6.3";
    s.target = {"linux", "x86_64", "executable"};
    return s;
}

// What evaluating a manifest against the running 2.6.3 gives: no update (""),
// the chosen download address, or the failure text.
struct ManifestCase {
    // Also becomes part of the test's name, so names have to stay different after punctuation and
    // spaces are replaced by underscores.
    const char* name;
    const char* body;
    const char* update_url;  // nullptr: no update
    const char* error;       // nullptr: no failure
};

class ManifestEvaluation : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestEvaluation, GivesTheExpectedOutcome) {
    const ManifestCase& c = GetParam();
    auto result = evaluate_manifest(c.body, linux_build(), kDefaultTimeout);
    // An expected error is checked first and ends the test, so `update_url` has no effect in such
    // a row. With both pointers null, the row expects a successful check without an update.
    if (c.error) {
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.name;
        EXPECT_EQ(std::get<std::string>(result), c.error);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<std::optional<Update>>(result)) << std::get<std::string>(result);
    const auto& update = std::get<std::optional<Update>>(result);
    // "No update" is a successful result holding an empty optional. The assertion above has
    // already ruled out an error.
    if (!c.update_url) {
        EXPECT_FALSE(update.has_value()) << c.name;
    } else {
        ASSERT_TRUE(update.has_value()) << c.name;
        EXPECT_EQ(update->entry.url, c.update_url);
    }
}

constexpr const char* kMissingUrl = "the `url` field was not set on the updater response";
constexpr const char* kMissingSignature = "the `signature` field was not set on the updater response";
// Lists the keys in the order they are tried, so a change to that order or to the build's target
// changes this text too.
constexpr const char* kForeignOnly =
    "None of the fallback platforms `linux-x86_64-executable`, `linux-x86_64` were found in the response "
    "`platforms` object";

// The version is compared before an entry is chosen: foreign platforms alone give no error at
// 2.6.3, but do at 2.7.0. A leading `v` is ignored in the comparison, and a lower version counts
// as no update. `pub_date` needs a time and a zone, and second 60 is accepted. Once `platforms`
// has a matching entry, that entry is used whole: a missing signature in it is an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestEvaluation,
    ::testing::Values(
        ManifestCase{"same version", R"({"version":"2.6.3","url":"https://r/a","signature":"s"})", nullptr,
                     nullptr},
        ManifestCase{"same version with v", R"({"version":"v2.6.3","url":"https://r/a","signature":"s"})",
                     nullptr, nullptr},
        ManifestCase{"one patch higher", R"({"version":"2.6.4","url":"https://r/a","signature":"s"})",
                     "https://r/a", nullptr},
        ManifestCase{"one patch lower (no downgrade)", R"({"version":"2.6.2","url":"https://r/a","signature":"s"})",
                     nullptr, nullptr},
        ManifestCase{"name instead of version", R"({"name":"v2.7.0","url":"https://r/a","signature":"s"})",
                     "https://r/a", nullptr},
        ManifestCase{"platforms win over the top-level url",
                     R"({"version":"2.7.0","url":"https://r/top","signature":"s",
                         "platforms":{"linux-x86_64-executable":{"url":"https://r/entry","signature":"s"}}})",
                     "https://r/entry", nullptr},
        ManifestCase{"os-arch key when the kind key is absent",
                     R"({"version":"2.7.0","platforms":{"linux-x86_64":{"url":"https://r/plain","signature":"s"}}})",
                     "https://r/plain", nullptr},
        ManifestCase{"kind key before os-arch key",
                     R"({"version":"2.7.0","platforms":{"linux-x86_64":{"url":"https://r/plain","signature":"s"},
                         "linux-x86_64-executable":{"url":"https://r/kind","signature":"s"}}})",
                     "https://r/kind", nullptr},
        ManifestCase{"valid pub_date with offset and fraction",
                     R"({"version":"2.7.0","pub_date":"2025-02-28T23:59:60.25+09:00","url":"https://r/a","signature":"s"})",
                     "https://r/a", nullptr},
        ManifestCase{"only foreign platforms but not newer",
                     R"({"version":"2.6.3","platforms":{"windows-x86_64-nsis":{"url":"https://r/w","signature":"s"}}})",
                     nullptr, nullptr},
        ManifestCase{"missing url", R"({"version":"2.7.0","signature":"s"})", nullptr, kMissingUrl},
        ManifestCase{"missing signature", R"({"version":"2.7.0","url":"https://r/a"})", nullptr, kMissingSignature},
        ManifestCase{"missing version", R"({"url":"https://r/a","signature":"s"})", nullptr,
                     "the `version` field was not set on the updater response"},
        ManifestCase{"date without time",
                     R"({"version":"2.7.0","pub_date":"2025-05-01","url":"https://r/a","signature":"s"})", nullptr,
                     "invalid value for `pub_date`: premature end of input"},
        ManifestCase{"month 13",
                     R"({"version":"2.7.0","pub_date":"2025-13-01T00:00:00Z","url":"https://r/a","signature":"s"})",
                     nullptr, "invalid value for `pub_date`: input is out of range"},
        ManifestCase{"no zone",
                     R"({"version":"2.7.0","pub_date":"2025-05-01T10:00:00","url":"https://r/a","signature":"s"})",
                     nullptr, "invalid value for `pub_date`: premature end of input"},
        ManifestCase{"only foreign platforms",
                     R"({"version":"2.7.0","platforms":{"windows-x86_64-nsis":{"url":"https://r/w","signature":"s"}}})",
                     nullptr, kForeignOnly},
        ManifestCase{"chosen entry without signature",
                     R"({"version":"2.7.0","platforms":{"linux-x86_64":{"url":"https://r/w"}}})", nullptr,
                     kMissingSignature},
        ManifestCase{"size not a whole number",
                     R"({"version":"2.7.0","platforms":{"linux-x86_64":{"url":"https://r/w","signature":"s","size":-1}}})",
                     nullptr, "invalid type for `size`: expected a whole number of bytes"},
        ManifestCase{"size as text", R"({"version":"2.7.0","url":"https://r/a","signature":"s","size":"5"})",
                     nullptr, "invalid type for `size`: expected a whole number of bytes"},
        ManifestCase{"bad version", R"({"version":"2.7","url":"https://r/a","signature":"s"})", nullptr,
                     "invalid value for `version`: invalid semantic version `2.7`: expected MAJOR.MINOR.PATCH"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "month 13"
        // becomes `month_13`.
        std::string name = info.param.name;
        // The cast in the loop is needed because `std::isalnum` is undefined for negative values,
        // which a plain `char` can hold.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Manifest, NotJsonFailsWithTheDecodersText) {
    // An HTML page, an empty body and a cut-off object all fail in the JSON parser, whose own text
    // is passed on. Only its beginning is compared, as the rest describes the position and the
    // input.
    for (const char* body : {"<html>not found</html>", "", R"({"version":"2.7.0",)"}) {
        auto result = evaluate_manifest(body, linux_build(), kDefaultTimeout);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << body;
        EXPECT_TRUE(std::get<std::string>(result).starts_with("[json.exception.parse_error."))
            << std::get<std::string>(result);
    }
    // An array is valid JSON, so it gets past the parser and fails later. The test requires an
    // error but leaves its wording open.
    auto array = evaluate_manifest("[]", linux_build(), kDefaultTimeout);
    ASSERT_TRUE(std::holds_alternative<std::string>(array));
}

TEST(Manifest, UpdateCarriesWhatThePageShows) {
    // The entry uses the plain `linux-x86_64` key, and the timeout is an unusual value so that a
    // default could not pass for it.
    auto result = evaluate_manifest(
        R"({"version":"v2.7.0","notes":"Faster fitting","pub_date":"2025-05-01T10:00:00Z",
            "platforms":{"linux-x86_64":{"url":"https://r/k","signature":"c2ln","size":41463512}}})",
        linux_build(), std::chrono::milliseconds(1234));
    ASSERT_TRUE(std::holds_alternative<std::optional<Update>>(result));
    const Update& u = *std::get<std::optional<Update>>(result);
    EXPECT_EQ(u.current_version, "2.6.3");
    // The `v` is kept as the manifest wrote it, although it plays no part in the comparison. Code
    // that compares this field with a plain version has to allow for that.
    EXPECT_EQ(u.version, "v2.7.0");
    EXPECT_EQ(u.body, "Faster fitting");
    EXPECT_EQ(u.date, "2025-05-01T10:00:00Z");
    EXPECT_EQ(u.entry.signature, "c2ln");
    EXPECT_EQ(u.entry.size, 41463512u);
    // The limit given to the check is stored in the update, and a later download takes it from
    // there.
    EXPECT_EQ(u.timeout, std::chrono::milliseconds(1234));
    // The manifest text stays available in full, including parts that have no field of their own
    // in `Update`.
    EXPECT_NE(u.raw_json.find("\"platforms\""), std::string::npos);
}

TEST(PlatformKeys, KindKeyThenOsArch) {
    // The more specific key comes first, so a manifest can offer one file for a kind of package
    // and another for the rest of the platform.
    EXPECT_EQ(platform_keys({"windows", "x86_64", "nsis"}),
              (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
    EXPECT_EQ(platform_keys({"linux", "x86_64", "executable"}),
              (std::vector<std::string>{"linux-x86_64-executable", "linux-x86_64"}));
    // The result depends on the machine that builds the test, so only the presence of an OS name
    // and a recognised architecture are checked.
    const Target here = this_build();
    EXPECT_FALSE(here.os.empty());
    EXPECT_NE(here.arch, "unknown");
}

TEST(PlatformKeys, WindowsBuildChoosesItsOwnEntry) {
    // Parsing does not depend on a target, so a Windows choice can be tested on any system.
    auto parsed = parse_manifest(R"({"version":"2.7.0","platforms":{
        "linux-x86_64":{"url":"https://r/l","signature":"s"},
        "windows-x86_64":{"url":"https://r/w","signature":"s"}}})");
    ASSERT_TRUE(std::holds_alternative<Manifest>(parsed));
    // There is no `windows-x86_64-nsis` entry, so the second key, `windows-x86_64`, is used. The
    // Linux entry comes first in the manifest and is still passed over: the keys decide, not the
    // position.
    auto entry = choose_entry(std::get<Manifest>(parsed), {"windows", "x86_64", "nsis"});
    ASSERT_TRUE(std::holds_alternative<PlatformEntry>(entry));
    EXPECT_EQ(std::get<PlatformEntry>(entry).url, "https://r/w");
}

}  // namespace
}  // namespace vestora::updater
