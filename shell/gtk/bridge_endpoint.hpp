#pragma once
// The host's side of every bridge call: POST requests on the app scheme's IPC path.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/bridge.hpp"

namespace dreva::shell::gtk {

class GtkShellWindow;

/// What the endpoint checks calls against and hands them to.
struct BridgeEndpoint {
  /// This launch's token; only the app page's bootstrap script knows it.
  std::string token;
  CommandDispatcher* dispatcher = nullptr;
  /// The window whose web view made a request, or null.
  std::function<GtkShellWindow*(WebKitWebView*)> window_of;
};

/// True for a request the endpoint answers (a POST under the IPC path).
bool is_bridge_request(WebKitURISchemeRequest* request);

/// Checks the call (token, the view's address on the app origin, the request's origin) and
/// dispatches it; the answer finishes `request`, now or later.
void answer_bridge_request(WebKitURISchemeRequest* request, const BridgeEndpoint& endpoint);

}  // namespace dreva::shell::gtk
