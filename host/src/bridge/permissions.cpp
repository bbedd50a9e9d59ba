/*
 * Decides whether a call may run, using fixed lists of shell operation names. The lists feed two
 * sets: the names the shell knows, and the smaller set the kiosk capability grants. A check first
 * asks whether the name is known, then whether the call came from the main frame, and last whether
 * a capability matches the sender and covers the command.
 */
#include "bridge/permissions.hpp"

namespace vestora::bridge {

namespace {

// Read-only window queries and the shell's internal maximise toggle.
constexpr const char* kWindowReads[] = {
    "available_monitors",
    "current_monitor",
    "primary_monitor",
    "monitor_from_point",
    "cursor_position",
    "get_all_windows",
    "inner_position",
    "outer_position",
    "inner_size",
    "outer_size",
    "scale_factor",
    "theme",
    "title",
    "is_always_on_top",
    "is_closable",
    "is_decorated",
    "is_enabled",
    "is_focused",
    "is_fullscreen",
    "is_maximizable",
    "is_maximized",
    "is_minimizable",
    "is_minimized",
    "is_resizable",
    "is_visible",
    "internal_toggle_maximize",
};

// Window operations the shell has but the kiosk never grants.
constexpr const char* kWindowWrites[] = {
    "close",
    "destroy",
    "set_fullscreen",
    "set_decorations",
    "set_resizable",
    "set_always_on_top",
    "set_always_on_bottom",
    "set_size",
    "set_min_size",
    "set_max_size",
    "set_position",
    "set_title",
    "set_focus",
    "set_icon",
    "set_skip_taskbar",
    "set_cursor_visible",
    "set_content_protected",
    "center",
    "maximize",
    "unmaximize",
    "minimize",
    "unminimize",
    "show",
    "hide",
    "start_dragging",
    "set_enabled",
};

// These names carry their family already, unlike the window lists, which get "window:" put in
// front. An entry here becomes both known and granted.
constexpr const char* kGranted[] = {
    "app:version",
    "app:name",
    "app:identifier",
    "app:bundle_type",
    "app:shell_version",
    "app:register_listener",
    "app:remove_listener",
    "event:emit",
    "event:emit_to",
    "event:listen",
    "event:unlisten",
    "webview:get_all_webviews",
    "webview:webview_position",
    "webview:webview_size",
    "webview:internal_toggle_devtools",
    "image:new",
    "image:from_bytes",
    "image:from_path",
    "image:rgba",
    "image:size",
    "menu:new",
    "menu:items",
    "menu:get",
    "tray:new",
    "tray:get_by_id",
    "path:resolve_directory",
    "path:resolve",
    "path:normalize",
    "path:join",
    "path:dirname",
    "path:extname",
    "path:basename",
    "path:is_absolute",
    "resources:close",
    "process:exit",
    "process:restart",
    "updater:check",
    "updater:download_and_install",
    "secret:protect",
    "secret:unprotect",
};

// Listing a name here makes it known without granting it, so a main-frame call gets Denied rather
// than NotFound.
constexpr const char* kRefused[] = {
    "webview:create_webview",
    "webview:set_webview_size",
    "webview:set_webview_position",
    "webview:webview_close",
    "webview:set_webview_zoom",
    "webview:print",
    "menu:popup",
    "menu:set_as_app_menu",
    "tray:set_icon",
    "tray:remove_by_id",
    "app:set_theme",
    "app:app_hide",
    "app:app_show",
    "app:set_dock_visibility",
};

}  // namespace

// The set is built on the first call and shared afterwards. Its std::less<> comparator lets check
// look up a string_view without building a string.
const std::set<std::string, std::less<>>& shell_operations() {
    static const auto ops = [] {
        std::set<std::string, std::less<>> s;
        for (auto* op : kWindowReads) s.insert(std::string("window:") + op);
        for (auto* op : kWindowWrites) s.insert(std::string("window:") + op);
        for (auto* op : kGranted) s.insert(op);
        for (auto* op : kRefused) s.insert(op);
        return s;
    }();
    return ops;
}

// Leaves out kWindowWrites and kRefused: "window:title" is granted, while "window:close" is known
// but denied. The origin is later compared as an exact string, so it must be spelled just as
// senders report it.
Capability kiosk_capability(std::string_view app_origin) {
    Capability c;
    c.identifier = "default";
    c.windows = {"main"};
    c.origins = {std::string(app_origin)};
    for (auto* op : kWindowReads) c.operations.insert(std::string("window:") + op);
    for (auto* op : kGranted) c.operations.insert(op);
    return c;
}

PermissionCheck::PermissionCheck(std::vector<Capability> capabilities)
    : capabilities_(std::move(capabilities)) {}

Decision PermissionCheck::check(std::string_view command, const Sender& sender,
                                bool is_program_command) const {
    // Program commands are not in the shell's set, so they skip this test. It runs before the
    // frame test, so an unknown name gives NotFound from a nested frame too.
    if (!is_program_command && !shell_operations().contains(command)) {
        return {Verdict::NotFound, "command " + std::string(command) + " not found"};
    }
    // A call from a nested frame, or one not made through the page's bridge,
    // is refused whatever window and address it arrives with.
    if (sender.frame != Frame::Main) {
        return {Verdict::Denied,
                std::string(command) +
                    " not allowed: calls are taken only from the main frame of the kiosk page"};
    }
    // Affects only which refusal text is returned: an unmatched sender, or a matched sender
    // without the grant.
    bool sender_known = false;
    for (const auto& cap : capabilities_) {
        // Window and origin must both match within the same capability; a window from one and an
        // origin from another do not combine.
        if (!cap.windows.contains(sender.window) || !cap.origins.contains(sender.origin)) continue;
        sender_known = true;
        // A matching capability that lacks the operation does not end the search, so a later one
        // can still grant it. With an empty list nothing is allowed, program commands included.
        if (is_program_command || cap.operations.contains(command)) return {Verdict::Allowed, {}};
    }
    if (!sender_known) {
        return {Verdict::Denied, std::string(command) + " not allowed: no capability for window `" +
                                     sender.window + "` and origin `" + sender.origin + "`"};
    }
    return {Verdict::Denied, std::string(command) + " not allowed on window `" + sender.window +
                                 "`: the kiosk's permissions do not grant it"};
}

}  // namespace vestora::bridge
