#include "shell/main_loop.hpp"

#include <glib.h>

#include <memory>

namespace dreva::shell {

void post_to_main(std::function<void()> work) {
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned.release(), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace dreva::shell
