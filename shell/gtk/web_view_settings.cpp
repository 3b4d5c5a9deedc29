#include "shell/gtk/web_view_settings.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace dreva::shell::gtk {
namespace {

// Navigations and new windows; and downloads, which WebKit writes into the home folder under the
// name the server gives, taking away a file of that name already there.
constexpr std::array kRefusedActions{
    WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
    WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
    WEBKIT_CONTEXT_MENU_ACTION_STOP,
    WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
};

bool refused(WebKitContextMenuItem* item) {
  const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
  return std::find(kRefusedActions.begin(), kRefusedActions.end(), action) != kRefusedActions.end();
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  strip_context_menu(menu);
  return FALSE;  // show what is left
}

}  // namespace

void strip_context_menu(WebKitContextMenu* menu) {
  // Collected first: removing while walking the list would skip items.
  std::vector<WebKitContextMenuItem*> drop;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next)
    if (refused(WEBKIT_CONTEXT_MENU_ITEM(item->data)))
      drop.push_back(WEBKIT_CONTEXT_MENU_ITEM(item->data));
  for (WebKitContextMenuItem* item : drop) webkit_context_menu_remove(menu, item);
  // No separator at either end or twice in a row once items are gone.
  bool previous_separator = true;
  std::vector<WebKitContextMenuItem*> separators;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    const bool separator = webkit_context_menu_item_is_separator(entry);
    if (separator && (previous_separator || !item->next)) separators.push_back(entry);
    previous_separator = separator;
  }
  for (WebKitContextMenuItem* item : separators) webkit_context_menu_remove(menu, item);
}

void apply_web_view_settings(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace dreva::shell::gtk
