/*
 * Carries one hand-over from the spool to an installed package and reports how it ended. The entry
 * point takes the request away, then lets an inner step verify the signed bytes, copy them to a
 * private folder and put that copy through a chain of checks, each of which can end the attempt
 * before dpkg is started. Helpers return either their value or an error text in a variant, and the
 * caller passes the text on as the reason. Afterwards the spool is cleared, the outcome is written
 * for the kiosk and the session is restarted if the installation succeeded. The order matters:
 * signature first, copy second, package tools last.
 */
#include "update_helper/helper.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <system_error>

#include "update_helper/process.hpp"
#include "updater/install.hpp"
#include "updater/minisign.hpp"
#include "updater/package_handover.hpp"
#include "updater/release_claim.hpp"
#include "updater/updater.hpp"

namespace vestora::update_helper {

namespace fs = std::filesystem;
using updater::kPackageName;

namespace {

constexpr std::string_view kNothing = "; nothing was installed";
constexpr uint64_t kMaxSignatureBytes = 64u << 10;

// Marks a reason as one from before dpkg ran. Every early return of install goes through here, so
// a text without this ending means that dpkg was started.
std::string refused(std::string reason) { return reason + std::string(kNothing); }

// A view, not a copy: the text must outlive the span.
std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The spool must be root's folder that nobody else may swap or fill behind
// the kiosk's user (group-writable for it, never world-writable).
std::optional<std::string> spool_problem(const fs::path& spool) {
    // lstat describes the entry itself, so a link in place of the spool fails the folder test
    // below even when it points to a proper folder.
    struct stat st {};
    if (::lstat(spool.c_str(), &st) != 0)
        return "the spool folder " + spool.string() + " cannot be read: " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "the spool " + spool.string() + " is not a folder";
    if (st.st_uid != 0) return "the spool folder " + spool.string() + " does not belong to root";
    if (st.st_mode & S_IWOTH) return "the spool folder " + spool.string() + " is writable by anyone";
    return std::nullopt;
}

// A regular file of the spool, read once without following a link and
// without waiting on a pipe; nothing when it is absent.
std::variant<std::optional<std::string>, std::string> read_spool_file(const fs::path& file, uint64_t max) {
    // O_CLOEXEC keeps the descriptor out of the package tools started later, and O_NOCTTY keeps a
    // terminal device placed here from becoming the controlling terminal.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Absence is an empty optional rather than an error, so the caller can word it differently
        // for the release and for the signature.
        if (errno == ENOENT) return std::optional<std::string>{};
        if (errno == ELOOP) return file.filename().string() + " is a symbolic link";
        return "cannot open " + file.filename().string() + ": " + std::strerror(errno);
    }
    struct stat st {};
    std::string content;
    std::string error;
    // The checks ask the open descriptor, not the path, so they hold for the very file that is
    // read below even if its name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        error = "cannot read " + file.filename().string() + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = file.filename().string() + " is not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > max) {
        // The cap itself is allowed: with a limit of 65536, a file of 65536 bytes passes and one
        // of 65537 is refused before anything is read.
        error = file.filename().string() + " is larger than the " + std::to_string(max) + " bytes allowed";
    } else {
        char buf[65536];
        while (true) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // A signal that interrupts the read is no failure; the same read is tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read " + file.filename().string() + ": " + std::strerror(errno);
                break;
            }
            if (n == 0) break;
            content.append(buf, static_cast<size_t>(n));
            // A file still growing is held to the same cap.
            if (content.size() > max) {
                error = file.filename().string() + " is larger than the " + std::to_string(max) + " bytes allowed";
                break;
            }
        }
    }
    ::close(fd);
    if (!error.empty()) return error;
    // The optional is spelled out because a bare std::string would select the variant's other
    // alternative and be taken for an error.
    return std::optional<std::string>(std::move(content));
}

// Without a newline, find gives npos and substr returns the whole text; empty output gives an
// empty line.
std::string first_line(std::string_view text) {
    const size_t nl = text.find('\n');
    return std::string(text.substr(0, nl));
}

