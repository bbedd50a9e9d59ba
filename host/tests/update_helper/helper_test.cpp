// The update helper against an isolated dpkg installation (dpkg --root): a
// tiny vestora-kiosk 2.0 is installed there first, then releases are handed
// over in a spool folder as the kiosk hands them.
#include "update_helper/helper.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "test_support.hpp"
#include "update_helper/process.hpp"
#include "updater/minisign.hpp"
#include "updater/package_handover.hpp"
#include "updater/updater.hpp"

namespace vestora::update_helper {
namespace {

namespace fs = std::filesystem;
using namespace vestora::updater::testing;

// A package holding one file, /usr/share/NAME/release, that names its
// version.
std::string build_deb(const fs::path& dir, const std::string& name, const std::string& version,
                      const std::string& depends = "") {
    // Name and version are part of the folder name, so packages built side by side in one folder
    // do not mix their files.
    const fs::path tree = dir / ("tree-" + name + "-" + version);
    fs::create_directories(tree / "DEBIAN");
    fs::create_directories(tree / "usr/share" / name);
    write_file(tree / "DEBIAN/control", "Package: " + name + "\nVersion: " + version +
                                            "\nArchitecture: all\nMaintainer: Vestora <dev@vestora.invalid>\n" +
                                            (depends.empty() ? "" : "Depends: " + depends + "\n") +
                                            "Description: update helper test package\n");
    write_file(tree / "usr/share" / name / "release", version + "\n");
    const fs::path deb = dir / (name + "_" + version + ".deb");
    // --root-owner-group records the files as root's although an ordinary user may build them.
    // -Znone leaves the contents uncompressed, which the tampering case needs to find the packaged
    // text in the package's bytes.
    const ProcessResult r =
        run_process({"/usr/bin/dpkg-deb", "--root-owner-group", "-Znone", "--build", tree.string(), deb.string()});
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a string.
    EXPECT_EQ(r.exit_code, 0) << r.error;
    return read_file(deb);
}

class UpdateHelper : public ::testing::Test {
public:
    void SetUp() override {
        for (const char* d : {"root/var/lib/dpkg/info", "root/var/lib/dpkg/updates", "spool", "work", "debs"})
            fs::create_directories(dir_.path() / d);
        // An empty status file is a dpkg database without packages, so the installation below is
        // the first entry in it.
        write_file(root() / "var/lib/dpkg/status", "");
        write_file(root() / "var/lib/dpkg/available", "");
        // The group may write here but others may not; the helper refuses a spool that others can
        // write to.
        fs::permissions(spool(), fs::perms(0770));
        write_file(dir_.path() / "debs/installed.deb", build_deb(dir_.path() / "debs", "vestora-kiosk", "2.0"));
        const ProcessResult r = run_process(
            {"/usr/bin/dpkg", "--root=" + root().string(), "--install", (dir_.path() / "debs/installed.deb").string()});
        ASSERT_EQ(r.exit_code, 0) << r.error;
        ASSERT_EQ(installed_version(), "2.0");
        // systemctl's stand-in notes what it was asked.
        write_file(dir_.path() / "systemctl", "#!/bin/sh\necho \"$@\" >> '" + restarted().string() + "'\n");
        fs::permissions(dir_.path() / "systemctl", fs::perms(0755));
    }

    fs::path restarted() const { return dir_.path() / "restarted"; }

    fs::path root() const { return dir_.path() / "root"; }
    fs::path spool() const { return dir_.path() / "spool"; }

    // Points the helper's folders into the test's own tree and replaces systemctl, so a run
    // changes neither the machine's packages nor its services.
    Options options() const {
        Options o;
        o.spool = spool();
        o.public_key = key_.configured();
        o.work_dir = dir_.path() / "work";
        o.dpkg_root = root();
        o.restart_unit = "vestora-kiosk.service";
        o.tools.systemctl = (dir_.path() / "systemctl").string();
        return o;
    }

    std::string installed_version() const {
        const ProcessResult r = run_process({"/usr/bin/dpkg-query", "--admindir=" + (root() / "var/lib/dpkg").string(),
                                             "--showformat=${Version}", "--show", "vestora-kiosk"});
        return r.output;
    }
    // Reads the unpacked file instead of dpkg's database. Checked together with installed_version,
    // it shows a record and a file that do not belong to the same release.
    std::string installed_file() const { return read_file(root() / "usr/share/vestora-kiosk/release"); }

