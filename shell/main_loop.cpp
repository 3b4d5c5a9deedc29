#include "shell/main_loop.hpp"

#include <glib.h>

#include <memory>

namespace dreva::shell {

void post_to_main(std::function<void()> work) {
  // Always a source of the default context, never g_main_context_invoke: that runs the work
  // right here when no thread holds the context (before or after the loop runs), which would
  // put GTK calls on a worker.
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned.release(), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace dreva::shell
