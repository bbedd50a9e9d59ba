// HTTPS GET with libcurl for the updater: HTTPS only (redirects included),
// one time limit over the whole request, chunk callbacks and cancellation.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vestora::updater {

struct HttpOptions {
    std::chrono::milliseconds timeout{30000};  // for the whole transfer
    std::string user_agent;
    std::string accept;   // Accept header, when not empty
    // The pinned authority (PEM), trusted instead of the system's store: as
    // text in `ca_pem`, else as a file in `ca_file`; both empty: the system's.
    std::string ca_pem;
    std::string ca_file;
    const std::atomic<bool>* cancel = nullptr;
    // The most body bytes taken: a response that states a longer length, or
    // sends more, is cut off and fails with `too_large`.
    std::optional<uint64_t> max_body;
    std::string too_large = "the response is larger than allowed";
};

// Called on the requesting thread while a successful (2xx) response arrives:
// once with the stated size (if any) before the first chunk, then per chunk.
struct BodyCallbacks {
    std::function<void(std::optional<uint64_t> content_length)> started;
    std::function<void(size_t chunk_length)> chunk;
};

struct HttpResponse {
    long status = 0;
    std::vector<uint8_t> body;
    bool started = false;  // whether `started` was called
};

// Fails with the refusal of a non-HTTPS address or the transport's error text
// ("Operation timed out after …", "SSL certificate problem: …").
std::variant<HttpResponse, std::string> https_get(const std::string& url, const HttpOptions& options,
                                                  const BodyCallbacks* callbacks = nullptr);

// Whether `url` is an https:// address.
bool is_https(std::string_view url);

}  // namespace vestora::updater
