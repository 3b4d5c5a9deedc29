#pragma once
// Serving the embedded files under the app scheme.

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include "shell/file_table.hpp"
#include "shell/gtk/bridge_endpoint.hpp"

namespace dreva::shell::gtk {

/// What the app scheme serves: the files and the policy header sent with each of them.
struct AppSchemeSource {
  const FileTable* files = nullptr;
  std::string_view content_policy;
  /// Where bridge calls (POST on the IPC path) go; null answers none.
  const BridgeEndpoint* bridge = nullptr;
  /// Test builds: stands between the request of an app file (its URL path) and its answer,
  /// which is sent when ANSWER is called; unset answers at once.
  std::function<void(std::string_view path, std::function<void()> answer)> app_file_gate;
};

/// Registers the app scheme on `context`: secure and CORS-enabled, served from `source`,
/// which outlives the context.
void register_app_scheme(WebKitWebContext* context, const AppSchemeSource& source);

}  // namespace dreva::shell::gtk
