/*
 * Runs the kiosk's single GTK window with its WebKitGTK view and connects the page to the bridge.
 * run prepares the environment, builds a GtkShell, lets the start-up hook use it and turns the
 * main loop until exit, restart or the window's destruction ends it. Page calls arrive through the
 * IPC scheme or as script messages; both get their sender from sender_of_call and go to the
 * Bridge, which has the GtkShell as its host for shell operations. Engine signals and timers feed
 * the hang watch, the crash recovery and the camera log, and share view_, window_ and the stored
 * source ids.
 */
#include "shell/webkitgtk/webkitgtk_shell.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>
// Xlib defines Status as a macro; the shell has a type of that name.
#undef Status
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>

#include "archive/serve.hpp"
#include "bridge/frame_key.hpp"
#include "shell/allocator_arenas.hpp"
#include "shell/bridge_injection.hpp"
#include "shell/bridge_script.hpp"
#include "shell/crash_recovery.hpp"
#include "shell/device_permissions.hpp"
#include "shell/hang_watch.hpp"
#include "shell/navigation_policy.hpp"
#include "shell/page_events.hpp"
#include "shell/render_device.hpp"

namespace vestora::shell::webkitgtk {

namespace {

using nlohmann::json;

// Describes a monitor for the page. GDK measures in application pixels, so position and size are
// multiplied by the scale: a geometry of 1920 by 1080 at scale 2 is reported as 3840 by 2160.
// monitor_info does the same sum for the host's side, so the two have to change together.
json monitor_json(GdkMonitor* monitor) {
    GdkRectangle geo;
    gdk_monitor_get_geometry(monitor, &geo);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    return {
        {"name", model ? model : ""},
        {"position", {{"x", geo.x * scale}, {"y", geo.y * scale}}},
        {"size", {{"width", geo.width * scale}, {"height", geo.height * scale}}},
        {"scaleFactor", scale},
    };
}

MonitorInfo monitor_info(GdkMonitor* monitor) {
    GdkRectangle geo;
    gdk_monitor_get_geometry(monitor, &geo);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    MonitorInfo m;
    // The model can be null, and a std::string must not be built from a null pointer.
    m.name = model ? model : "";
    m.x = geo.x * scale;
    m.y = geo.y * scale;
    m.width = static_cast<uint32_t>(geo.width * scale);
    m.height = static_cast<uint32_t>(geo.height * scale);
    m.scale_factor = scale;
    return m;
}

// Quotes text as a JSON string, which also serves as a JavaScript literal, so deliver_event can
// paste it into a script. Bytes that are not valid UTF-8 become the replacement character instead
// of making dump throw.
std::string json_string(std::string_view s) {
    return json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace);
}

class GtkShell;

// Carries out window operations on a GtkWindow it only points to. GTK owns the window, and
// GtkShell drops this wrapper in the window's "destroy" handler, so the two go together.
class GtkKioskWindow final : public Window {
public:
    GtkKioskWindow(std::string label, GtkWindow* window) : label_(std::move(label)), window_(window) {}
    const std::string& label() const override { return label_; }
    Status apply(const WindowOp& op) override;
    GtkWindow* gtk() const { return window_; }
    // The last request, not the window manager's answer. window_query combines it with GDK's
    // state, which may lack the full-screen bit when no window manager is there to set it.
    bool fullscreen = false;
    bool keep_above = false;

private:
    std::string label_;
    GtkWindow* window_;
};

// Without a window manager (a bare X session, common on kiosks) nobody honours
// the full-screen request: cover the monitor ourselves.
void cover_monitor_without_window_manager(GtkWindow* window) {
    GdkScreen* screen = gtk_window_get_screen(window);
    // Nothing is needed on a display that is not X11, nor where the window manager advertises the
    // full-screen hint and so honours gtk_window_fullscreen itself.
    if (!GDK_IS_X11_SCREEN(screen) || gdk_x11_screen_supports_net_wm_hint(
                                          screen, gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN")))
        return;
    GdkDisplay* display = gdk_screen_get_display(screen);
    // A window not yet realised has no GdkWindow, as when create applies full screen before
    // showing it. The primary monitor stands in then, and the first monitor when none is marked
    // primary.
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                                     : gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle geo;
    gdk_monitor_get_geometry(monitor, &geo);
    // GTK moves and resizes in application pixels, the unit of the geometry, so no scale factor is
    // applied here, unlike in monitor_info.
    gtk_window_move(window, geo.x, geo.y);
    gtk_window_resize(window, geo.width, geo.height);
}

// Maps each operation to its GTK call. Several of these are requests that a window manager carries
// out later or not at all, so success means that the request was made, not that the window already
// has its new state. Failures are a size that is not positive and a centring without any monitor.
Status GtkKioskWindow::apply(const WindowOp& op) {
    using K = WindowOp::Kind;
    switch (op.kind) {
        case K::SetFullscreen:
            if (op.flag) {
                gtk_window_fullscreen(window_);
                cover_monitor_without_window_manager(window_);
            } else {
                gtk_window_unfullscreen(window_);
            }
            fullscreen = op.flag;
            break;
        case K::SetDecorations:
            gtk_window_set_decorated(window_, op.flag);
            break;
        case K::SetResizable:
            gtk_window_set_resizable(window_, op.flag);
            break;
        case K::SetAlwaysOnTop:
            gtk_window_set_keep_above(window_, op.flag);
            keep_above = op.flag;
            break;
        case K::SetInnerSize: {
            // Sizes are rounded to whole pixels before the check: 1079.6 becomes 1080, while 0.4
            // becomes 0 and is refused.
            const int w = static_cast<int>(std::lround(op.size.width));
            const int h = static_cast<int>(std::lround(op.size.height));
            if (w <= 0 || h <= 0) return Status::failure("invalid window size " + describe(op));
            // The default size serves a window not yet shown and is what Center reads first; the
            // resize changes one already on screen.
            gtk_window_set_default_size(window_, w, h);
            gtk_window_resize(window_, w, h);
            break;
        }
        case K::Center: {
            GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
            GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
            GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                                             : gdk_display_get_primary_monitor(display);
            if (!monitor) monitor = gdk_display_get_monitor(display, 0);
            if (!monitor) return Status::failure("cannot centre the window: no monitor");
            GdkRectangle geo;
            // The work area leaves out panels and docks. In an area of 1920 by 1080 at 0,0 a
            // window of 800 by 600 goes to 560,240.
            gdk_monitor_get_workarea(monitor, &geo);
            int w = 0, h = 0;
            // GTK gives -1 where no default size was set; the current size is used then.
            gtk_window_get_default_size(window_, &w, &h);
            if (w <= 0 || h <= 0) gtk_window_get_size(window_, &w, &h);
            gtk_window_move(window_, geo.x + (geo.width - w) / 2, geo.y + (geo.height - h) / 2);
            break;
        }
    }
    return {};
}

// Bridge-facing part of the shell: window queries, events, extensions.
class GtkShell final : public App, public bridge::ShellHost {
public:
    GtkShell(const AppContext& context, const RunOptions& options);
    ~GtkShell() override;

    bool create();  // builds the engine context, the view and the window
    RunOutcome run_loop();

    // App
    Window* window(std::string_view label) override {
        // The pointer is good only until the window is destroyed, so ask again rather than keep
        // it. Another label, or a window already gone, gives null.
        return window_ && label == window_->label() ? window_.get() : nullptr;
    }
    std::variant<std::optional<MonitorInfo>, std::string> primary_monitor() override;
    Status register_extension(std::unique_ptr<Extension> extension) override;
    void exit(int code) override;
    void restart() override;
    void emit(std::string_view event, std::string_view payload_json) override {
        deliver_event(std::string(event), payload_json);
    }

    // ShellHost
    bridge::Reply run(std::string_view operation, std::string_view args_json,
                      bridge::ArgDecoder& args) override;

private:
    static void on_app_scheme(WebKitURISchemeRequest* request, gpointer self);
    static void on_ipc_scheme(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                          gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create_view(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    // Whether the window may go to `uri`; a refusal is logged.
    bool allow(NavigationKind kind, const char* uri) const;
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                          gpointer self);
    static gboolean on_crash_retry(gpointer self);
    static gboolean on_renewal_due(gpointer self);
    static void on_responsiveness(WebKitWebView* view, GParamSpec*, gpointer self);
    static gboolean on_hang_watch_tick(gpointer self);
    static void on_probe_answer(GObject* view, GAsyncResult* result, gpointer ticket);
    // Asks the page for a trivial answer; the engine itself then also times it.
    void send_probe();
    static void on_camera_capture_state(WebKitWebView* view, GParamSpec*, gpointer self);
    static gboolean on_camera_check(gpointer self);
    // Logs the camera's state when it differs from the last one logged.
    void check_camera_state();
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

    // The sender of a call from `view` that presented `key`.
    bridge::Sender sender_of_call(WebKitWebView* view, std::string_view key) const;
    bridge::Reply window_query(std::string_view op, std::string_view args_json);
    bridge::Reply event_operation(std::string_view op, std::string_view args_json);
    void deliver_event(const std::string& event, std::string_view payload_json);
    void quit_loop();
    std::string start_uri() const { return context_.config.origin + "/" + context_.config.window.start_page; }
    void cancel_crash_retry();

    // Held by reference, so the caller's context has to outlive the shell.
    const AppContext& context_;
    RunOptions options_;
    archive::PageServer server_;
    std::unique_ptr<bridge::Bridge> bridge_;
    // Made once per shell. create writes it into the injected script and sender_of_call checks
    // calls against it, so the same key holds through reloads and new page processes.
    const bridge::MainFrameKey frame_key_ = bridge::MainFrameKey::generate();
    ExtensionRegistry extensions_;

    WebKitWebContext* web_context_ = nullptr;
    // Borrowed: the window's container owns the view. The window's "destroy" handler sets this to
    // null, which is what the timers test before they touch it.
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<GtkKioskWindow> window_;
    GMainLoop* loop_ = nullptr;
    // Stays at code 0 without a restart when the window is simply closed; exit and restart fill it
    // in before they stop the loop.
    RunOutcome outcome_;
    CrashRecovery crash_recovery_{[] { return CrashRecovery::Clock::now(); }};
    // For this and the other source ids, zero means that nothing is pending. A callback that ends
    // its own source has to clear the id, or the destructor would remove a source GLib no longer
    // knows.
    guint crash_retry_source_ = 0;  // the pending retry from the failure page
    WebKitMediaCaptureState camera_state_ = WEBKIT_MEDIA_CAPTURE_STATE_NONE;  // as last logged
    guint camera_check_source_ = 0;  // looks again while the camera is held
    HangWatch hang_watch_;
    guint hang_watch_source_ = 0;
    PageEvents page_events_;  // the page's listeners, and the renewal's count
    guint renewal_source_ = 0;  // the renewal asked for, run once the bridge call has returned
    // Expires with the shell: a probe's late answer then finds nobody to tell.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The bridge is built in the body because it takes the shell itself as its host, and by then every
// member is initialised. No widget is made here; create does that and can report failure.
GtkShell::GtkShell(const AppContext& context, const RunOptions& options)
    : context_(context),
      options_(options),
      server_(*context.archive, context.config.csp, context.config.origin),
      hang_watch_([] { return HangWatch::Clock::now(); },
                  {.unresponsive_limit = context.config.page_watch.unresponsive_limit,
                   .probe_interval = context.config.page_watch.probe_interval}),
      page_events_(context.config.page_memory.renewal_visits) {
    bridge_ = std::make_unique<bridge::Bridge>(context.config, bridge::PermissionCheck(context.capabilities),
                                               *this);
}

// The order matters. The timers carry a plain pointer to the shell, so they are removed first.
// Destroying the window then runs its "destroy" handler, which empties window_ and view_ and asks
// the loop to stop, so the loop may be released only after that. A window closed earlier has left
// window_ empty and is not destroyed twice.
GtkShell::~GtkShell() {
    cancel_crash_retry();
    if (camera_check_source_ != 0) g_source_remove(camera_check_source_);
    if (hang_watch_source_ != 0) g_source_remove(hang_watch_source_);
    if (renewal_source_ != 0) g_source_remove(renewal_source_);
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_->gtk()));
    if (web_context_) g_object_unref(web_context_);
    if (loop_) g_main_loop_unref(loop_);
}

// Builds things in the order they depend on each other: the context with its schemes, the
// settings, the content manager with the bridge script, the view with its signals, the window, and
// last the first page load. It returns false only when the bridge script has no place for its key;
// the destructor then frees the context.
bool GtkShell::create() {
    const AppConfig& cfg = context_.config;
    // The engine's profile (local storage, IndexedDB, caches) lives in a fixed
    // folder named by the identifier, so the interface's state survives
    // restarts and updates.
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), cfg.identifier.c_str(), nullptr);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), cfg.identifier.c_str(), nullptr);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
    g_free(data_dir);
    g_free(cache_dir);
    // A context takes its data manager and memory settings only at construction, so both are
    // prepared before g_object_new. The context keeps what it needs of them, and the local ones
    // are released right after.
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(memory, cfg.page_memory.limit_mib);
    webkit_memory_pressure_settings_set_conservative_threshold(memory, cfg.page_memory.conservative_share);
    webkit_memory_pressure_settings_set_strict_threshold(memory, cfg.page_memory.strict_share);
    web_context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                   "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    g_object_unref(data);
    // One page of one application all day, not a browser's tabs: size the
    // engine's caches for that. The default web-browser model keeps up to
    // 64 MB of decoded resources nothing shows any more (each full-screen
    // picture of a visit is 8 MB decoded) and a 1 GB disk cache; this one
    // keeps 24 MB and 75 MB.
    webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);

    // Both schemes have to be known before the view loads its first page. The handlers receive the
    // bare shell pointer and no destroy notification, so the shell has to live as long as requests
    // can arrive.
    webkit_web_context_register_uri_scheme(web_context_, cfg.scheme.c_str(), on_app_scheme, this, nullptr);
    webkit_web_context_register_uri_scheme(web_context_, cfg.ipc_scheme.c_str(), on_ipc_scheme, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    // Secure keeps requests to these schemes from being blocked as mixed content. CORS-enabled
    // lets the page fetch from the IPC scheme, which is another origin than its own.
    for (const std::string* scheme : {&cfg.scheme, &cfg.ipc_scheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme->c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme->c_str());
    }

    // Automation has to be allowed on the context and also set on the view when that is
    // constructed below. Without the option both stay off.
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(web_context_, TRUE);
        g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }

    WebKitSettings* settings = webkit_settings_new();
    // GPU rasterisation and WebGL on, as the WebView2 switches ask of that engine.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    webkit_settings_set_enable_webgl(settings, TRUE);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_mediasource(settings, TRUE);
    webkit_settings_set_enable_media(settings, TRUE);
    // Together with the autoplay policy further down this lets sound and video start without a
    // tap, which nobody is there to give on standby.
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, options_.automation);
    // Diagnostics of the interface go to the console; keep them in the
    // kiosk's output (and so in the system journal).
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_enable_mock_capture_devices(settings, options_.mock_capture_devices);
    // requestIdleCallback is behind a feature flag in this engine.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    // The feature is looked up by name at run time. An engine whose list lacks it matches nothing,
    // and creation goes on without it.
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (g_strcmp0(webkit_feature_get_identifier(feature), "RequestIdleCallback") == 0)
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
    webkit_feature_list_unref(features);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The name has to agree with the signal detail on the next line and with the entry the page
    // uses under window.webkit.messageHandlers. The form with a reply gives the page a promise,
    // which on_script_message settles.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "vestora", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::vestora", G_CALLBACK(on_script_message),
                     this);
    // The bridge goes into the main frame of our own pages only.
    const std::string bridge_source = bridge_script(kBridgeScript, frame_key_);
    // An empty source means that the key could not be placed, and the window is not built without
    // its bridge. The view does not exist yet, so only the two local references are dropped here.
    if (bridge_source.empty()) {
        std::fprintf(stderr, "[Bridge] the bridge script has no place for its key\n");
        g_object_unref(settings);
        g_object_unref(content);
        return false;
    }
    // The allow list needs its closing null. Injection at document start puts the bridge in place
    // before the page's own scripts run, so they can call it from their first line.
    const std::string bridge_pages = bridge_page_pattern(cfg.origin);
    const char* const bridge_allow_list[] = {bridge_pages.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(bridge_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

    // The context, the content manager and the automation flag can be set only at construction, so
    // they go in here and not through setters later. The view starts with a floating reference
    // that gtk_container_add takes over, which leaves the window as its owner.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "settings",
                                         settings, "user-content-manager", content, "website-policies",
                                         policies, "is-controlled-by-automation",
                                         options_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(policies);
    g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create_view), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(view_, "notify::camera-capture-state", G_CALLBACK(on_camera_capture_state), this);
    g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness), this);
    // The engine only times the page while it waits for an answer (input,
    // some loads): a kiosk nobody touches is asked on this timer instead.
    hang_watch_source_ = g_timeout_add_seconds(1, on_hang_watch_tick, this);
    if (options_.automation) {
        // A WebDriver session closes its browsing context at its end. Pages
        // themselves can never close the kiosk window.
        g_signal_connect_swapped(view_, "close", G_CALLBACK(+[](GtkShell* self) {
                                     // Destroying the window leads to the "destroy" handler below,
                                     // so the end of a session stops the loop like any other
                                     // close. The test covers a window that is already gone.
                                     if (self->window_) gtk_widget_destroy(GTK_WIDGET(self->window_->gtk()));
                                 }),
                                 this);
    }

    const WindowConfig& wc = cfg.window;
    GtkWidget* gtk_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(gtk_window), wc.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(gtk_window), static_cast<int>(wc.width),
                                static_cast<int>(wc.height));
    if (wc.centered) gtk_window_set_position(GTK_WINDOW(gtk_window), GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(GTK_WINDOW(gtk_window), wc.decorations);
    gtk_window_set_resizable(GTK_WINDOW(gtk_window), wc.resizable);
    gtk_window_set_keep_above(GTK_WINDOW(gtk_window), wc.always_on_top);
    gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(view_));
    window_ = std::make_unique<GtkKioskWindow>(wc.label, GTK_WINDOW(gtk_window));
    // Done before the window is shown, so that it can open full-screen instead of first appearing
    // at its default size.
    if (wc.fullscreen) window_->apply({WindowOp::Kind::SetFullscreen, true});
    // Closing the window (it is closable) ends the event loop like an exit with 0.
    g_signal_connect_swapped(gtk_window, "destroy", G_CALLBACK(+[](GtkShell* self) {
                                 // Both pointers are cleared because the widgets are going: timers
                                 // that fire later find no view and leave it alone, and window
                                 // queries answer that the window is gone.
                                 self->window_.reset();
                                 self->view_ = nullptr;
                                 self->quit_loop();
                             }),
                             this);
    if (wc.visible) gtk_widget_show_all(gtk_window);
    if (wc.focused) gtk_widget_grab_focus(GTK_WIDGET(view_));

    // Comes last, with the signals connected, so that even this first load passes through
    // on_decide_policy and an early end of the page process is noticed.
    webkit_web_view_load_uri(view_, start_uri().c_str());
    return true;
}