    std::string deb(const std::string& name, const std::string& version, const std::string& depends = "") {
        return build_deb(dir_.path() / "debs", name, version, depends);
    }
    // The minisign file text of `key`'s signature, as the kiosk writes it.
    static std::string signature(const TestKey& key, const std::string& release) {
        // The signed claim names 2.1.0 and the 2.1 file whatever the release really is. A package
        // of version 1.9 therefore carries a claim of 2.1.0, and its refusal has to come from the
        // version inside the package.
        return *updater::decode_base64(sign(key, bytes_of(release), claim("2.1.0", "vestora-kiosk_2.1_all.deb")));
    }
    // A package signed with the release key, handed over.
    void hand_over_signed(const std::string& name, const std::string& version, const std::string& depends = "") {
        const std::string release = deb(name, version, depends);
        hand_over(release, signature(key_, release));
    }
    // Without a signature no signature file is written, which makes the unsigned case. The request
    // goes in last, since the files it announces must be complete by then.
    void hand_over(const std::string& release, const std::optional<std::string>& sig) {
        write_file(spool() / updater::kSpoolRelease, release);
        if (sig) write_file(spool() / updater::kSpoolSignature, *sig);
        write_file(spool() / updater::kSpoolRequest, "install\n");
    }

    TempDir dir_;
    TestKey key_ = make_key();
};

TEST_F(UpdateHelper, InstallsASignedNewerReleaseAndAnswersTheKiosk) {
    hand_over_signed("vestora-kiosk", "2.1");
    EXPECT_EQ(run(options()), 0);
    EXPECT_EQ(installed_version(), "2.1");
    EXPECT_EQ(installed_file(), "2.1\n");
    // The outcome gives the package's own version, 2.1, not the 2.1.0 of the signed claim.
    EXPECT_EQ(read_file(spool() / updater::kSpoolOutcome), "installed 2.1\n");
    // With --no-block systemctl queues the restart and returns without waiting for it to finish.
    EXPECT_EQ(read_file(restarted()), "--no-block restart vestora-kiosk.service\n");
    // The hand-over and root's private copy are gone.
    EXPECT_EQ(names_in(spool()), std::vector<std::string>{"outcome"});
    EXPECT_TRUE(names_in(dir_.path() / "work").empty());
}

// One refused hand-over: prepare fills the spool, and reason is a part of the outcome text, not
// the whole of it.
struct Refusal {
    const char* name;
    std::function<void(UpdateHelper&)> prepare;
    const char* reason;
};

// All cases share one fixture and one dpkg root, so each relies on the cases before it having left
// version 2.0 in place.
TEST_F(UpdateHelper, RefusesAndInstallsNothing) {
    const auto other_key = make_key();
    const std::vector<Refusal> cases = {
        {"unsigned", [](UpdateHelper& t) { t.hand_over(t.deb("vestora-kiosk", "2.1"), std::nullopt); },
         "the release is not signed (release.deb.minisig is missing)"},
        {"signed with another key",
         [&](UpdateHelper& t) {
             const std::string r = t.deb("vestora-kiosk", "2.1");
             t.hand_over(r, signature(other_key, r));
         },
         "The signature was created with a different key than the one provided"},
        {"tampered after signing",
         [](UpdateHelper& t) {
             std::string r = t.deb("vestora-kiosk", "2.1");
             const std::string sig = signature(t.key_, r);
             const size_t at = r.rfind("2.1\n");  // the packaged file's content
             ASSERT_NE(at, std::string::npos);
             // Turns the packaged "2.1\n" into "2.9\n". The length stays the same, so the
             // signature is the only thing that no longer fits. The last match is taken because
             // the control data names the version too, earlier in the package.
             r[at + 2] = '9';
             t.hand_over(r, sig);
         },
         "The signature verification failed"},
        {"another package",
         [](UpdateHelper& t) { t.hand_over_signed("vestora-server", "9.0"); },
         "the release is the package vestora-server, not vestora-kiosk"},
        {"a lower version",
         [](UpdateHelper& t) { t.hand_over_signed("vestora-kiosk", "1.9"); },
         "the release's version 1.9 is not above the installed 2.0"},
        {"the same version",
         [](UpdateHelper& t) { t.hand_over_signed("vestora-kiosk", "2.0"); },
         "the release's version 2.0 is not above the installed 2.0"},
        {"a dependency that is not installed",
         [](UpdateHelper& t) { t.hand_over_signed("vestora-kiosk", "2.1", "vestora-absent-package"); },
         "vestora-kiosk 2.1 cannot be installed: its dependencies are not met by the installed packages"},
        {"a signed file that is not a package",
         [](UpdateHelper& t) {
             // The literal is split because a hex escape takes in every hex digit that follows,
             // and the E of ELF is one.
             const std::string r = "\x7f" "ELF an executable";
             t.hand_over(r, signature(t.key_, r));
         },
         "the signed release (signed as vestora-kiosk_2.1_all.deb 2.1.0) is not a Debian package"},
        {"the release as a link to a signed package elsewhere",
         [](UpdateHelper& t) {
             // The link leads to a properly signed, newer package, so only the link itself can be
             // the ground for refusal.
             const std::string r = t.deb("vestora-kiosk", "2.1");
             write_file(t.dir_.path() / "elsewhere.deb", r);
             fs::create_symlink(t.dir_.path() / "elsewhere.deb", t.spool() / updater::kSpoolRelease);
             write_file(t.spool() / updater::kSpoolSignature, signature(t.key_, r));
         },
         "release.deb is a symbolic link"},
        {"nothing handed over", [](UpdateHelper&) {}, "no release was handed over (release.deb is missing)"},
        {"a package that needs exactly the installed version",
         [](UpdateHelper& t) {
             // The session's package pinned to this kiosk: apt would remove it.
             const fs::path session = t.dir_.path() / "debs/session.deb";
             write_file(session, t.deb("vestora-kiosk-session", "2.0", "vestora-kiosk (= 2.0)"));
             // This package stays in the shared root, so any case listed after this one runs with
             // it installed.
             const ProcessResult r =
                 run_process({"/usr/bin/dpkg", "--root=" + t.root().string(), "--install", session.string()});
             ASSERT_EQ(r.exit_code, 0);
             t.hand_over_signed("vestora-kiosk", "2.1");
         },
         "installing it would also change other packages (Remv vestora-kiosk-session)"},
        {"a spool anyone may write",
         [](UpdateHelper& t) {
             t.hand_over_signed("vestora-kiosk", "2.1");
             fs::permissions(t.spool(), fs::perms(0777));
         },
         "is writable by anyone"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(spool(), fs::perms(0770));
        // An outcome left by the case before could pass for this one's. For the linked release,
        // remove takes away the link and not the package it leads to.
        for (const auto& name : names_in(spool())) fs::remove(spool() / name);
        c.prepare(*this);
        // An ASSERT that fails in prepare leaves only the lambda, so the failure has to be looked
        // up here to stop the test.
        if (HasFatalFailure()) return;
        const bool world_writable = (fs::status(spool()).permissions() & fs::perms::others_write) != fs::perms::none;

        EXPECT_EQ(run(options()), 1);
        EXPECT_EQ(installed_version(), "2.0");
        EXPECT_EQ(installed_file(), "2.0\n");
        EXPECT_TRUE(names_in(dir_.path() / "work").empty());
        EXPECT_FALSE(fs::exists(restarted()));
        // The request is gone after a refusal too, even from the spool that anyone may write to.
        EXPECT_FALSE(fs::exists(spool() / updater::kSpoolRequest));
        if (world_writable) continue;  // nothing is written into such a spool
        const std::string outcome = read_file(spool() / updater::kSpoolOutcome);
        EXPECT_TRUE(outcome.starts_with("refused: ")) << outcome;
        EXPECT_NE(outcome.find(c.reason), std::string::npos) << outcome;
        EXPECT_TRUE(outcome.ends_with("; nothing was installed\n")) << outcome;
        EXPECT_EQ(names_in(spool()), std::vector<std::string>{"outcome"});
    }
}

TEST_F(UpdateHelper, CompletesAnInstallationCutShortOfTheSameVersion) {
    // What dpkg leaves after a power cut while unpacking: the version is
    // recorded, its state is not "installed".
    std::string status = read_file(root() / "var/lib/dpkg/status");
    const size_t at = status.find("install ok installed");
    ASSERT_NE(at, std::string::npos);
    // 20 is the length of "install ok installed". The kiosk is the only package in this database,
    // so the first match is its own entry.
    status.replace(at, 20, "install ok half-installed");
    write_file(root() / "var/lib/dpkg/status", status);

    // 2.0 is not above the recorded 2.0 and would be refused if that installation were complete,
    // as the refusal cases show.
    hand_over_signed("vestora-kiosk", "2.0");
    EXPECT_EQ(run(options()), 0);
    // Asks for the state because the version reads 2.0 before and after the repair.
    const ProcessResult r = run_process({"/usr/bin/dpkg-query", "--admindir=" + (root() / "var/lib/dpkg").string(),
                                         "--showformat=${Status}", "--show", "vestora-kiosk"});
    EXPECT_EQ(r.output, "install ok installed");
}

// The helper's side, played by a thread: runs once the kiosk's request is there.
std::thread helper_on_request(const UpdateHelper& t) {
    // Waits up to 6000 times 20 ms, two minutes, and then runs regardless, so the thread ends even
    // if no request comes. It holds the fixture by reference, so callers must join it before the
    // test ends.
    return std::thread([&t] {
        for (int i = 0; i < 6000 && !fs::exists(t.spool() / updater::kSpoolRequest); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        run(t.options());
    });
}

// Plays both sides: the kiosk's updater finds, downloads and hands over the release, while the
// helper runs in a thread and answers through the spool.
TEST_F(UpdateHelper, APackagedKioskUpdatesFromItsReleaseHostThroughTheHelper) {
    // The release host publishes 2.1 for packaged kiosks ("deb" entries).
    HttpsServer server;
    ASSERT_TRUE(server.running());
    const std::string name = "vestora-kiosk_2.1_all.deb";
    const std::string release = deb("vestora-kiosk", "2.1");
    write_file(server.files() / name, release);
    // The manifest carries the signature in base64 as sign returns it, whereas the spool file
    // holds the decoded text.
    const nlohmann::json entry = {{"url", server.url("/files/" + name)},
                                  {"signature", sign(key_, bytes_of(release), claim("2.1.0", name))},
                                  {"size", release.size()}};
    write_file(server.files() / "latest.json",
               nlohmann::json{{"version", "2.1.0"}, {"platforms", {{"linux-x86_64-deb", entry}}}}.dump());

    updater::Settings settings;
    settings.current_version = "2.0.0";
    settings.endpoints = {server.url("/files/latest.json")};
    settings.public_key = key_.configured();
    settings.ca_file = server.cert_file();
    settings.executable = "/usr/bin/env";  // root's, under /usr: as a packaged kiosk's
    updater::adopt_package_install(settings);
    ASSERT_EQ(settings.target.kind, "deb");
    // Set after adopt_package_install, so the test's spool stands whatever that call puts into the
    // settings.
    settings.package_spool = spool();

    auto found = updater::check_for_update(settings, std::chrono::seconds(30));
    ASSERT_TRUE(std::holds_alternative<std::optional<updater::Update>>(found)) << std::get<std::string>(found);
    const auto& update = std::get<std::optional<updater::Update>>(found);
    ASSERT_TRUE(update.has_value());
    // Started before the download because the hand-over waits for the helper's answer, which this
    // thread could not give while it waits.
    std::thread helper = helper_on_request(*this);
    Status s = updater::download_and_install(*update, settings, {});
    // Joined before the checks: the helper has then finished, and a std::thread still joinable
    // when destroyed or assigned to would end the program.
    helper.join();
    EXPECT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(installed_version(), "2.1");
    EXPECT_EQ(installed_file(), "2.1\n");

    // A refusal reaches the kiosk with the helper's reason.
    const std::string older = deb("vestora-kiosk", "1.0");
    helper = helper_on_request(*this);
    s = updater::hand_over_package(spool(), bytes_of(older), sign(key_, bytes_of(older)), std::chrono::minutes(2));
    helper.join();
    EXPECT_EQ(s.error(),
              "the update helper refused the release: the release's version 1.0 is not above the installed 2.1; "
              "nothing was installed");
    EXPECT_EQ(installed_version(), "2.1");
}

}  // namespace
}  // namespace vestora::update_helper