// A private folder of root's under `parent`, removed with the object.
class WorkDir {
public:
    explicit WorkDir(const fs::path& parent) {
        std::string templ = (parent / "vestora-update-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in the buffer and creates the folder with
        // access for its owner only. On failure path_ stays empty, so the destructor has nothing
        // to delete, and the caller must look at error() before using path().
        if (::mkdtemp(templ.data())) path_ = templ;
        else error_ = "cannot make a work folder in " + parent.string() + ": " + std::strerror(errno);
    }
    ~WorkDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    fs::path path_;
    std::string error_;
};

struct PackageFields {
    std::string name;
    std::string version;
};

std::variant<PackageFields, std::string> package_fields(const Tools& tools, const fs::path& deb) {
    // The doubled backslashes reach dpkg-deb as \t and \n, which it expands itself. An output of
    // "vestora-kiosk<tab>1.5.0" is split at the tab into name and version.
    const ProcessResult r = run_process({tools.dpkg_deb, "--showformat=${Package}\\t${Version}\\n", "--show", deb});
    if (r.exit_code != 0) return "the release is not a readable Debian package" + (r.error.empty() ? "" : ": " + r.error);
    const std::string line = first_line(r.output);
    const size_t tab = line.find('\t');
    // npos is tested first; the other two tests catch an empty name and an empty version.
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size())
        return "the release's package names no package or version";
    return PackageFields{line.substr(0, tab), line.substr(tab + 1)};
}

struct InstalledState {
    std::string version;
    // Decides whether the same version may be installed again.
    bool complete = false;  // "install ok installed"
};

// Nothing when the package is not installed at all.
std::variant<std::optional<InstalledState>, std::string> installed_state(const Options& o) {
    std::vector<std::string> argv{o.tools.dpkg_query};
    // dpkg-query is pointed at the database folder, not at the root: a dpkg_root of /srv/r becomes
    // --admindir=/srv/r/var/lib/dpkg.
    if (!o.dpkg_root.empty()) argv.push_back("--admindir=" + (o.dpkg_root / "var/lib/dpkg").string());
    argv.insert(argv.end(), {"--showformat=${Status}\\t${Version}\\n", "--show", std::string(kPackageName)});
    const ProcessResult r = run_process(argv);
    // Only an error from running the tool is passed on here; a failing exit code counts as "not
    // installed" below.
    if (!r.error.empty()) return r.error;
    const std::string line = first_line(r.output);
    const size_t tab = line.find('\t');
    // dpkg-query fails for a package it has never seen; a removed or purged
    // one keeps a record without a version.
    if (r.exit_code != 0 || tab == std::string::npos || tab + 1 == line.size() ||
        line.starts_with("deinstall ok config-files") || line.find("not-installed") != std::string::npos)
        return std::optional<InstalledState>{};
    // "install ok installed<tab>1.4.0" gives version 1.4.0 and complete; "install ok
    // half-configured<tab>1.4.0" gives the same version but not complete, as the whole status text
    // must match.
    return std::optional<InstalledState>(InstalledState{line.substr(tab + 1), line.substr(0, tab) == "install ok installed"});
}

// dpkg --compare-versions A OP B: true, false, or the failure.
std::variant<bool, std::string> compare(const Tools& tools, const std::string& a, const char* op, const std::string& b) {
    const ProcessResult r = run_process({tools.dpkg, "--compare-versions", a, op, b});
    if (!r.error.empty()) return r.error;
    // The exit code is the answer: 1.10 gt 1.9 exits with 0, because dpkg compares runs of digits
    // as numbers, and 1.9 gt 1.10 exits with 1. Other codes mean that no comparison was made.
    if (r.exit_code == 0) return true;
    if (r.exit_code == 1) return false;
    return "dpkg cannot compare the versions " + a + " and " + b;
}