// Blocks until quit_loop is called. outcome_ is read only after the loop has stopped, so exit and
// restart have to store it before they quit.
RunOutcome GtkShell::run_loop() {
    loop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop_);
    return outcome_;
}

// Can be called with no loop, as when the destructor destroys the window of a shell whose start-up
// hook failed; it then does nothing.
void GtkShell::quit_loop() {
    if (loop_ && g_main_loop_is_running(loop_)) g_main_loop_quit(loop_);
}

// Keeps three results apart: an error text without a display, an empty optional when no monitor is
// marked primary, and the monitor itself. Unlike the full-screen code it does not fall back to the
// first monitor but leaves that choice to the caller.
std::variant<std::optional<MonitorInfo>, std::string> GtkShell::primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::string("failed to get the primary monitor: no display");
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) return std::optional<MonitorInfo>{};
    return std::optional<MonitorInfo>(monitor_info(monitor));
}

Status GtkShell::register_extension(std::unique_ptr<Extension> extension) {
    return extensions_.add(std::move(extension));
}

void GtkShell::exit(int code) {
    outcome_ = {code, false};
    quit_loop();
}

void GtkShell::restart() {
    outcome_ = {0, true};
    quit_loop();
}

// Describes who is calling, for the bridge to judge. The window label is filled in only for the
// kiosk's own view while its window exists, the origin comes from the address the view shows, and
// the frame from the key presented. A call without a view gets no label and an empty origin.
bridge::Sender GtkShell::sender_of_call(WebKitWebView* view, std::string_view key) const {
    bridge::Sender sender;
    if (view && view == view_ && window_) sender.window = window_->label();
    // The engine names neither the sending frame nor its address: the key
    // tells the main frame's bridge from anything else, and the main frame's
    // address is the view's.
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    sender.origin = uri ? origin_of(uri) : "";
    sender.frame = frame_key_.frame_of(key);
    return sender;
}

