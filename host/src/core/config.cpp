#include "core/config.hpp"

#include <charconv>

namespace vestora {

std::string serialize_csp(const ContentSecurityPolicy& policy) {
    std::string out;
    for (const auto& d : policy) {
        if (!out.empty()) out += "; ";
        out += d.name;
        for (const auto& s : d.sources) {
            out += ' ';
            out += s;
        }
    }
    return out;
}

std::string origin_of(std::string_view url) {
    auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
    auto host_start = scheme_end + 3;
    auto host_end = url.find_first_of("/?#", host_start);
    if (host_end == std::string_view::npos) host_end = url.size();
    if (host_end == host_start) return {};
    return std::string(url.substr(0, host_end));
}

Status set_unresponsive_limit(AppConfig& config, std::string_view text) {
    constexpr long kLongest = 3600;
    long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || seconds < 1 ||
        seconds > kLongest)
        return Status::failure(std::string(kUnresponsiveLimitVariable) + "=\"" + std::string(text) +
                               "\" is not a whole number of seconds from 1 to " + std::to_string(kLongest) +
                               "; keeping " + std::to_string(config.page_watch.unresponsive_limit.count()) +
                               " s");
    config.page_watch.unresponsive_limit = std::chrono::seconds(seconds);
    return {};
}

AppConfig make_app_config(std::string_view api_url, std::string_view code_host_origin) {
    AppConfig c;
    const std::string ipc = c.ipc_scheme + ":";
    const std::string ipc_http = "http://ipc.localhost";
    std::vector<std::string> connect = {"'self'", ipc, ipc_http};
    if (auto api = origin_of(api_url); !api.empty()) connect.push_back(api);
    if (!code_host_origin.empty()) connect.emplace_back(code_host_origin);
    connect.insert(connect.end(), {"ws://localhost:5000", "http://localhost:5000"});
    std::vector<std::string> img = {"'self'", "https:", "data:"};
    std::vector<std::string> media = {"'self'", "https:", "data:", "blob:"};
    // A back end on plain http (the reference server on this machine) stores
    // the pictures and videos the kiosk shows: "https:" does not cover it.
    if (auto api = origin_of(api_url); api.starts_with("http://")) {
        img.push_back(api);
        media.push_back(api);
    }
    c.csp = {
        {"default-src", {"'self'", ipc, ipc_http}},
        {"img-src", std::move(img)},
        {"media-src", std::move(media)},
        {"script-src", {"'self'", "'unsafe-eval'", "'wasm-unsafe-eval'", "blob:"}},
        {"worker-src", {"'self'", "blob:"}},
        {"style-src", {"'self'", "'unsafe-inline'"}},
        {"connect-src", std::move(connect)},
        // The kiosk shows no frames: nothing foreign is ever embedded in its pages.
        {"frame-src", {"'none'"}},
    };
    return c;
}

}  // namespace vestora