// apt-get's simulation of installing the copy (a reinstallation when the
// version is the installed one, whose installation was cut short): it must
// install our package alone and remove nothing, with the installed packages
// only.
std::optional<std::string> dependency_problem(const Options& o, const fs::path& deb) {
    std::vector<std::string> argv{o.tools.apt_get, "--simulate", "--no-download", "--quiet", "--yes", "--reinstall",
                                  "-o", "APT::Get::Show-User-Simulation-Note=false"};
    if (!o.dpkg_root.empty()) {
        argv.push_back("-o");
        // Makes apt-get judge against the packages of the isolated root instead of those of the
        // running system.
        argv.push_back("Dir::State::status=" + (o.dpkg_root / "var/lib/dpkg/status").string());
    }
    argv.insert(argv.end(), {"install", deb.string()});
    const ProcessResult r = run_process(argv);
    if (!r.error.empty()) return r.error;
    if (r.exit_code != 0) return "its dependencies are not met by the installed packages";
    std::istringstream lines(r.output);
    std::string line;
    bool ours = false;
    std::vector<std::string> others;
    while (std::getline(lines, line)) {
        if (!line.starts_with("Inst ") && !line.starts_with("Remv ")) continue;
        // Both prefixes are five characters long, so the name starts at 5. In "Inst vestora-kiosk
        // [1.4.0] ..." the next space is at 18, which gives 13 characters. With no further space
        // the count is huge and substr stops at the end of the line.
        std::string name = line.substr(5, line.find(' ', 5) - 5);
        // A "Remv" line lands in the other list even when it names our own package, so removing it
        // is a problem too.
        if (line.starts_with("Inst ") && name == kPackageName) ours = true;
        else others.push_back(line.substr(0, 5) + name);
    }
    if (!others.empty()) {
        std::string list;
        for (const auto& n : others) list += (list.empty() ? "" : ", ") + n;
        return "installing it would also change other packages (" + list + ")";
    }
    if (!ours) return "apt-get would not install it";
    return std::nullopt;
}

// Deletes the release and its signature, not the request or the outcome. A file already gone is no
// error.
void remove_hand_over(const fs::path& spool) {
    std::error_code ec;
    for (const char* name : {updater::kSpoolRelease, updater::kSpoolSignature}) fs::remove(spool / name, ec);
}

std::variant<Installed, std::string> install(const Options& o) {
    if (auto problem = spool_problem(o.spool)) return refused(*problem);

    // The key file's text wins when both are set; the built-in key is used only while it is empty.
    auto key = o.public_key_file.empty() ? updater::parse_public_key(o.public_key)
                                         : updater::parse_public_key_file(o.public_key_file);
    if (auto* err = std::get_if<std::string>(&key)) return refused(*err);

    auto release = read_spool_file(o.spool / updater::kSpoolRelease, updater::kMaxReleaseBytes);
    if (auto* err = std::get_if<std::string>(&release)) return refused(*err);
    auto& release_bytes = std::get<std::optional<std::string>>(release);
    if (!release_bytes) return refused("no release was handed over (" + std::string(updater::kSpoolRelease) + " is missing)");
    auto signature = read_spool_file(o.spool / updater::kSpoolSignature, kMaxSignatureBytes);
    if (auto* err = std::get_if<std::string>(&signature)) return refused(*err);
    auto& signature_text = std::get<std::optional<std::string>>(signature);
    if (!signature_text)
        return refused("the release is not signed (" + std::string(updater::kSpoolSignature) + " is missing)");

    std::string comment;
    if (Status s = updater::verify_signature_file(bytes_of(*release_bytes), *signature_text,
                                                  std::get<updater::PublicKey>(key), &comment);
        !s.ok())
        return refused(s.error());
    // The kiosk checked the claim against its manifest; here it names the
    // release in the journal.
    std::string signed_as;
    // The claim only enriches messages: if it cannot be parsed, signed_as stays empty and the
    // installation goes on.
    if (auto claim = updater::parse_release_claim(comment); auto* c = std::get_if<updater::ReleaseClaim>(&claim))
        signed_as = " (signed as " + c->file + " " + c->version + ")";
    if (updater::detect_kind(bytes_of(*release_bytes)) != updater::PackageKind::DebianPackage)
        return refused("the signed release" + signed_as + " is not a Debian package");

    // Must stay in scope until dpkg has finished, since its destructor deletes the copy; it does
    // so on every return below.
    WorkDir work(o.work_dir);
    if (!work.error().empty()) return refused(work.error());
    const fs::path copy = work.path() / (std::string(kPackageName) + ".deb");
    if (Status s = updater::write_file_atomically(copy, bytes_of(*release_bytes), 0600, "copy the release");
        !s.ok())
        return refused(s.error());
    // Frees the release's memory before the package tools run; from here on only the copy on disk
    // is used.
    release_bytes.reset();

    auto fields = package_fields(o.tools, copy);
    if (auto* err = std::get_if<std::string>(&fields)) return refused(*err);
    const PackageFields& pkg = std::get<PackageFields>(fields);
    if (pkg.name != kPackageName)
        return refused("the release is the package " + pkg.name + ", not " + std::string(kPackageName));

    auto state = installed_state(o);
    if (auto* err = std::get_if<std::string>(&state)) return refused(*err);
    const auto& installed = std::get<std::optional<InstalledState>>(state);
    if (!installed)
        return refused(std::string(kPackageName) + " is not installed; the update helper only upgrades it");
    // An installation cut short (a power cut) is completed by the same version.
    const char* op = installed->complete ? "gt" : "ge";
    // With 1.4.0 fully installed, a release 1.4.0 fails "gt" and is refused; with 1.4.0 cut short
    // it passes "ge". A release 1.3.9 is refused in both cases.
    auto newer = compare(o.tools, pkg.version, op, installed->version);
    if (auto* err = std::get_if<std::string>(&newer)) return refused(*err);
    if (!std::get<bool>(newer))
        return refused("the release's version " + pkg.version + " is not above the installed " + installed->version);

    if (auto problem = dependency_problem(o, copy))
        return refused("vestora-kiosk " + pkg.version + " cannot be installed: " + *problem);

    std::vector<std::string> argv{o.tools.dpkg};
    if (!o.dpkg_root.empty()) argv.push_back("--root=" + o.dpkg_root.string());
    // Nobody can answer a question here: for a changed configuration file dpkg takes its default
    // action, and where there is none it keeps the old file.
    argv.insert(argv.end(), {"--force-confdef", "--force-confold", "--install", copy.string()});
    const ProcessResult r = run_process(argv);
    // Not wrapped in refused(), because dpkg may already have changed files by the time it fails.
    if (r.exit_code != 0)
        return "dpkg could not install vestora-kiosk " + pkg.version +
               (r.error.empty() ? "" : ": " + r.error) + " (see the journal; the installed version still starts)";
    return Installed{pkg.version};
}

}  // namespace

