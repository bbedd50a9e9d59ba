/*
 * Runs an update from manifest to installation. A check fetches a manifest from the configured
 * endpoints and turns it into an `Update` if it is newer than the running version; the download
 * step then fetches that update's entry into memory and passes the bytes on for verification and
 * installation. The `Update` carries the entry, the version text and the timeout between the two
 * steps, while keys, paths and the target come from the same `Settings`. Errors travel as text,
 * and finding no newer version is a success with an empty optional.
 */
#include "updater/updater.hpp"

#include "updater/http.hpp"
#include "updater/install.hpp"
#include "updater/minisign.hpp"
#include "updater/release_claim.hpp"

namespace vestora::updater {

namespace {

HttpOptions http_options(const Settings& settings, std::chrono::milliseconds timeout,
                         const std::atomic<bool>* cancel) {
    HttpOptions options;
    options.timeout = timeout;
    options.user_agent = settings.user_agent;
    options.ca_pem = settings.ca_pem;
    options.ca_file = settings.ca_file;
    options.cancel = cancel;
    return options;
}

}  // namespace

std::variant<std::optional<Update>, std::string> evaluate_manifest(std::string_view body,
                                                                   const Settings& settings,
                                                                   std::chrono::milliseconds timeout) {
    auto parsed = parse_manifest(body);
    if (auto* err = std::get_if<std::string>(&parsed)) return *err;
    Manifest& manifest = std::get<Manifest>(parsed);

    auto running = parse_version(settings.current_version);
    if (auto* err = std::get_if<std::string>(&running)) return "the running version is not valid: " + *err;
    // Equal and older versions both end here, so a manifest cannot trigger a reinstall or a
    // downgrade. The test comes before the entry is chosen, so a manifest that lacks this platform
    // is an error only when it announces something newer.
    if (compare_versions(manifest.version, std::get<Version>(running)) <= 0) return std::optional<Update>{};

    auto entry = choose_entry(manifest, settings.target);
    if (auto* err = std::get_if<std::string>(&entry)) return *err;
    Update update;
    update.current_version = settings.current_version;
    // The text as written is kept because it is later compared with the version in the signed
    // comment.
    update.version = manifest.version_text;
    update.date = manifest.pub_date;
    update.body = manifest.notes;
    update.raw_json = std::move(manifest.raw_json);
    update.entry = std::get<PlatformEntry>(std::move(entry));
    update.timeout = timeout;
    return std::optional<Update>(std::move(update));
}

std::variant<std::optional<Update>, std::string> check_for_update(const Settings& settings,
                                                                  std::chrono::milliseconds timeout,
                                                                  const std::atomic<bool>* cancel) {
    if (settings.endpoints.empty()) return std::string("no release endpoint is configured in this build");
    HttpOptions options = http_options(settings, timeout, cancel);
    options.max_body = kMaxManifestBytes;
    options.too_large = "the release manifest is larger than the " + std::to_string(kMaxManifestBytes) +
                        " bytes allowed";
    std::string last_error;
    // Endpoints are tried in order, and a transport error or a status outside 200–299 moves on to
    // the next. The first 2xx answer is final: if its manifest is invalid or offers nothing newer,
    // later endpoints are not asked. When all fail, only the last error is reported.
    for (const std::string& endpoint : settings.endpoints) {
        auto response = https_get(endpoint, options);
        if (auto* err = std::get_if<std::string>(&response)) {
            last_error = *err;
            continue;
        }
        const HttpResponse& ok = std::get<HttpResponse>(response);
        if (ok.status < 200 || ok.status >= 300) {
            last_error = "Could not fetch a valid release JSON from the remote";
            continue;
        }
        // This view borrows the response's bytes, which stay alive until the evaluation returns.
        const std::string_view body(reinterpret_cast<const char*>(ok.body.data()), ok.body.size());
        return evaluate_manifest(body, settings, timeout);
    }
    return last_error;
}

// `bytes` must be the complete release, since the signature covers a hash of the whole. The order
// matters: the trusted comment is filled in by a successful signature check and only then compared
// with the manifest, and the content type is tested before anything is handed over or replaced.
Status verify_and_install(std::span<const uint8_t> bytes, const Update& update, const Settings& settings,
                          const std::atomic<bool>* cancel) {
    auto key = parse_public_key(settings.public_key);
    if (auto* err = std::get_if<std::string>(&key)) return Status::failure(*err);
    std::string trusted_comment;
    if (Status s = verify_signature(bytes, update.entry.signature, std::get<PublicKey>(key), &trusted_comment);
        !s.ok())
        return s;
    if (Status s = check_release_claim(trusted_comment, update.version, update.entry.url); !s.ok()) return s;
#if defined(__linux__)
    // A non-empty spool, as set for packaged installs, selects the helper route; otherwise the
    // executable is replaced in place.
    if (!settings.package_spool.empty()) {
        // The package's files belong to root: the update helper installs it.
        if (detect_kind(bytes) != PackageKind::DebianPackage)
            return Status::failure("the release is not a Debian package; nothing was installed");
        return hand_over_package(settings.package_spool, bytes, update.entry.signature, settings.hand_over_timeout,
                                 cancel);
    }
    // A Linux release is the kiosk executable itself.
    if (detect_kind(bytes) != PackageKind::LinuxExecutable)
        return Status::failure("the release is not a Linux executable; nothing was installed");
    return replace_executable(settings.executable, bytes);
#else
    return Status::failure("installing releases is not supported on this system yet");
#endif
}

Status download_and_install(const Update& update, const Settings& settings, const ProgressCallbacks& progress,
                            const std::atomic<bool>* cancel) {
    const std::optional<uint64_t> stated = update.entry.size;
    // Refused before any request is made, so an oversized figure in the manifest costs no
    // download.
    if (stated && *stated > kMaxReleaseBytes)
        return Status::failure("the manifest states a release of " + std::to_string(*stated) +
                               " bytes, more than the " + std::to_string(kMaxReleaseBytes) +
                               " bytes allowed; nothing was downloaded");
    HttpOptions options = http_options(settings, update.timeout, cancel);
    options.accept = "application/octet-stream";
    // The stated size becomes the limit when there is one, which makes the cap tighter than the
    // general maximum.
    options.max_body = stated.value_or(kMaxReleaseBytes);
    options.too_large = stated ? "the release is larger than the " + std::to_string(*stated) +
                                     " bytes its manifest states; nothing was installed"
                               : "the release is larger than the " + std::to_string(kMaxReleaseBytes) +
                                     " bytes allowed; nothing was installed";
    BodyCallbacks body;
    body.started = progress.started;
    body.chunk = progress.chunk;
    auto response = https_get(update.entry.url, options, &body);
    if (auto* err = std::get_if<std::string>(&response)) return Status::failure(*err);
    const HttpResponse& ok = std::get<HttpResponse>(response);
    if (ok.status < 200 || ok.status >= 300)
        return Status::failure("Download request failed with status: " + std::to_string(ok.status));
    // Catches a body shorter than promised: with 1000 bytes stated and 900 received, the limit
    // above is not exceeded, yet the release is incomplete.
    if (stated && ok.body.size() != *stated)
        return Status::failure("the release is " + std::to_string(ok.body.size()) + " bytes, but its manifest states " +
                               std::to_string(*stated) + "; nothing was installed");
    // Signals the end of the download, not of the installation: verification follows and can still
    // fail. The callback may be unset.
    if (progress.finished) progress.finished();
    return verify_and_install(ok.body, update, settings, cancel);
}

}  // namespace vestora::updater
