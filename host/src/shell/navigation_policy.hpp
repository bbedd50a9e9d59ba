// Where the kiosk window may go. The kiosk shows its own pages and nothing
// else: a navigation of any frame to another origin (a tapped link, a form, a
// script setting the address, a redirect) is refused, and nothing ever opens a
// second window (window.open, a link with a target). On a public floor a
// stranger's page must never take the screen, the camera or the bridge. Each
// engine's shell maps its navigation requests onto these two kinds.
#pragma once

#include <string_view>

namespace vestora::shell {

enum class NavigationKind {
    InWindow,   // the kiosk window, or a frame in it, is to show another address
    NewWindow,  // a page asks for a new window or tab
};

bool allow_navigation(NavigationKind kind, std::string_view target_url, std::string_view app_origin);

// A short phrase for the diagnostics line of a refusal.
std::string_view navigation_refusal(NavigationKind kind);

}  // namespace vestora::shell
