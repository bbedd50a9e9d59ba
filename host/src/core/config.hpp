// The application configuration compiled into the kiosk host: product facts,
// the one window, the content security policy and the extension settings.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/status.hpp"

namespace vestora {

// One CSP directive: its name and its sources in order.
struct CspDirective {
    std::string name;
    std::vector<std::string> sources;
};
using ContentSecurityPolicy = std::vector<CspDirective>;

// Serialises directives as "name src src; name src".
std::string serialize_csp(const ContentSecurityPolicy& policy);

struct WindowConfig {
    std::string label = "main";
    std::string start_page = "index.html";
    std::string title = "Vestora AI Kiosk";
    double width = 800;  // initial inner size, logical pixels
    double height = 600;
    bool centered = true;
    bool fullscreen = true;
    bool decorations = false;
    bool resizable = true;
    bool always_on_top = false;
    bool focused = true;
    bool visible = true;
    // WebView2's switches; other engines map them to their own settings.
    std::string additional_browser_args =
        "--ignore-gpu-blocklist --enable-gpu --enable-webgl --enable-gpu-rasterization --use-angle=d3d11";
};

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string public_key;
    std::string windows_install_mode = "passiveMode";
};

// How the host watches the page process for a hang it will not come back from.
struct PageWatchConfig {
    // Unanswered for longer than this, the page process is ended (and so
    // reloaded by the crash recovery). Long enough for the interface's own
    // heaviest work on the page's thread (model and archive set-up takes a
    // few seconds on a slow kiosk), short enough that a shopper does not
    // walk away from a frozen screen.
    std::chrono::seconds unresponsive_limit{15};
    // How often the page is asked for a trivial answer while nobody touches it.
    std::chrono::seconds probe_interval{5};
};

// How hard the engine's page process works to stay within its memory limit.
// The engine measures the process's own (private) memory every 30 s: above
// the conservative share of the limit it drops cached resources nothing
// shows and hands freed heap back to the system; above the strict share it
// also collects the script heap and drops decoded images and caches still in
// use. The engine's own limit is the machine's memory up to 3 GB, so on a
// kiosk machine it would start only at 1 GB and hardly ever be strict, while
// the page's own memory keeps rising visit after visit. VESTORA_PAGE_MEMORY_LIMIT
// overrides `limit_mib`.
struct PageMemoryConfig {
    unsigned limit_mib = 2048;
    double conservative_share = 0.35;
    double strict_share = 0.5;
    // What the engine keeps of each visit it never gives back: after this many
    // visits the page gets a fresh process on a quiet standby (0: never).
    // VESTORA_PAGE_RENEWAL_VISITS overrides it.
    unsigned renewal_visits = 100;
};

struct AppConfig {
    std::string product_name = "Vestora AI Kiosk";
    std::string version = "2.6.3";
    std::string identifier = "com.vestora.kiosk";
    WindowConfig window;
    ContentSecurityPolicy csp;
    UpdaterConfig updater;
    // The custom scheme the archive is served on, and the page origin it gives.
    std::string scheme = "vestora";
    std::string origin = "vestora://app";
    // Scheme of the page-to-host bridge for bodies too large for script messages.
    std::string ipc_scheme = "ipc";
    PageWatchConfig page_watch;
    PageMemoryConfig page_memory;
};

// The variable the engine reads for extra switches; set before anything else.
inline constexpr std::string_view kBrowserArgsVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";

// The setting (in the kiosk's environment, /etc/default/vestora-kiosk on an
// installed kiosk) that overrides PageWatchConfig::unresponsive_limit.
inline constexpr std::string_view kUnresponsiveLimitVariable = "VESTORA_UNRESPONSIVE_LIMIT";

// Takes the unresponsive limit from `text`, whole seconds from 1 to 3600. On
// anything else `config` keeps its limit and the failure says why.
Status set_unresponsive_limit(AppConfig& config, std::string_view text);

// The setting that overrides PageMemoryConfig::limit_mib.
inline constexpr std::string_view kPageMemoryLimitVariable = "VESTORA_PAGE_MEMORY_LIMIT";

// Takes the page process's memory limit from `text`, whole MiB from 1024 to
// 65536. On anything else `config` keeps its limit and the failure says why.
Status set_page_memory_limit(AppConfig& config, std::string_view text);

// The setting that overrides PageMemoryConfig::renewal_visits.
inline constexpr std::string_view kPageRenewalVisitsVariable = "VESTORA_PAGE_RENEWAL_VISITS";

// Takes the visits after which the page gets a fresh process from `text`, a
// whole number from 0 (never) to 100000. On anything else `config` keeps its
// number and the failure says why.
Status set_page_renewal_visits(AppConfig& config, std::string_view text);

// Origin (scheme://host[:port]) of a URL; empty when it has none.
std::string origin_of(std::string_view url);

// The compiled-in configuration. `api_url` is the back end's GraphQL URL whose
// origin is allowed in connect-src; `code_host_origin` likewise.
AppConfig make_app_config(std::string_view api_url, std::string_view code_host_origin);

}  // namespace vestora
