/*
 * Builds per-user folder paths by joining GLib's base directories with the program's identifier
 * and, for some, a leaf name, without creating any of them on disk.
 */
#include "shell/app_folders.hpp"

#include <glib.h>

namespace dreva::shell {
namespace {

// With identifier "app" and leaf "logs", a base of "/s" gives "/s/app/logs"; without a leaf it
// stops at "/s/app".
std::string join(const char* base, std::string_view identifier, std::string_view leaf = {}) {
  std::string path = std::string(base) + "/" + std::string(identifier);
  if (!leaf.empty()) path += "/" + std::string(leaf);
  return path;
}

}  // namespace

AppFolders app_folders_for(std::string_view identifier) {
  AppFolders folders;
  folders.config = join(g_get_user_config_dir(), identifier);
  folders.data = join(g_get_user_data_dir(), identifier);
  folders.local_data = folders.data;
  folders.cache = join(g_get_user_cache_dir(), identifier);
  folders.log = join(g_get_user_state_dir(), identifier, "logs");
  folders.webview_data = join(g_get_user_data_dir(), identifier, "webview");
  folders.webview_cache = join(g_get_user_cache_dir(), identifier, "webview");
  return folders;
}

}  // namespace dreva::shell
