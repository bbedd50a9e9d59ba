/*
 * Turns a request URL and method into a complete response. serve refuses other methods and turns
 * exceptions into status 500; serve_get reduces the URL to a path, resolves it to an archive key,
 * loads the bytes through the cache and sets the headers, with a policy built per page for HTML.
 * The cache is the one member that changes between requests, and it does so from const methods.
 */
#include "archive/serve.hpp"

#include <algorithm>
#include <exception>
#include <optional>

#include "archive/content_type.hpp"
#include "archive/request_path.hpp"

namespace vestora::archive {
namespace {

constexpr std::string_view kStartPage = "index.html";

bool iequals_ascii(std::string_view a, std::string_view b) noexcept {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

// The entry a request path names: the path itself, then the path as a page
// ("x.html"), as a folder ("x/index.html"), and finally the start page. The
// start page fallback serves client-side routes and unknown paths alike.
std::optional<std::string> resolve_key(const Archive& archive, std::string_view path) {
    std::string base = "/" + std::string(path);
    std::replace(base.begin(), base.end(), '\\', '/');
    // Order decides: "settings" tries "/settings", "/settings.html", "/settings/index.html", then
    // "/index.html". The result is empty only when the start page is missing too.
    for (std::string key : {base, base + ".html", base + "/index.html", "/" + std::string(kStartPage)}) {
        if (archive.find(key)) return key;
    }
    return std::nullopt;
}

std::shared_ptr<const Bytes> text_body(std::string_view text) {
    return std::make_shared<const Bytes>(text.begin(), text.end());
}

}  // namespace

// The view points into this response's headers, so it must not outlive them. A missing header and
// one with an empty value look the same.
std::string_view Response::header(std::string_view name) const noexcept {
    for (const auto& [n, v] : headers)
        if (iequals_ascii(n, name)) return v;
    return {};
}

PageServer::PageServer(const Archive& archive, ContentSecurityPolicy csp, std::string origin,
                       std::size_t cache_bytes)
    : archive_(archive), csp_(std::move(csp)), origin_(std::move(origin)), cache_(cache_bytes) {}

Response PageServer::serve(std::string_view url, std::string_view method) const {
    if (method != "GET" && method != "HEAD") {
        Response r =
            text_response(405, "method not allowed: " + std::string(method) + " (only GET and HEAD)");
        r.headers.emplace_back("Allow", "GET, HEAD");
        return r;
    }
    try {
        return serve_get(url);
    } catch (const std::exception& e) {
        return text_response(500, e.what());
    }
}

Response PageServer::serve_get(std::string_view url) const {
    std::string path = request_path(url);
    if (path.empty()) {
        path = kStartPage;
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }
    const auto key = resolve_key(archive_, path);
    if (!key) return text_response(500, "asset not found: " + path);

    Response r;
    r.body = entry_bytes(*key);
    r.headers.emplace_back("Content-Type", std::string(content_type(*r.body, path)));
    r.headers.emplace_back("Access-Control-Allow-Origin", origin_);
    // Tests the resolved key, not the path, so "/settings" served from "/settings.html" still gets
    // a policy.
    if (key->ends_with(".html")) r.headers.emplace_back("Content-Security-Policy", page_policy(*key));
    return r;
}

std::shared_ptr<const Bytes> PageServer::entry_bytes(std::string_view key) const {
    if (auto cached = cache_.find(key)) return cached;
    // The response shares ownership of the bytes, so they stay valid for it even if the cache lets
    // them go.
    return cache_.insert(key, std::make_shared<const Bytes>(archive_.read(key)));
}

// The configured policy with the page's script hashes appended to script-src
// (after 'self', added when missing), so exactly the archive's scripts and the
// page's own inline scripts may run.
std::string PageServer::page_policy(std::string_view page_key) const {
    const auto hashes = archive_.script_hashes(page_key);
    if (hashes.empty()) return serialize_csp(csp_);
    // Works on a copy: csp_ serves every page, and one page's hashes must not reach another's
    // policy.
    ContentSecurityPolicy policy = csp_;
    auto script_src = std::find_if(policy.begin(), policy.end(),
                                   [](const CspDirective& d) { return d.name == "script-src"; });
    if (script_src == policy.end()) script_src = policy.insert(policy.end(), CspDirective{"script-src", {}});
    auto& sources = script_src->sources;
    // Once script-src exists, scripts no longer fall back to default-src, so hashes without 'self'
    // would block script files from the page's own origin.
    if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) sources.emplace_back("'self'");
    sources.insert(sources.end(), hashes.begin(), hashes.end());
    return serialize_csp(policy);
}

Response PageServer::text_response(int status, std::string text) const {
    Response r;
    r.status = status;
    r.body = text_body(text);
    r.headers.emplace_back("Content-Type", "text/plain");
    r.headers.emplace_back("Access-Control-Allow-Origin", origin_);
    return r;
}

}  // namespace vestora::archive
