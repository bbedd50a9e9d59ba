// Checking for a newer release and installing it. These functions block: the
// extension runs them on a worker thread.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/status.hpp"
#include "updater/manifest.hpp"
#include "updater/package_handover.hpp"

namespace vestora::updater {

inline constexpr std::chrono::milliseconds kDefaultTimeout{30000};
// The most bytes taken for a release manifest, and for a release whose
// manifest entry states no `size` (a stated size above it is refused too).
inline constexpr uint64_t kMaxManifestBytes = 1u << 20;
inline constexpr uint64_t kMaxReleaseBytes = 256u << 20;

struct Settings {
    std::string current_version;         // the running version
    std::vector<std::string> endpoints;  // release manifest addresses, HTTPS only
    std::string public_key;              // base64 of the minisign public-key file text
    // The pinned authority of the release host (PEM), trusted instead of the
    // system's store: as text, else as a file; both empty: the system's store.
    std::string ca_pem;
    std::string ca_file;
    std::chrono::milliseconds timeout = kDefaultTimeout;  // whole request or download
    Target target = this_build();
    std::string user_agent;
    std::filesystem::path executable;  // the file a Linux release replaces
    // A packaged kiosk (adopt_package_install): the update helper's spool,
    // which a verified release (.deb) is handed to instead of replacing
    // `executable`, and how long its answer is awaited.
    std::filesystem::path package_spool;
    std::chrono::milliseconds hand_over_timeout = kHandOverTimeout;
};

// A release newer than the running version, with this build's entry.
struct Update {
    std::string current_version;
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> body;
    std::string raw_json;
    PlatformEntry entry;
    std::chrono::milliseconds timeout = kDefaultTimeout;
};

// Nothing when the manifest's version is not strictly newer than the running
// one (no downgrades); the update; or the failure text.
std::variant<std::optional<Update>, std::string> evaluate_manifest(std::string_view body,
                                                                   const Settings& settings,
                                                                   std::chrono::milliseconds timeout);

// Fetches the manifest from the endpoints (the next one is tried when one
// cannot be fetched; a body over kMaxManifestBytes is refused) and evaluates it.
std::variant<std::optional<Update>, std::string> check_for_update(const Settings& settings,
                                                                  std::chrono::milliseconds timeout,
                                                                  const std::atomic<bool>* cancel = nullptr);

struct ProgressCallbacks {
    std::function<void(std::optional<uint64_t> content_length)> started;
    std::function<void(size_t chunk_length)> chunk;
    std::function<void()> finished;
};

// Downloads the release (at most its stated `size`, else kMaxReleaseBytes),
// verifies its signature against the configured key and that the signed
// trusted comment names the announced version and file (release_claim.hpp),
// and installs it. Nothing is written before all of that holds.
Status download_and_install(const Update& update, const Settings& settings, const ProgressCallbacks& progress,
                            const std::atomic<bool>* cancel = nullptr);

// Verification and installation of downloaded bytes (the second half of
// `download_and_install`). A packaged kiosk hands the verified .deb over to
// the update helper (package_handover.hpp).
Status verify_and_install(std::span<const uint8_t> bytes, const Update& update, const Settings& settings,
                          const std::atomic<bool>* cancel = nullptr);

}  // namespace vestora::updater