// Answers a request for a page resource. The PageServer settles status, headers and body, and this
// function translates them into WebKit and Soup objects. A request that names no method counts as
// GET.
void GtkShell::on_app_scheme(WebKitURISchemeRequest* request, gpointer p) {
    auto* self = static_cast<GtkShell*>(p);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    archive::Response response =
        self->server_.serve(webkit_uri_scheme_request_get_uri(request), method ? method : "GET");

    // The body stays owned by the server's shared buffer until the engine is done with it.
    auto* keep = new std::shared_ptr<const std::vector<uint8_t>>(response.body);
    const void* data = response.body ? response.body->data() : nullptr;
    const gsize size = response.body ? response.body->size() : 0;
    // A heap copy of the shared pointer travels with the bytes, and the free function deletes it
    // when they are released. The body is thus handed over without being copied and stays valid
    // after response goes out of scope. Without a body the size is 0 and the copy holds null.
    GBytes* bytes = g_bytes_new_with_free_func(
        data, size, [](gpointer k) { delete static_cast<std::shared_ptr<const std::vector<uint8_t>>*>(k); },
        keep);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);

    WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
        // The response's own content type is also needed for streaming compilation.
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
            webkit_uri_scheme_response_set_content_type(reply, value.c_str());
    }
    // The reply takes over the headers, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(reply, headers);
    webkit_uri_scheme_request_finish_with_response(request, reply);
    g_object_unref(reply);
}

