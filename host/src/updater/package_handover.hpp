// The packaged kiosk's updates. Its executable belongs to root, so the kiosk
// cannot replace it: a verified release (a signed vestora-kiosk .deb) is
// handed to the privileged update helper (vestora-update-helper, started by
// systemd) through a spool folder that the kiosk's user may write:
//
//   release.deb          the release
//   release.deb.minisig  its minisign signature file
//   request              written last: the helper's path unit starts on it
//   outcome              the helper's answer: "installed VERSION" or
//                        "refused: REASON" (one line)
//
// The helper trusts nothing of the folder but what the signature covers: it
// checks the signature again against the same key, and installs only
// vestora-kiosk at a version above the installed one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "core/status.hpp"

namespace vestora::updater {

inline constexpr std::string_view kPackageName = "vestora-kiosk";
inline constexpr const char* kPackageSpool = "/var/spool/vestora-kiosk-update";
inline constexpr const char* kSpoolRelease = "release.deb";
inline constexpr const char* kSpoolSignature = "release.deb.minisig";
inline constexpr const char* kSpoolRequest = "request";
inline constexpr const char* kSpoolOutcome = "outcome";
// The helper's answer is awaited this long: the package is installed by then
// (dpkg takes seconds for the kiosk's package) and the session restarted.
inline constexpr std::chrono::milliseconds kHandOverTimeout{std::chrono::minutes(5)};

// Whether `executable` was installed by the package: under /usr and owned by
// root. A development build (in the checkout, or anywhere else) is not.
bool installed_from_package(const std::filesystem::path& executable);

struct Settings;
// Makes `settings` hand releases to the helper when the running executable
// came from the package: the spool above, and the manifest's "deb" entries.
void adopt_package_install(Settings& settings);

// Writes the release and its signature (standard base64 of the minisign file,
// as the manifest carries it) into `spool`, then the request, and waits for
// the helper's outcome. Success: the helper installed the release (it then
// restarts the kiosk session). Failures: the helper's refusal, a spool that
// cannot be written, no answer within `timeout`, or `cancel`.
Status hand_over_package(const std::filesystem::path& spool, std::span<const uint8_t> release,
                         std::string_view signature_base64, std::chrono::milliseconds timeout,
                         const std::atomic<bool>* cancel = nullptr);

}  // namespace vestora::updater
