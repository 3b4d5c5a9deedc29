#pragma once
// Which navigations the web view may start. The main frame only ever holds the app page: a
// reload or any other document would lose unsaved text and the bridge with it.

#include <string_view>

namespace dreva::shell {

/// What the window knows when a navigation is about to start.
struct NavigationContext {
  /// The app page's URL, the only document the main frame may load.
  std::string_view entry_uri;
  /// The main frame's current URL.
  std::string_view current_uri;
  /// Loads of the entry page still admitted (the first one, and one after a crash).
  int& loads_allowed;
};

/// What started a navigation, as far as the policy needs to know.
enum class NavigationCause {
  /// A frame's own load, a redirect, a script.
  Other,
  /// A reload, which would lose unsaved text.
  Reload,
  /// A link, image-map area or SVG link clicked, or a form sent.
  Activation,
};

/// Whether a navigation to `target` may start. WebKit asks before any request or document
/// exists, but does not say which frame navigates, so the rule holds for every frame:
/// - the entry page while a load of it is admitted (that load is then used up);
/// - a fragment of the current app document, which loads nothing (never as a reload);
/// - http and https that no click or form started: the loads of the document's embeds. A click
///   or a form is refused for every frame, since the main frame's cannot be told from a frame's
///   here; refused on the action, it sends no request;
/// - nothing else: about:, data:, blob:, javascript:, file:, the local-file scheme, other app
///   URLs and reloads are refused for every frame.
bool admits_navigation(std::string_view target, NavigationCause cause, NavigationContext context);

}  // namespace dreva::shell