namespace {

// Finishes an IPC request with a JSON body. g_bytes_new copies the text, so the caller's string
// may go as soon as this returns. The page's origin differs from that of the IPC scheme, and
// without the allow-origin header the engine would not let the page read the answer. no-store
// keeps replies out of the caches.
void finish_ipc(WebKitURISchemeRequest* request, const std::string& origin, const std::string& body,
                guint status) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(reply, status, nullptr);
    webkit_uri_scheme_response_set_content_type(reply, "application/json");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "application/json");
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(reply, headers);
    webkit_uri_scheme_request_finish_with_response(request, reply);
    g_object_unref(reply);
}

// Collects a stream into one string. A null stream, as from a request without a body, gives an
// empty string.
std::string read_all(GInputStream* stream) {
    std::string out;
    if (!stream) return out;
    // Large calls carry camera frames of tens of megabytes: read in big steps.
    constexpr size_t kStep = 1 << 20;
    for (;;) {
        const size_t used = out.size();
        out.resize(used + kStep);
        const gssize n = g_input_stream_read(stream, out.data() + used, kStep, nullptr, nullptr);
        // A read may bring fewer bytes than asked for, so the string is cut back to what arrived.
        // With 300 bytes held and 200 read, it grows to 300 plus 1 MiB and shrinks to 500. At the
        // end n is 0 and the whole step is cut off again; max keeps a negative result from eating
        // into bytes already read.
        out.resize(used + static_cast<size_t>(std::max<gssize>(n, 0)));
        if (n <= 0) break;
    }
    return out;
}

}  // namespace

