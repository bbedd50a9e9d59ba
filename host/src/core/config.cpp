#include "core/config.hpp"

#include <charconv>
#include <optional>

namespace vestora {

std::string serialize_csp(const ContentSecurityPolicy& policy) {
    std::string out;
    for (const auto& d : policy) {
        // The separator goes in front of each directive but the first, so none trails: a with x
        // and y, then b without sources, gives "a x y; b".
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

namespace {

// A setting's text as a whole number from `lowest` to `highest`; nothing on
// anything else (empty, signs, spaces, units, fractions, out of range).
std::optional<long> whole_number(std::string_view text, long lowest, long highest) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "15s" parses as 15 and fails only
    // on the end check. It accepts a minus sign; the lower bound, positive in both callers,
    // rejects that.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < lowest ||
        value > highest)
        return std::nullopt;
    return value;
}

Status not_whole(std::string_view variable, std::string_view text, std::string_view what, long lowest,
                 long highest, std::string_view keeping) {
    return Status::failure(std::string(variable) + "=\"" + std::string(text) + "\" is not a whole number of " +
                           std::string(what) + " from " + std::to_string(lowest) + " to " +
                           std::to_string(highest) + "; keeping " + std::string(keeping));
}

}  // namespace

Status set_unresponsive_limit(AppConfig& config, std::string_view text) {
    constexpr long kLongest = 3600;
    const auto seconds = whole_number(text, 1, kLongest);
    if (!seconds)
        return not_whole(kUnresponsiveLimitVariable, text, "seconds", 1, kLongest,
                         std::to_string(config.page_watch.unresponsive_limit.count()) + " s");
    config.page_watch.unresponsive_limit = std::chrono::seconds(*seconds);
    return {};
}

Status set_page_memory_limit(AppConfig& config, std::string_view text) {
    constexpr long kLeast = 1024, kMost = 65536;
    const auto mib = whole_number(text, kLeast, kMost);
    if (!mib)
        return not_whole(kPageMemoryLimitVariable, text, "MiB", kLeast, kMost,
                         std::to_string(config.page_memory.limit_mib) + " MiB");
    config.page_memory.limit_mib = static_cast<unsigned>(*mib);
    return {};
}

Status set_page_renewal_visits(AppConfig& config, std::string_view text) {
    constexpr long kMost = 100000;
    const auto visits = whole_number(text, 0, kMost);
    if (!visits)
        return not_whole(kPageRenewalVisitsVariable, text, "visits", 0, kMost,
                         std::to_string(config.page_memory.renewal_visits) + " visits");
    config.page_memory.renewal_visits = static_cast<unsigned>(*visits);
    return {};
}

AppConfig make_app_config(std::string_view api_url, std::string_view code_host_origin) {
    AppConfig c;
    // A CSP scheme source needs its trailing colon: "ipc" becomes "ipc:".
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
    // img, media and connect are moved from here, so every source must be added to them before
    // this statement.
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
