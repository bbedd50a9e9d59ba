/*
 * Checks how version texts are parsed and ordered. Valid texts go through parsed() into
 * compare_versions, and the tests look only at the sign of the result or at equality with zero.
 * Malformed texts go straight to parse_version, which has to answer with the string alternative of
 * its result.
 */
#include "updater/version.hpp"

#include <gtest/gtest.h>

namespace vestora::updater {
namespace {

// Unwraps a result that should be valid. An error is recorded as a failure and a default Version
// returned, so the calling test runs on.
Version parsed(std::string_view text) {
    auto v = parse_version(text);
    if (auto* err = std::get_if<std::string>(&v)) ADD_FAILURE() << *err;
    return std::get_if<Version>(&v) ? std::get<Version>(v) : Version{};
}

struct OrderCase {
    const char* lower;
    const char* higher;
};

class VersionOrder : public ::testing::TestWithParam<OrderCase> {};

// Comparing both ways round catches a comparison that gives the same sign whatever the order.
TEST_P(VersionOrder, LowerSortsBeforeHigher) {
    const auto [lower, higher] = GetParam();
    EXPECT_LT(compare_versions(parsed(lower), parsed(higher)), 0) << lower << " < " << higher;
    EXPECT_GT(compare_versions(parsed(higher), parsed(lower)), 0) << higher << " > " << lower;
}

// Numeric prerelease parts compare by value: beta.2 sorts before beta.11, although as text 11
// comes first.
INSTANTIATE_TEST_SUITE_P(
    Precedence, VersionOrder,
    ::testing::Values(OrderCase{"2.6.3", "2.6.4"}, OrderCase{"2.6.3", "2.7.0"}, OrderCase{"2.6.3", "3.0.0"},
                      OrderCase{"2.9.0", "2.10.0"},  // numeric, not textual
                      OrderCase{"2.6.2", "v2.6.3"}, OrderCase{"1.0.0-alpha", "1.0.0-alpha.1"},
                      OrderCase{"1.0.0-alpha.1", "1.0.0-alpha.beta"}, OrderCase{"1.0.0-alpha.beta", "1.0.0-beta"},
                      OrderCase{"1.0.0-beta.2", "1.0.0-beta.11"}, OrderCase{"1.0.0-rc.1", "1.0.0"},
                      OrderCase{"2.6.3", "2.6.4-rc.1"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Version, EqualIgnoringLeadingVAndBuildMetadata) {
    EXPECT_EQ(compare_versions(parsed("v2.6.3"), parsed("2.6.3")), 0);
    EXPECT_EQ(compare_versions(parsed("2.6.3+build.7"), parsed("2.6.3+other")), 0);
    EXPECT_EQ(parsed("v1.2.3-rc.1+exp.sha").prerelease, (std::vector<std::string>{"rc", "1"}));
}

class VersionRejected : public ::testing::TestWithParam<const char*> {};

// The error must quote the input in backticks, so the empty text has to show up as two adjacent
// backticks.
TEST_P(VersionRejected, WithTheTextInTheError) {
    auto v = parse_version(GetParam());
    ASSERT_TRUE(std::holds_alternative<std::string>(v)) << GetParam();
    EXPECT_NE(std::get<std::string>(v).find("`" + std::string(GetParam()) + "`"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Malformed, VersionRejected,
                         ::testing::Values("", "2.6", "2.6.3.1", "02.6.3", "2.6.x", "V2.6.3", "1.0.0-",
                                           "1.0.0-01", "1.0.0+", "1.0.0-a..b", "99999999999999999999.0.0"));

}  // namespace
}  // namespace vestora::updater