// Handles a bridge call made as a request: the command is the path, the key comes from the address
// and the arguments are the body. The bridge answers before this returns, on the main loop's
// thread. A command that fails still gets status 200 with the error inside the envelope; 405 is
// kept for a wrong method.
void GtkShell::on_ipc_scheme(WebKitURISchemeRequest* request, gpointer p) {
    auto* self = static_cast<GtkShell*>(p);
    const std::string& origin = self->context_.config.origin;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || g_strcmp0(method, "POST") != 0) {
        finish_ipc(request, origin, bridge::Reply::error("bridge calls must be POST requests").envelope(),
                   405);
        return;
    }
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    bridge::Sender sender = self->sender_of_call(webkit_uri_scheme_request_get_web_view(request),
                                                 bridge::key_of_request(uri ? uri : ""));
    // The page's origin as the engine states it must agree with the view's.
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    // A request whose stated origin differs from the page's (a sandboxed or
    // foreign frame) is judged by the stated one.
    const char* claimed = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    if (claimed && sender.origin != claimed) sender.origin = claimed;

    const char* path = webkit_uri_scheme_request_get_path(request);
    // The leading slash is dropped and escapes are decoded, so "/event%3Alisten" gives
    // "event:listen". A broken escape yields null, which is answered below as a malformed call.
    gchar* command = g_uri_unescape_string(path && path[0] == '/' ? path + 1 : (path ? path : ""), nullptr);
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    const std::string args = read_all(body);
    if (body) g_object_unref(body);
    bridge::Reply reply = command ? self->bridge_->handle(command, args, sender)
                                  : bridge::Reply::error("malformed bridge call: bad command name");
    g_free(command);
    finish_ipc(request, origin, reply.envelope(), 200);
}

// The second way into the bridge: the page posts an object with cmd, args and key, and the
// envelope text settles its promise. The signal does not name the view, so view_ is taken as the
// sender's, and the key has to tell the main frame from others.
gboolean GtkShell::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                     WebKitScriptMessageReply* reply, gpointer p) {
    auto* self = static_cast<GtkShell*>(p);
    JSCContext* js = jsc_value_get_context(message);
    bridge::Reply answer;
    // A property missing from an object comes back as an undefined value, not as null, so the
    // string tests below are what catch it. Null here means that the message was no object at all.
    JSCValue* cmd = jsc_value_is_object(message) ? jsc_value_object_get_property(message, "cmd") : nullptr;
    JSCValue* args = jsc_value_is_object(message) ? jsc_value_object_get_property(message, "args") : nullptr;
    JSCValue* key = jsc_value_is_object(message) ? jsc_value_object_get_property(message, "key") : nullptr;
    if (!cmd || !args || !jsc_value_is_string(cmd) || !jsc_value_is_string(args)) {
        answer = bridge::Reply::error("malformed bridge call: expected {cmd: string, args: JSON text}");
    } else {
        gchar* cmd_text = jsc_value_to_string(cmd);
        gchar* args_text = jsc_value_to_string(args);
        // A missing key does not make the call malformed. It goes on as an empty one, and
        // sender_of_call derives the frame from that.
        gchar* key_text = key && jsc_value_is_string(key) ? jsc_value_to_string(key) : nullptr;
        answer = self->bridge_->handle(cmd_text, args_text,
                                       self->sender_of_call(self->view_, key_text ? key_text : ""));
        g_free(cmd_text);
        g_free(args_text);
        g_free(key_text);
    }
    if (cmd) g_object_unref(cmd);
    if (args) g_object_unref(args);
    if (key) g_object_unref(key);
    JSCValue* value = jsc_value_new_string(js, answer.envelope().c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

// Sorts the engine's permission request into a DeviceRequest and lets grant_device_request decide
// by that kind, the origin the view shows and the kiosk's own origin. Requests of no listed type
// stay Other and are judged by the same call. Each answer is logged, and TRUE tells the engine
// that the request was dealt with here.
gboolean GtkShell::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer p) {
    auto* self = static_cast<GtkShell*>(p);
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    const std::string origin = uri ? origin_of(uri) : "";
    DeviceRequest kind = DeviceRequest::Other;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // One request can ask for camera and microphone together, so all three flags are passed on
        // and capture_request reduces them to one kind.
        kind = capture_request({.video = webkit_user_media_permission_is_for_video_device(media) != FALSE,
                                .audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
                                .display = webkit_user_media_permission_is_for_display_device(media) != FALSE});
    } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        kind = DeviceRequest::DeviceList;
    } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
        kind = DeviceRequest::Position;
    }
    const bool grant = grant_device_request(kind, origin, self->context_.config.origin);
    std::fprintf(stderr, "[Permission] %s for %s: %s\n", std::string(device_request_name(kind)).c_str(),
                 origin.empty() ? "(no page)" : origin.c_str(), grant ? "granted" : "denied");
    grant ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
    return TRUE;
}

// Translates the engine's decision types into a NavigationKind and lets allow judge the address. A
// refused decision is ignored, so the present page stays. TRUE says that the decision was made
// here, while FALSE leaves it to the engine.
gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer p) {
    auto* self = static_cast<GtkShell*>(p);
    NavigationKind kind;
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: kind = NavigationKind::InWindow; break;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: kind = NavigationKind::NewWindow; break;
    default: return FALSE;  // responses: the engine's own handling
    }
    // The cast holds for both types, since a new-window decision is a navigation policy decision
    // too. Without a request the address is passed as null, which allow can take.
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    self->allow(kind, request ? webkit_uri_request_get_uri(request) : nullptr)
        ? webkit_policy_decision_use(decision)
        : webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* GtkShell::on_create_view(WebKitWebView*, WebKitNavigationAction* action, gpointer p) {
    // window.open reaches the shell here, without a policy decision first.
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    // Called for its log line. The result is not used, because null is returned either way and the
    // engine then opens no view.
    static_cast<GtkShell*>(p)->allow(NavigationKind::NewWindow,
                                     request ? webkit_uri_request_get_uri(request) : nullptr);
    return nullptr;
}

