// Serving archive entries to the web engine: every request on the
// application's custom scheme (and on the loopback HTTP tool) ends here.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/archive.hpp"
#include "archive/entry_cache.hpp"
#include "core/config.hpp"

namespace vestora::archive {

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // in sending order
    std::shared_ptr<const Bytes> body;                         // never null

    // The value of the first header called `name` (ASCII case-insensitive),
    // or empty.
    std::string_view header(std::string_view name) const noexcept;
};

class PageServer {
public:
    static constexpr std::size_t kDefaultCacheBytes = std::size_t{64} << 20;

    // `origin` is the page origin the window loads from ("vestora://app");
    // it goes into Access-Control-Allow-Origin. `archive` must outlive the
    // server.
    PageServer(const Archive& archive, ContentSecurityPolicy csp, std::string origin,
               std::size_t cache_bytes = kDefaultCacheBytes);

    // Answers one request. URL forms: "vestora://app/x", "http://host:port/x"
    // or a bare path "/x"; query and fragment are ignored. GET and HEAD get
    // the same response (the transport leaves out a HEAD body); any other
    // method gets 405. Faults become status 500 with the error text.
    Response serve(std::string_view url, std::string_view method = "GET") const;

    // Bytes of decompressed entries currently held by the cache.
    std::size_t cached_bytes() const { return cache_.size_bytes(); }

private:
    Response serve_get(std::string_view url) const;
    std::shared_ptr<const Bytes> entry_bytes(std::string_view key) const;
    std::string page_policy(std::string_view page_key) const;
    Response text_response(int status, std::string text) const;

    const Archive& archive_;
    ContentSecurityPolicy csp_;
    std::string origin_;
    mutable EntryCache cache_;
};

}  // namespace vestora::archive