std::variant<Installed, std::string> install_handed_over(const Options& options) {
    auto result = install(options);
    // Runs after install, which reads these files, and tests the spool anew; in a folder that
    // fails the test nothing is deleted.
    if (!spool_problem(options.spool)) remove_hand_over(options.spool);
    return result;
}

int run(const Options& options) {
    // The request is taken first, even from a spool that is refused, so that
    // the path unit does not start the helper again for the same hand-over.
    std::error_code ec;
    // symlink_status does not follow a link, so a spool that is itself a link is left alone.
    if (fs::is_directory(fs::symlink_status(options.spool, ec))) fs::remove(options.spool / updater::kSpoolRequest, ec);

    auto result = install_handed_over(options);
    std::string outcome;
    int code = 0;
    if (auto* done = std::get_if<Installed>(&result)) {
        std::fprintf(stderr, "vestora-update-helper: installed vestora-kiosk %s\n", done->version.c_str());
        outcome = "installed " + done->version + "\n";
    } else {
        const std::string& reason = std::get<std::string>(result);
        std::fprintf(stderr, "vestora-update-helper: refused: %s\n", reason.c_str());
        outcome = "refused: " + reason + "\n";
        // A failure inside dpkg also ends here, so it is reported as refused with exit code 1.
        code = 1;
    }
    // With a spool that fails the test, the reason appears on standard error only.
    if (!spool_problem(options.spool)) {
        // The answer is renamed into place, so a link the kiosk's user put
        // there is replaced rather than written through.
        Status s = updater::write_file_atomically(options.spool / updater::kSpoolOutcome, bytes_of(outcome), 0644,
                                                  "write the outcome");
        // A lost outcome file leaves the exit code as it was.
        if (!s.ok()) std::fprintf(stderr, "vestora-update-helper: %s\n", s.error().c_str());
    }
    // Comes after the outcome is written, so the restarted session can find it. With --no-block
    // systemctl only queues the job, and a failure here does not undo the success already
    // reported.
    if (code == 0 && !options.restart_unit.empty()) {
        const ProcessResult r =
            run_process({options.tools.systemctl, "--no-block", "restart", options.restart_unit});
        if (r.exit_code != 0)
            std::fprintf(stderr, "vestora-update-helper: the kiosk session (%s) could not be restarted%s%s\n",
                         options.restart_unit.c_str(), r.error.empty() ? "" : ": ", r.error.c_str());
    }
    std::fflush(stderr);
    return code;
}

}  // namespace vestora::update_helper
