/*
 * Performs one blocking HTTPS GET and returns either the response with its whole body or an error
 * text. The request's state lives on the stack of `https_get`, and libcurl passes it to the body
 * and progress callbacks, which run on the calling thread during the transfer. When a callback
 * stops the transfer, libcurl's own code does not tell why, so cancellation and the size limit are
 * looked at before the general error.
 */
#include "updater/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace vestora::updater {

namespace {

struct Transfer {
    CURL* curl = nullptr;
    HttpResponse response;
    const BodyCallbacks* callbacks = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    std::optional<uint64_t> max_body;
    bool success_status = false;
    bool too_large = false;
};

// Returning a count other than the one offered makes libcurl end the transfer; the size limit
// works through this.
size_t on_body(char* data, size_t size, size_t count, void* p) {
    auto* t = static_cast<Transfer*>(p);
    const size_t n = size * count;
    // libcurl does not hand over the bodies of redirects it follows, so the first piece belongs to
    // the final response and its status can be settled here once.
    if (!t->response.started) {
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        t->success_status = status >= 200 && status < 300;
        t->response.started = true;
        // Stays negative when the server states no length.
        curl_off_t length = -1;
        curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // A stated length over the limit is refused before any byte is kept.
        if (length >= 0 && t->max_body && static_cast<uint64_t>(length) > *t->max_body) {
            t->too_large = true;
            return 0;
        }
        if (t->success_status && t->callbacks && t->callbacks->started)
            t->callbacks->started(length >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(length))
                                              : std::nullopt);
    }
    // Written as a subtraction because the sum could overflow; the body never exceeds the limit,
    // so the difference cannot wrap. With a limit of 1000 and 900 bytes held, a piece of 100 is
    // taken and one of 101 refused.
    if (t->max_body && n > *t->max_body - t->response.body.size()) {
        t->too_large = true;
        return 0;
    }
    // The body of an error response is kept too, but the callbacks hear nothing of it.
    t->response.body.insert(t->response.body.end(), data, data + n);
    if (t->success_status && t->callbacks && t->callbacks->chunk) t->callbacks->chunk(n);
    return n;
}

// libcurl also calls this while no data arrives, so a stalled transfer can be cancelled. A nonzero
// result aborts it.
int on_progress(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(p);
    return t->cancel && t->cancel->load() ? 1 : 0;
}

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool is_https(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    return url.size() > kScheme.size() &&
           std::equal(kScheme.begin(), kScheme.end(), url.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

std::variant<HttpResponse, std::string> https_get(const std::string& url, const HttpOptions& options,
                                                  const BodyCallbacks* callbacks) {
    if (!is_https(url)) return "the updater only uses HTTPS: refusing " + url;
    global_init();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::string("cannot start an HTTPS request");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    if (!options.accept.empty())
        headers.reset(curl_slist_append(nullptr, ("Accept: " + options.accept).c_str()));

    Transfer t;
    t.curl = curl.get();
    t.callbacks = callbacks;
    t.cancel = options.cancel;
    t.max_body = options.max_body;
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // The check at the top sees only the first address; this holds redirects to the same rule.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    // Transfers run on worker threads, where libcurl must not use signals for its timeouts.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // A pinned authority is trusted alone: the system's folder of authorities,
    // which libcurl otherwise consults beside any bundle, is left out.
    curl_blob ca_blob{const_cast<char*>(options.ca_pem.data()), options.ca_pem.size(), CURL_BLOB_NOCOPY};
    if (!options.ca_pem.empty() || !options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    // The blob is not copied: it points into `options.ca_pem`, which must stay unchanged until the
    // transfer ends.
    if (!options.ca_pem.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &ca_blob);
    else if (!options.ca_file.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // Progress calls are off by default; without this line the cancel flag would never be read.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_ABORTED_BY_CALLBACK && options.cancel && options.cancel->load())
        return std::string("the update was cancelled");
    if (t.too_large) return options.too_large;
    // The buffer holds the detailed reason, but libcurl may leave it empty; the code's general
    // text then stands in.
    if (code != CURLE_OK) return std::string(error[0] ? error : curl_easy_strerror(code));
    // A status such as 404 is no failure here: it is returned with its body for the caller to
    // judge.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.response.status);
    // An empty successful body still announces its start.
    if (!t.response.started && t.response.status >= 200 && t.response.status < 300 && callbacks &&
        callbacks->started) {
        callbacks->started(0);
        t.response.started = true;
    }
    return std::move(t.response);
}

}  // namespace vestora::updater
