#include "shell/navigation_policy.hpp"

#include "core/config.hpp"

namespace vestora::shell {

bool allow_navigation(NavigationKind kind, std::string_view target_url, std::string_view app_origin) {
    if (kind == NavigationKind::NewWindow || app_origin.empty()) return false;
    // The whole origin must match: another port, host or scheme is a stranger,
    // and so is an address without one (about:blank, data:, blob:).
    return origin_of(target_url) == app_origin;
}

std::string_view navigation_refusal(NavigationKind kind) {
    return kind == NavigationKind::NewWindow ? "the kiosk opens no other windows"
                                             : "the kiosk stays on its own pages";
}

}  // namespace vestora::shell
