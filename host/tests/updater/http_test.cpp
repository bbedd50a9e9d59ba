// Checking and installing against a local HTTPS server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.hpp"
#include "updater/http.hpp"
#include "updater/updater.hpp"

namespace vestora::updater {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class UpdaterServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new HttpsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->running()) << "the test HTTPS server did not start";
        settings.current_version = "2.6.3";
        settings.target = {"linux", "x86_64", "executable"};
        settings.public_key = key.configured();
        settings.ca_file = server->cert_file();
        settings.user_agent = "vestora-kiosk-updater/test";
        settings.executable = install_dir.path() / "vestora-kiosk";
        write_file(settings.executable, "old image");
    }

    // Publishes `content` as NAME with a manifest pointing at `path` + NAME.
    Update publish(const std::string& name, std::string_view content, const std::string& path = "/files/") {
        // Goes into the one served folder whatever `path` says. The path only selects how the
        // server delivers the file, for example without a length or through a redirect.
        write_file(server->files() / name, content);
        Update u;
        u.current_version = "2.6.3";
        u.version = "2.7.0";
        // The signed claim repeats the version and the file name, and the installer compares both
        // with the manifest's version and address. The size is left unset, so tests that need a
        // stated size fill it in.
        u.entry = {server->url(path + name), sign(key, bytes_of(content), claim(u.version, name)), std::nullopt};
        return u;
    }

    struct Recorded {
        // The outer optional tells whether `started` was called at all, the inner one whether a
        // length was known. A call without a length gives a set outer and an empty inner value.
        std::optional<std::optional<uint64_t>> started;
        uint64_t received = 0;
        int chunks = 0;
        bool finished = false;
    };
    // The callbacks hold a reference to `r`, so it has to outlive the download they are passed to.
    ProgressCallbacks recorder(Recorded& r) {
        ProgressCallbacks p;
        p.started = [&r](std::optional<uint64_t> n) { r.started = n; };
        p.chunk = [&r](size_t n) {
            r.received += n;
            ++r.chunks;
        };
        p.finished = [&r] { r.finished = true; };
        return p;
    }

    static HttpsServer* server;
    TestKey key = make_key();
    // Holds nothing but the executable, so listing the folder reveals a temporary file left
    // behind.
    TempDir install_dir;
    Settings settings;
};
HttpsServer* UpdaterServer::server = nullptr;

// Begins with the ELF mark because other content is refused at installation. The length is 4 +
// 100000 = 100004 bytes, which the size cases below build on.
const std::string kRelease = "\x7f" "ELF" + std::string(100000, 'k');