// Both navigation callbacks end here, so their refusals read alike in the log. The policy gets an
// empty address in place of null.
bool GtkShell::allow(NavigationKind kind, const char* uri) const {
    if (allow_navigation(kind, uri ? uri : "", context_.config.origin)) return true;
    std::fprintf(stderr, "[Navigation] refused %s: %s\n", uri && *uri ? uri : "(no address)",
                 std::string(navigation_refusal(kind)).c_str());
    return false;
}

void GtkShell::on_camera_capture_state(WebKitWebView*, GParamSpec*, gpointer p) {
    static_cast<GtkShell*>(p)->check_camera_state();
}

// Runs once a second while the camera is held. When the camera is free it ends itself and clears
// the id, so that check_camera_state can start a new timer for the next use.
gboolean GtkShell::on_camera_check(gpointer p) {
    auto* self = static_cast<GtkShell*>(p);
    self->check_camera_state();
    if (self->camera_state_ != WEBKIT_MEDIA_CAPTURE_STATE_NONE) return G_SOURCE_CONTINUE;
    self->camera_check_source_ = 0;
    return G_SOURCE_REMOVE;
}

void GtkShell::check_camera_state() {
    // Whether the page holds the camera: a line for the store's IT (and the
    // tests) each time that changes, so a camera left open shows in the log.
    // The engine announces a change only when the page has no other media
    // state or still has a camera: a camera given back while a video or music
    // plays (standby's loop) goes unannounced. So while the camera is held,
    // its state is also read once a second.
    const WebKitMediaCaptureState now = view_ ? webkit_web_view_get_camera_capture_state(view_)
                                              : WEBKIT_MEDIA_CAPTURE_STATE_NONE;
    // The comparison with the last logged state keeps the signal and the timer from logging one
    // change twice. Going from active to muted to none prints "in use", "paused" and "released". A
    // view already gone counts as released.
    if (now != camera_state_) {
        const char* state = "released";
        switch (now) {
        case WEBKIT_MEDIA_CAPTURE_STATE_ACTIVE: state = "in use"; break;
        case WEBKIT_MEDIA_CAPTURE_STATE_MUTED: state = "paused"; break;
        case WEBKIT_MEDIA_CAPTURE_STATE_NONE: break;
        }
        std::fprintf(stderr, "[Camera] %s\n", state);
        camera_state_ = now;
    }
    // The test of the id allows one timer at most, however many signals arrive while the camera is
    // held.
    if (camera_state_ != WEBKIT_MEDIA_CAPTURE_STATE_NONE && camera_check_source_ == 0)
        camera_check_source_ = g_timeout_add_seconds(1, on_camera_check, this);
}

void GtkShell::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                         gpointer p) {
    // A kiosk must not sit on a dead page, nor reload a page that keeps
    // crashing at full speed: the recovery policy decides which.
    auto* self = static_cast<GtkShell*>(p);
    // Read before on_new_process, which clears the renewing mark. The reason is tested as well,
    // because a page can crash on its own while a renewal is waiting, and that has to go to the
    // crash recovery.
    const bool renewed = self->page_events_.renewal().renewing() && reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API;
    self->page_events_.renewal().on_new_process();
    if (renewed) {
        // Asked for on a quiet standby: not a crash, and the page starts afresh.
        self->hang_watch_.process_ended();
        webkit_web_view_load_uri(view, self->start_uri().c_str());
        return;
    }
    // The hang watch is asked first. A page ended for hanging reaches this signal as a termination
    // by the API, which would otherwise be logged merely as "was terminated".
    const std::string why = self->hang_watch_.process_ended()
                                ? std::string(HangWatch::kEndedReason)
                            : reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                            : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                                   : "was terminated";
    const CrashRecovery::Decision decision = self->crash_recovery_.on_crash(why);
    std::fprintf(stderr, "%s\n", decision.log_line.c_str());
    // A retry still waiting from an earlier failure page would load over whatever is decided now.
    // Cancelling it also frees the id for the next timer.
    self->cancel_crash_retry();
    if (decision.action == CrashRecovery::Action::ReloadNow) {
        webkit_web_view_reload(view);
        return;
    }
    // Shown in place of the start page, so the window stays on our origin.
    const std::string page = crash_failure_page(decision.retry_after);
    webkit_web_view_load_alternate_html(view, page.c_str(), self->start_uri().c_str(), nullptr);
    self->crash_retry_source_ =
        g_timeout_add_seconds(static_cast<guint>(decision.retry_after.count()), on_crash_retry, self);
}

// Leaves the failure page for the start page. The source ends with this call, so its id is cleared
// first; should the page crash again, on_web_process_terminated can store a new one.
gboolean GtkShell::on_crash_retry(gpointer p) {
    auto* self = static_cast<GtkShell*>(p);
    self->crash_retry_source_ = 0;
    if (self->view_) {
        self->crash_recovery_.on_retry();
        webkit_web_view_load_uri(self->view_, self->start_uri().c_str());
    }
    return G_SOURCE_REMOVE;
}

// Passes on the engine's own view of the page, good or bad, whenever it changes. The watch only
// takes note here; ending the process is left to on_hang_watch_tick.
void GtkShell::on_responsiveness(WebKitWebView* view, GParamSpec*, gpointer p) {
    static_cast<GtkShell*>(p)->hang_watch_.engine_reports(webkit_web_view_get_is_web_process_responsive(view));
}

// Runs once a second. A page judged to hang is ended and not probed in the same tick; otherwise a
// probe goes out when one is due. With the view gone it idles instead of stopping, so the stored
// id stays valid for the destructor.
gboolean GtkShell::on_hang_watch_tick(gpointer p) {
    auto* self = static_cast<GtkShell*>(p);
    if (!self->view_) return G_SOURCE_CONTINUE;
    if (const std::optional<std::string> line = self->hang_watch_.check()) {
        std::fprintf(stderr, "%s\n", line->c_str());
        // Its "web-process-terminated" takes the window through the crash recovery.
        webkit_web_view_terminate_web_process(self->view_);
    } else if (self->hang_watch_.probe_due()) {
        self->send_probe();
    }
    return G_SOURCE_CONTINUE;
}

