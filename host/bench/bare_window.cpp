// The reference for the start-up benchmark: a bare WebKitGTK window loading a
// static page from a custom scheme, with nothing else of the kiosk. The page
// logs its first paint to standard output, like the kiosk's start page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>bare</title></head>
<body style="margin:0;background:#f7c6d9"><h1>bare</h1><script>
requestAnimationFrame(() => requestAnimationFrame(() =>
  console.info('[Boot] first paint at ' + (performance.timeOrigin + performance.now()).toFixed(1))));
</script></body></html>)";

void serve(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream =
        g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
    g_object_unref(stream);
}

}  // namespace

int main() {
    gtk_init(nullptr, nullptr);
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
    WebKitSettings* settings = webkit_settings_new();
    g_object_set(settings, "enable-write-console-messages-to-stdout", TRUE, nullptr);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_window_fullscreen(GTK_WINDOW(window));
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://app/index.html");
    gtk_main();
    return 0;
}