TEST_F(UpdaterServer, CheckFindsANewerRelease) {
    write_file(server->files() / "latest.json",
               R"({"version":"2.7.0","notes":"n","platforms":{"linux-x86_64":{"url":"https://x/k","signature":"s"}}})");
    // The entry's address leads nowhere, which does not matter: a check reads the manifest and
    // reports the address without downloading from it.
    settings.endpoints = {server->url("/files/latest.json")};
    auto result = check_for_update(settings, kDefaultTimeout);
    // The text after `<<` is evaluated only when the assertion fails, which is when the variant
    // does hold a string.
    ASSERT_TRUE(std::holds_alternative<std::optional<Update>>(result)) << std::get<std::string>(result);
    ASSERT_TRUE(std::get<std::optional<Update>>(result).has_value());
    EXPECT_EQ(std::get<std::optional<Update>>(result)->entry.url, "https://x/k");
}

TEST_F(UpdaterServer, CheckFailures) {
    struct Case {
        std::string endpoint;
        std::string error;  // exact, or a prefix when it ends with "…"
    };
    // Either HTTP error status gives the same general text. The plain address is refused for its
    // scheme, so nothing has to listen there. The last case starts with HTTPS and is redirected to
    // HTTP, which shows that the rule holds for redirects as well.
    const std::vector<Case> cases = {
        {server->url("/status/404"), "Could not fetch a valid release JSON from the remote"},
        {server->url("/status/500"), "Could not fetch a valid release JSON from the remote"},
        {"http://127.0.0.1:9/releases/latest.json",
         "the updater only uses HTTPS: refusing http://127.0.0.1:9/releases/latest.json"},
        {server->url("/redirect-http/latest.json"), "Protocol \"http\" not supported…"},
    };
    for (const Case& c : cases) {
        settings.endpoints = {c.endpoint};
        auto result = check_for_update(settings, kDefaultTimeout);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.endpoint;
        const std::string& error = std::get<std::string>(result);
        // The mark `…` takes three bytes in UTF-8, hence the 3 removed before the prefix is
        // compared.
        if (c.error.ends_with("…"))
            EXPECT_TRUE(error.starts_with(c.error.substr(0, c.error.size() - 3))) << error;
        else
            EXPECT_EQ(error, c.error);
    }
    // An empty list is an error of its own and not "no update".
    settings.endpoints.clear();
    EXPECT_EQ(std::get<std::string>(check_for_update(settings, kDefaultTimeout)),
              "no release endpoint is configured in this build");
}

TEST_F(UpdaterServer, UntrustedCertificateIsRefused) {
    settings.ca_file.clear();  // the system's trust anchors do not know the test certificate
    // This test publishes no manifest: the connection fails at the certificate, before any path is
    // requested.
    settings.endpoints = {server->url("/files/latest.json")};
    auto result = check_for_update(settings, kDefaultTimeout);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    // Looks for one word only, since the rest of the text comes from the TLS library and can
    // differ between systems.
    EXPECT_NE(std::get<std::string>(result).find("certificate"), std::string::npos) << std::get<std::string>(result);
}

TEST_F(UpdaterServer, InstallsAVerifiedReleaseWithProgress) {
    // The first three are server routes. "stated size" is a marker for the ordinary route with the
    // size also given in the manifest entry.
    for (const std::string path : {"/files/", "/unsized/", "/redirect/", "stated size"}) {
        Update u = publish("vestora-kiosk-2.7.0", kRelease, path == "stated size" ? "/files/" : path);
        if (path == "stated size") u.entry.size = kRelease.size();
        Recorded r;
        Status s = download_and_install(u, settings, recorder(r));
        ASSERT_TRUE(s.ok()) << path << ": " << s.error();
        EXPECT_EQ(read_file(settings.executable), kRelease);
        ASSERT_TRUE(r.started.has_value());
        // On the unsized route the server gives no length, so `started` is called with an empty
        // value. The bytes received are still counted in full below.
        if (path == "/unsized/")
            EXPECT_FALSE(r.started->has_value());
        else
            EXPECT_EQ(**r.started, kRelease.size());
        EXPECT_EQ(r.received, kRelease.size());
        EXPECT_GE(r.chunks, 1);
        EXPECT_TRUE(r.finished);
        // Puts the old content back, so the next round cannot pass on the image installed by this
        // one.
        write_file(settings.executable, "old image");
    }
}

// Each case spoils one thing in an otherwise valid release, so the exact error text shows which
// check refused it. The cases share one executable, which works because none of them may change
// it.
TEST_F(UpdaterServer, RejectedDownloadsInstallNothing) {
    struct Case {
        std::string name;
        Update update;
        std::string error;
    };
    const TestKey other = make_key();
    // The names "a" to "f" keep the files apart. With a shared name, the altered content of "c"
    // would also reach the other cases.
    Update not_found = publish("a", kRelease);
    not_found.entry.url = server->url("/status/404");
    Update other_key = publish("b", kRelease);
    other_key.entry.signature = sign(other, bytes_of(kRelease));
    Update tampered = publish("c", kRelease);
    // Rewrites the file after it was signed: the signature covers 100004 bytes and the server now
    // delivers 100005. No size is stated, so the signature check is what refuses it.
    write_file(server->files() / "c", kRelease + "!");
    Update not_base64 = publish("d", kRelease);
    not_base64.entry.signature = "***";
    Update plain_http = publish("e", kRelease);
    plain_http.entry.url = "http://127.0.0.1:9/e";
    // The signature is valid here, so only the first bytes give a reason to refuse.
    Update not_executable = publish("f", "#!/bin/sh\necho hi\n");
    // An older signed build announced as the new version, or under another name.
    Update relabelled = publish("vestora-kiosk-2.7.0", kRelease);
    // The key and the bytes are right and only the claim differs. The signature says 2.6.2 while
    // the manifest still announces 2.7.0, so a valid signature alone is not enough.
    relabelled.entry.signature = sign(key, bytes_of(kRelease), claim("2.6.2", "vestora-kiosk-2.7.0"));
    Update renamed = publish("vestora-kiosk-2.7.0", kRelease);
    renamed.entry.signature = sign(key, bytes_of(kRelease), claim("2.7.0", "vestora-kiosk-2.6.2"));
    Update unclaimed = publish("vestora-kiosk-2.7.0", kRelease);
    // The claim names the file but no version. It is refused as incomplete, not accepted on the
    // part that matches.
    unclaimed.entry.signature = sign(key, bytes_of(kRelease), "timestamp:1767225600\tfile:vestora-kiosk-2.7.0");
    const std::vector<Case> cases = {
        {"status", not_found, "Download request failed with status: 404"},
        {"other key", other_key, "The signature was created with a different key than the one provided"},
        {"tampered", tampered, "The signature verification failed"},
        {"not base64", not_base64, "The signature could not be decoded: it is not valid base64"},
        {"http", plain_http, "the updater only uses HTTPS: refusing http://127.0.0.1:9/e"},
        {"script", not_executable, "the release is not a Linux executable; nothing was installed"},
        {"relabelled", relabelled,
         "the release is signed as version 2.6.2, but the manifest announces 2.7.0; nothing was installed"},
        {"renamed", renamed,
         "the release is signed as file vestora-kiosk-2.6.2, but the manifest's address names vestora-kiosk-2.7.0; "
         "nothing was installed"},
        {"unclaimed", unclaimed,
         "the signature's trusted comment does not name the release (expected `file:NAME version:VERSION`, "
         "`version` is missing): \"timestamp:1767225600\tfile:vestora-kiosk-2.7.0\"; nothing was installed"},
    };
    for (const Case& c : cases) {
        Recorded r;
        Status s = download_and_install(c.update, settings, recorder(r));
        ASSERT_FALSE(s.ok()) << c.name;
        EXPECT_EQ(s.error(), c.error) << c.name;
        EXPECT_EQ(read_file(settings.executable), "old image") << c.name;
        // The folder listing shows that no partly written or temporary file remains, whichever
        // step refused the release.
        EXPECT_EQ(names_in(install_dir.path()), (std::vector<std::string>{"vestora-kiosk"})) << c.name;
    }
}

TEST_F(UpdaterServer, OverLongManifestsAreRefused) {
    // The notes alone fill the limit of 1048576 bytes, so the JSON around them takes the body over
    // it.
    write_file(server->files() / "big.json",
               R"({"version":"2.7.0","url":"https://x/k","signature":"s","notes":")" +
                   std::string(kMaxManifestBytes, 'n') + "\"}");
    // The first route states the length in advance. The second does not, so the limit also has to
    // hold while the bytes arrive.
    for (const std::string path : {"/files/big.json", "/unsized/big.json"}) {
        settings.endpoints = {server->url(path)};
        auto result = check_for_update(settings, kDefaultTimeout);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << path;
        EXPECT_EQ(std::get<std::string>(result), "the release manifest is larger than the 1048576 bytes allowed")
            << path;
    }
}

TEST_F(UpdaterServer, DownloadsAreHeldToTheirSize) {
    struct Case {
        std::string name;
        std::string path;
        std::optional<uint64_t> stated;
        std::string error;
        bool any_progress;  // whether progress started before the refusal
    };
    const std::string n = std::to_string(kRelease.size());
    // Where the server gives a length, a release that is too long is refused before progress
    // starts: 100004 bytes against a stated 100003. Without a length, 5000 is exceeded only during
    // the transfer, after `started`. A release that is too short, 100004 against 100005, shows
    // only at the end. A stated 268435457 is over the limit by one and is refused before any
    // download.
    const std::vector<Case> cases = {
        {"longer than stated", "/files/", kRelease.size() - 1,
         "the release is larger than the " + std::to_string(kRelease.size() - 1) +
             " bytes its manifest states; nothing was installed",
         false},
        {"longer than stated, unsized", "/unsized/", 5000,
         "the release is larger than the 5000 bytes its manifest states; nothing was installed", true},
        {"shorter than stated", "/files/", kRelease.size() + 1,
         "the release is " + n + " bytes, but its manifest states " + std::to_string(kRelease.size() + 1) +
             "; nothing was installed",
         true},
        {"stated above the limit", "/files/", kMaxReleaseBytes + 1,
         "the manifest states a release of " + std::to_string(kMaxReleaseBytes + 1) +
             " bytes, more than the 268435456 bytes allowed; nothing was downloaded",
         false},
        {"unstated, over the limit", "/huge", std::nullopt,
         "the release is larger than the 268435456 bytes allowed; nothing was installed", false},
    };
    for (const Case& c : cases) {
        // `/huge` is a complete address and not a folder, so the release is published in the
        // ordinary way for its signature and the address is replaced afterwards.
        Update u = publish("vestora-kiosk-2.7.0", kRelease, c.path == "/huge" ? "/files/" : c.path);
        if (c.path == "/huge") u.entry.url = server->url("/huge");
        u.entry.size = c.stated;
        Recorded r;
        Status s = download_and_install(u, settings, recorder(r));
        ASSERT_FALSE(s.ok()) << c.name;
        EXPECT_EQ(s.error(), c.error) << c.name;
        EXPECT_EQ(r.started.has_value(), c.any_progress) << c.name;
        // Progress may have started, but `finished` must not be reported for a release that is
        // refused, even when all its bytes arrived.
        EXPECT_FALSE(r.finished) << c.name;
        EXPECT_EQ(read_file(settings.executable), "old image") << c.name;
        EXPECT_EQ(names_in(install_dir.path()), (std::vector<std::string>{"vestora-kiosk"})) << c.name;
    }
}

TEST_F(UpdaterServer, APinnedAuthorityIsTheOnlyOneTrusted) {
    // The announced version equals the running one, so a trusted connection ends in an empty
    // optional. The test needs only the difference between a result and an error.
    write_file(server->files() / "latest.json", R"({"version":"2.6.3","url":"https://x/k","signature":"s"})");
    settings.endpoints = {server->url("/files/latest.json")};
    // The server's own certificate, given as text, is trusted.
    settings.ca_file.clear();
    settings.ca_pem = read_file(server->cert_file());
    auto trusted = check_for_update(settings, kDefaultTimeout);
    EXPECT_TRUE(std::holds_alternative<std::optional<Update>>(trusted)) << std::get<std::string>(trusted);
    // Another authority pinned: the server is refused.
    const HttpsServer other;
    // The second server only supplies a certificate; requests still go to the first one.
    ASSERT_TRUE(other.running());
    // Replaces the pinned text while the endpoint stays the same, so the certificate is the only
    // difference from the check that succeeded.
    settings.ca_pem = read_file(other.cert_file());
    auto refused = check_for_update(settings, kDefaultTimeout);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_NE(std::get<std::string>(refused).find("certificate"), std::string::npos) << std::get<std::string>(refused);
}

TEST_F(UpdaterServer, StalledDownloadFailsAtTheTimeLimit) {
    // Published only to obtain a signed entry; the address is then pointed at a route that does
    // not complete.
    Update u = publish("unused", kRelease);
    u.entry.url = server->url("/stall");
    // The limit travels with the `Update` and not with the settings, so the download uses the
    // value stored here.
    u.timeout = std::chrono::milliseconds(1000);
    Recorded r;
    Status s = download_and_install(u, settings, recorder(r));
    ASSERT_FALSE(s.ok());
    // Only the beginning is compared, because the elapsed time that follows varies from run to
    // run.
    EXPECT_TRUE(s.error().starts_with("Operation timed out after ")) << s.error();
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(read_file(settings.executable), "old image");
    EXPECT_EQ(names_in(install_dir.path()), (std::vector<std::string>{"vestora-kiosk"}));
}

}  // namespace
}  // namespace vestora::updater