namespace {

// Travels with one probe and belongs to its callback. watch points into the shell and may be
// followed only while alive has not expired; probe is the number that ties an answer to its
// question.
struct ProbeTicket {
    std::weak_ptr<bool> alive;
    HangWatch* watch;
    std::uint64_t probe;
};

}  // namespace

void GtkShell::send_probe() {
    static constexpr char kProbe[] = "0";
    // probe_sent supplies the number before the script goes out, so the watch knows of the probe
    // by the time its answer can arrive.
    auto* ticket = new ProbeTicket{alive_, &hang_watch_, hang_watch_.probe_sent()};
    webkit_web_view_evaluate_javascript(view_, kProbe, -1, nullptr, nullptr, nullptr, on_probe_answer, ticket);
}

void GtkShell::on_probe_answer(GObject* view, GAsyncResult* result, gpointer p) {
    // Takes over the ticket, so it is freed on every path, also when the shell is gone.
    const std::unique_ptr<ProbeTicket> ticket(static_cast<ProbeTicket*>(p));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) g_object_unref(value);
    // An error from the page (no page yet, a script refused) still means its
    // thread answered; a process gone meanwhile is reported by its own signal.
    if (error) g_error_free(error);
    // Callbacks run on the main loop's thread, where the shell lives too, so it cannot vanish
    // between the test and the call.
    if (!ticket->alive.expired()) ticket->watch->probe_answered(ticket->probe);
}

// With an id of 0 there is nothing to remove, so a crash and the destructor can both call this
// without asking first. Zeroing the id keeps a second call from removing the same source again.
void GtkShell::cancel_crash_retry() {
    if (crash_retry_source_ != 0) g_source_remove(crash_retry_source_);
    crash_retry_source_ = 0;
}

// Tells a new WebDriver session which application it is talking to and connects the signal by
// which the session asks for a view to drive.
void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer p) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    auto* self = static_cast<GtkShell*>(p);
    webkit_application_info_set_name(info, self->context_.config.product_name.c_str());
    // The driver compares name and version with what a test client asks for, so a client that
    // demands another version gets no session.
    webkit_application_info_set_version(info, 2, 6, 3);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), p);
}

// Hands over the existing view instead of making a second one, so tests drive the kiosk's own
// page. The view has to be built as controlled by automation for this, which create does under the
// option.
WebKitWebView* GtkShell::on_automation_create_view(WebKitAutomationSession*, gpointer p) {
    return static_cast<GtkShell*>(p)->view_;
}

// Carries out shell operations for the bridge. Extensions are asked first, so a registered family
// goes before the built-in ones. The family is the part before the first colon: "window:title"
// belongs to "window", and a name without a colon is its own family.
bridge::Reply GtkShell::run(std::string_view operation, std::string_view args_json,
                            bridge::ArgDecoder& args) {
    if (auto reply = extensions_.run(operation, args_json, args)) return *reply;
    const auto family = operation.substr(0, operation.find(':'));
    if (family == "window") return window_query(operation, args_json);
    if (family == "event") return event_operation(operation, args_json);
    // There is one view, labelled like its window, so the list comes from the configuration and
    // does not need the window to exist.
    if (operation == "webview:get_all_webviews")
        return bridge::Reply::value(json::array({{{"label", context_.config.window.label}}}).dump());
    return bridge::Reply::error(std::string(operation) + " is not supported by this shell");
}

// The part after the colon picks the answer, and a name not listed is an error. Of all these, only
// internal_toggle_maximize changes the window. Sizes and positions go out multiplied by the scale:
// 960 by 540 at scale 2 becomes 1920 by 1080.
bridge::Reply GtkShell::window_query(std::string_view op, std::string_view) {
    if (!window_) return bridge::Reply::error("the window is gone");
    GtkWindow* w = window_->gtk();
    GtkWidget* widget = GTK_WIDGET(w);
    // Null until the window is realised. The state then counts as empty, and current_monitor
    // answers with the primary one.
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    const int scale = gtk_widget_get_scale_factor(widget);
    const std::string name(op.substr(op.find(':') + 1));
    auto flag = [](bool b) { return bridge::Reply::value(b ? "true" : "false"); };
    const GdkWindowState state = gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState(0);

    if (name == "inner_size" || name == "outer_size") {
        int width = 0, height = 0;
        gtk_window_get_size(w, &width, &height);
        return bridge::Reply::value(json{{"width", width * scale}, {"height", height * scale}}.dump());
    }
    if (name == "inner_position" || name == "outer_position") {
        int x = 0, y = 0;
        gtk_window_get_position(w, &x, &y);
        return bridge::Reply::value(json{{"x", x * scale}, {"y", y * scale}}.dump());
    }
    if (name == "scale_factor") return bridge::Reply::value(std::to_string(scale));
    if (name == "title")
        return bridge::Reply::value(json_string(gtk_window_get_title(w) ? gtk_window_get_title(w) : ""));
    if (name == "theme") return bridge::Reply::value("\"light\"");
    // Either source is enough: GDK's state shows what the window manager did, and the stored flag
    // covers a window stretched over the monitor without one.
    if (name == "is_fullscreen") return flag((state & GDK_WINDOW_STATE_FULLSCREEN) || window_->fullscreen);
    if (name == "is_decorated") return flag(gtk_window_get_decorated(w));
    if (name == "is_resizable" || name == "is_maximizable") return flag(gtk_window_get_resizable(w));
    if (name == "is_minimizable" || name == "is_closable" || name == "is_enabled") return flag(true);
    if (name == "is_visible") return flag(gtk_widget_get_visible(widget));
    if (name == "is_focused") return flag(gtk_window_is_active(w));
    if (name == "is_maximized") return flag(gtk_window_is_maximized(w));
    if (name == "is_minimized") return flag(state & GDK_WINDOW_STATE_ICONIFIED);
    if (name == "is_always_on_top") return flag(window_->keep_above);
    if (name == "get_all_windows") return bridge::Reply::value(json::array({window_->label()}).dump());
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (name == "primary_monitor" || name == "current_monitor") {
        // No monitor need be marked primary; the page then gets null, not an error.
        GdkMonitor* m = name == "primary_monitor" || !gdk_window
                            ? gdk_display_get_primary_monitor(display)
                            : gdk_display_get_monitor_at_window(display, gdk_window);
        return bridge::Reply::value(m ? monitor_json(m).dump() : "null");
    }
    if (name == "available_monitors") {
        json list = json::array();
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
            list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
        return bridge::Reply::value(list.dump());
    }
    if (name == "internal_toggle_maximize") {
        // The answer says only that the change was asked for. is_maximized tells when it has taken
        // effect.
        gtk_window_is_maximized(w) ? gtk_window_unmaximize(w) : gtk_window_maximize(w);
        return bridge::Reply::value("null");
    }
    return bridge::Reply::error(std::string(op) + " is not supported by this shell");
}

