#pragma once
// The per-user folders of the program, derived from its identifier.

#include <string>
#include <string_view>

namespace dreva::shell {

/// Absolute per-user folders (XDG) named after the program's identifier.
struct AppFolders {
  std::string config;
  std::string data;
  /// Same as `data` here: XDG has no separate machine-local data folder.
  std::string local_data;
  std::string cache;
  std::string log;
  /// The web view's persistent website data (local storage, cookies, databases).
  std::string webview_data;
  /// The web view's caches.
  std::string webview_cache;
};

/// The folders for `identifier` under $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME and
/// $XDG_STATE_HOME (or their defaults below $HOME).
AppFolders app_folders_for(std::string_view identifier);

}  // namespace dreva::shell
