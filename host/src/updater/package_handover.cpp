/*
 * Decides whether the running executable belongs to a system package and, if so, routes updates
 * through files in a spool folder instead of replacing the executable directly. The handover
 * clears any old answer, writes the release, its signature and finally the request, then polls for
 * a one-line outcome until an answer, a cancellation or the deadline. It does not verify the
 * signature itself, so the caller must have done that.
 */
#include "updater/package_handover.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "updater/install.hpp"
#include "updater/minisign.hpp"
#include "updater/updater.hpp"

namespace vestora::updater {

namespace fs = std::filesystem;

// The path is normalised before the prefix test, so "/usr/../home/x" becomes "/home/x" and does
// not count. `stat` follows symbolic links, so the owner tested is the target's; a missing file
// gives false.
bool installed_from_package(const fs::path& executable) {
    if (!executable.is_absolute()) return false;
    const fs::path normal = executable.lexically_normal();
    if (!normal.string().starts_with("/usr/")) return false;
    struct stat st {};
    return ::stat(normal.c_str(), &st) == 0 && st.st_uid == 0;
}

// Both fields change together: the kind selects the manifest entry and the spool selects the
// install route. Call it before evaluating a manifest, since the entry is chosen there.
void adopt_package_install(Settings& settings) {
    if (!installed_from_package(settings.executable)) return;
    settings.package_spool = kPackageSpool;
    settings.target.kind = "deb";
}

namespace {

std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The first line of the helper's answer, or nothing while there is none.
std::optional<std::string> read_outcome(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::string line;
    // An outcome file that exists but is still empty counts as no answer yet, so polling goes on.
    if (!std::getline(in, line)) return std::nullopt;
    return line;
}

}  // namespace

Status hand_over_package(const fs::path& spool, std::span<const uint8_t> release, std::string_view signature_base64,
                         std::chrono::milliseconds timeout, const std::atomic<bool>* cancel) {
    const auto signature = decode_base64(signature_base64);
    if (!signature) return Status::failure("The signature could not be decoded: it is not valid base64");
    struct stat st {};
    if (::stat(spool.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Status::failure("cannot hand the update to the update helper: its folder " + spool.string() +
                               " is missing (is vestora-kiosk installed completely?); nothing was installed");
    constexpr std::string_view purpose = "hand the update to the update helper";
    // A previous answer must not be taken for this one's.
    std::error_code ec;
    fs::remove(spool / kSpoolOutcome, ec);
    if (Status s = write_file_atomically(spool / kSpoolRelease, release, 0644, purpose); !s.ok()) return s;
    if (Status s = write_file_atomically(spool / kSpoolSignature, bytes_of(*signature), 0644, purpose); !s.ok())
        return s;
    if (Status s = write_file_atomically(spool / kSpoolRequest, bytes_of("install\n"), 0644, purpose); !s.ok())
        return s;

    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + timeout;
    while (true) {
        // Looked at before cancellation and the deadline, so an answer that has already arrived
        // wins over both, and even a zero timeout gets one look.
        if (auto outcome = read_outcome(spool / kSpoolOutcome)) {
            fs::remove(spool / kSpoolOutcome, ec);
            if (outcome->starts_with("installed ")) return {};
            // "refused: " is 9 characters long. A line with neither known prefix is treated as a
            // refusal and reported whole.
            std::string reason = outcome->starts_with("refused: ") ? outcome->substr(9) : *outcome;
            return Status::failure("the update helper refused the release: " + reason);
        }
        if (cancel && cancel->load()) return Status::failure("the update was cancelled while the update helper had it");
        if (clock::now() >= deadline) {
            // Withdrawn, so that a helper starting late does not install it
            // behind the kiosk's back.
            fs::remove(spool / kSpoolRequest, ec);
            return Status::failure("the update helper did not answer within " +
                                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
                                   " s (is vestora-update-helper.path enabled?)");
        }
        // The pause also bounds how late a cancellation or an answer is noticed, at roughly 100
        // ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace vestora::updater