// Acts on what PageEvents worked out: an emit is sent back to the page's listeners, a renewal is
// logged and scheduled, and the reply goes to the bridge.
bridge::Reply GtkShell::event_operation(std::string_view op, std::string_view args_json) {
    PageEvents::Outcome out = page_events_.run(op, args_json);
    if (out.delivery) deliver_event(out.delivery->first, out.delivery->second);
    if (out.renewal) {  // asked for once until the next process starts
        std::fprintf(stderr, "%s\n", out.renewal->c_str());
        // Ending the process right here would take it away before the reply to this very call is
        // sent. The idle callback runs only when the main loop is back in control.
        renewal_source_ = g_idle_add(on_renewal_due, this);
    }
    return out.reply;
}

// Ends the process through the API, which gives the reason on_web_process_terminated looks for
// when it tells a renewal from a crash.
gboolean GtkShell::on_renewal_due(gpointer p) {
    auto* self = static_cast<GtkShell*>(p);
    self->renewal_source_ = 0;
    // Its "web-process-terminated" loads the interface in a fresh process.
    if (self->view_) webkit_web_view_terminate_web_process(self->view_);
    return G_SOURCE_REMOVE;
}

// Runs a small script that hands the event to the page's bridge object. Events the page does not
// listen to stop here, whether they come from the host or from the page's own emit. The && test
// makes the script do nothing on a page without that object. The name is quoted by json_string,
// while the payload is JSON text already and has to be one complete value. No callback is given,
// so the outcome in the page is not reported.
void GtkShell::deliver_event(const std::string& event, std::string_view payload_json) {
    if (!view_ || !page_events_.listened(event)) return;
    const std::string script = "window.__VESTORA_HOST__ && window.__VESTORA_HOST__.deliver(" +
                               json_string(event) + ", " + std::string(payload_json) + ");";
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

// A restarted kiosk replaced its own process image: the engine processes of
// the previous image are still its children and end shortly after. Watch
// them so they are reaped instead of lingering as zombies.
void adopt_inherited_children() {
    // Replacing the process image keeps the process id, so children of the earlier image still
    // name it as their parent. run calls this before create; later, the engine's new processes
    // would match as well.
    const pid_t self = getpid();
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    if (!proc) return;
    while (const char* name = g_dir_read_name(proc)) {
        if (!g_ascii_isdigit(name[0])) continue;
        gchar* path = g_build_filename("/proc", name, "stat", nullptr);
        gchar* stat = nullptr;
        // A process can end between the listing and this read. stat is null then, and g_free
        // accepts that.
        if (g_file_get_contents(path, &stat, nullptr, nullptr)) {
            // The parent id is the second field after the parenthesised name.
            const char* end = std::strrchr(stat, ')');
            long parent = 0;
            // The name can hold spaces and parentheses itself, which is why the last closing one
            // is searched for. From "812 (a) b) S 640" it leaves " S 640": the state letter is
            // skipped and 640 is read as the parent.
            if (end && std::sscanf(end + 1, " %*c %ld", &parent) == 1 && parent == self) {
                // GLib collects the exit status itself once the main loop runs, so the callback
                // has only the handle to close.
                g_child_watch_add(
                    static_cast<GPid>(std::atol(name)),
                    [](GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }, nullptr);
            }
        }
        g_free(stat);
        g_free(path);
    }
    g_dir_close(proc);
}

// Without a GPU render device the engine's GL is a software rasteriser:
// the page's layers are then painted on the CPU rather than through it. The
// engine's own variable, set before its first process starts, so that a
// value the store's IT put in the kiosk's environment stands.
void choose_painting() {
    static constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
    // Only the presence of the variable is tested, so even an empty value keeps this from setting
    // it.
    if (std::getenv(kCpuPainting) != nullptr || has_gpu_render_node()) return;
    g_setenv(kCpuPainting, "1", TRUE);
    std::fprintf(stderr, "[Shell] no GPU render device; the page is painted on the CPU\n");
}

// Before the engine starts its first process: they inherit the host's environment.
void limit_allocator_arenas() {
    // The present value, or empty text when there is none, goes into the calculation, and the
    // variable is written only when a new value comes back.
    const std::string variable(kTunablesVariable);
    const char* current = std::getenv(variable.c_str());
    if (const std::optional<std::string> tunables = tunables_with_arena_limit(current ? current : ""))
        g_setenv(variable.c_str(), tunables->c_str(), TRUE);
}

}  // namespace

// The steps depend on their order. The environment is set before create, since the engine's
// processes inherit it when they start. The hook runs after create, so it finds the window, and
// before the loop, so it is done when the page's calls begin to be handled. An error text means
// that the loop was never entered; on a return after the shell is built, its destructor releases
// what exists.
std::variant<RunOutcome, std::string> run(const AppContext& context, const StartupHook& hook,
                                          const RunOptions& options) {
    if (!gtk_init_check(nullptr, nullptr)) return std::string("cannot open the display (is DISPLAY set?)");
    choose_painting();
    limit_allocator_arenas();
    adopt_inherited_children();
    GtkShell shell(context, options);
    if (!shell.create()) return std::string("cannot create the kiosk window");
    if (Status s = hook(shell); !s.ok()) return s.error();
    return shell.run_loop();
}

}  // namespace vestora::shell::webkitgtk
