/*
 * Runs verify_signature and parse_public_key against keys and signatures made by the test helpers,
 * and against files written by the minisign tool. The fixture makes a fresh key and a small file
 * for each test; its key passes through the configured text and the parser before it verifies
 * anything. The tamper cases sign, change one input through a function pointer, encode the parts
 * again and compare the whole error text. The remaining tests feed undecodable signatures and keys
 * and check how the errors begin.
 */
#include "updater/minisign.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.hpp"

namespace vestora::updater {
namespace {

using namespace testing;

constexpr const char* kFailed = "The signature verification failed";
constexpr const char* kOtherKey = "The signature was created with a different key than the one provided";

class Minisign : public ::testing::Test {
protected:
    // A parse failure is recorded without stopping, since a fatal assertion cannot be used in a
    // function that returns a value. The default PublicKey returned then lets the test run on and
    // fail.
    PublicKey configured(const TestKey& k) {
        auto parsed = parse_public_key(k.configured());
        if (auto* err = std::get_if<std::string>(&parsed)) ADD_FAILURE() << *err;
        return std::get_if<PublicKey>(&parsed) ? std::get<PublicKey>(parsed) : PublicKey{};
    }
    TestKey key = make_key();
    // The literal is split after \x7f because a hex escape takes in all hex digits that follow,
    // and the E of ELF is one.
    std::vector<uint8_t> file = bytes_of("\x7f" "ELF new kiosk executable");
};

TEST_F(Minisign, ConfiguredKeyIsTheStandardLength) {
    // The key line holds 2 + 8 + 32 = 42 bytes, 56 characters in base64. The comment line has 39 +
    // 16 characters, so with two newlines the text is 113 bytes, and base64 makes that 38 * 4 =
    // 152.
    EXPECT_EQ(key.configured().size(), 152u);
}

TEST_F(Minisign, AcceptsAGoodSignature) {
    Status s = verify_signature(file, sign(key, file), configured(key));
    EXPECT_TRUE(s.ok()) << s.error();
}

// Each case alters one thing of a good signature and names the failure.
struct Tamper {
    // Also becomes the test's name once other characters are replaced, so names must still differ
    // after that.
    const char* name;
    // A plain function pointer, so the lambdas can capture nothing; whatever a case needs, such as
    // the second key, comes in as an argument.
    void (*alter)(SignatureParts&, std::vector<uint8_t>& file, const TestKey& other);
    const char* error;
};

class MinisignTamper : public Minisign, public ::testing::WithParamInterface<Tamper> {};

TEST_P(MinisignTamper, IsRefused) {
    const Tamper& t = GetParam();
    const TestKey other = make_key();
    SignatureParts parts = sign_parts(key, file);
    // The case alters a copy made after signing, so the parts still belong to the unaltered file
    // unless the case signs again.
    std::vector<uint8_t> data = file;
    t.alter(parts, data, other);
    Status s = verify_signature(data, parts.encoded(), configured(key));
    // Fatal, because reading the error below makes sense for a failed status alone.
    ASSERT_FALSE(s.ok()) << t.name;
    EXPECT_EQ(s.error(), t.error) << t.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MinisignTamper,
    ::testing::Values(
        Tamper{"tampered file", [](SignatureParts&, std::vector<uint8_t>& f, const TestKey&) { f.back() ^= 1; },
               kFailed},
        Tamper{"appended byte", [](SignatureParts&, std::vector<uint8_t>& f, const TestKey&) { f.push_back(0); },
               kFailed},
        Tamper{"tampered trusted comment",
               [](SignatureParts& p, std::vector<uint8_t>&, const TestKey&) {
                   // The file signature still matches here; the global signature, which covers the
                   // trusted comment, is what no longer does.
                   p.trusted_comment = "timestamp:1767225600\tfile:vestora-kiosk\tversion:9.9.9";
               },
               kFailed},
        Tamper{"other key",
               [](SignatureParts& p, std::vector<uint8_t>& f, const TestKey& other) { p = sign_parts(other, f); },
               kOtherKey},
        Tamper{"other key claiming our key id",
               [](SignatureParts& p, std::vector<uint8_t>& f, const TestKey& other) {
                   // Keeping our id gets past the key id comparison, so the failure has to come
                   // from the signature itself, hence kFailed and not kOtherKey.
                   const auto id = p.key_id;
                   p = sign_parts(other, f);
                   p.key_id = id;
               },
               kFailed},
        Tamper{"legacy unhashed signature",
               [](SignatureParts& p, std::vector<uint8_t>&, const TestKey&) { p.algorithm = "Ed"; },
               "The signature could not be decoded: unsupported signature algorithm (only prehashed Ed25519 "
               "signatures are accepted)"}),
    [](const auto& info) {
        // GoogleTest takes letters, digits and underscores in parameter names, so "other key"
        // becomes "other_key". The cast keeps isalnum within its valid range for negative chars.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST_F(Minisign, UndecodableSignaturesAreRefused) {
    const PublicKey pk = configured(key);
    // The last entry has the right four lines, but AAAA decodes to 3 bytes, far short of a key id
    // and a 64-byte signature.
    for (const std::string& bad :
         {std::string("not base64 at all!"), std::string(""), base64("just one line\n"),
          base64("untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n")}) {
        Status s = verify_signature(file, bad, pk);
        ASSERT_FALSE(s.ok());
        EXPECT_TRUE(s.error().starts_with("The signature could not be decoded: ")) << s.error();
    }
    EXPECT_EQ(verify_signature(file, "%%%", pk).error(),
              "The signature could not be decoded: it is not valid base64");
}

TEST_F(Minisign, BadConfiguredKeysAreRefused) {
    for (const std::string& bad : {std::string(""), std::string("%%"), base64("untrusted comment: x\n"),
                                   base64("untrusted comment: x\nAAAA\n")}) {
        auto parsed = parse_public_key(bad);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << bad;
        EXPECT_TRUE(std::get<std::string>(parsed).starts_with("invalid updater public key: "));
    }
}

// The signing tool the release pipeline uses produces files this verifier reads.
TEST_F(Minisign, ReadsTheMinisignToolsFiles) {
    const std::string tool = VESTORA_TEST_MINISIGN;
    if (tool.empty()) GTEST_SKIP() << "minisign is not installed";
    TempDir dir;
    const auto pub = dir.path() / "release.pub";
    const auto sec = dir.path() / "release.key";
    const auto bin = dir.path() / "vestora-kiosk";
    write_file(bin, "\x7f" "ELF the release");
    const std::string q = "'";
    // -W leaves the secret key without a password, so the tool does not stop to ask for one.
    ASSERT_EQ(std::system((q + tool + "' -G -W -p '" + pub.string() + "' -s '" + sec.string() + "' >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((q + tool + "' -S -s '" + sec.string() + "' -m '" + bin.string() +
                           "' -t 'vestora-kiosk 2.7.0' >/dev/null").c_str()), 0);
    // The configured key and the manifest signature are both base64 of the tool's whole file,
    // comment lines included.
    auto parsed = parse_public_key(base64(read_file(pub)));
    ASSERT_TRUE(std::holds_alternative<PublicKey>(parsed)) << std::get<std::string>(parsed);
    const std::string signature = base64(read_file(bin.string() + ".minisig"));
    const auto data = bytes_of(read_file(bin));
    Status good = verify_signature(data, signature, std::get<PublicKey>(parsed));
    EXPECT_TRUE(good.ok()) << good.error();
    auto altered = data;
    // Byte 5 is the t of "the", so flipping 0x20 turns it into T and keeps the length.
    altered[5] ^= 0x20;
    EXPECT_EQ(verify_signature(altered, signature, std::get<PublicKey>(parsed)).error(), kFailed);
}

}  // namespace
}  // namespace vestora::updater
