/*
 * Asks GIO to launch the handler registered for a URL, and turns a failure into an error carrying
 * GIO's message.
 */
#include "shell/external_opener.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace dreva::shell {

Result<Done> open_with_default_handler(std::string_view url) {
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &raw)) return done;
  std::unique_ptr<GError, decltype(&g_error_free)> error(raw, &g_error_free);
  return Error{error ? error->message : "no handler"};
}

}  // namespace dreva::shell
