/*
 * Moves a task to the heap and queues it on GLib's default main context, where it runs once; the
 * destroy callback frees it, even if it never ran.
 */
#include <glib.h>

#include "updater/extension.hpp"

namespace vestora::updater {

void post_to_main_loop(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace vestora::updater
