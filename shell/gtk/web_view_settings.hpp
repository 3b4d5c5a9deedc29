#pragma once
// The web view settings the page relies on.

#include <webkit2/webkit2.h>

namespace dreva::shell::gtk {

/// Scripts may use the clipboard (the copy for the WeChat editor runs from a menu action, which
/// is no user gesture), and the context menu offers no Back, Forward, Stop, Reload or opening
/// in a new window: the page must not navigate away from unsaved text, nor open windows.
void apply_web_view_settings(WebKitWebView* view);

/// Removes the navigating and window-opening entries from a context menu, and the separators
/// left doubled or at an end.
void strip_context_menu(WebKitContextMenu* menu);

}  // namespace dreva::shell::gtk
