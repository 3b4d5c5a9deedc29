#pragma once
// Settings the shell is built with. Every field starts at the shell's default; the
// application context overrides what it sets.

#include <optional>
#include <span>
#include <string_view>

namespace dreva::shell {

/// One window the shell creates.
struct WindowSettings {
  std::string_view label = "main";
  std::string_view title = "";
  /// Path of the entry page inside the app scheme.
  std::string_view entry_page = "index.html";
  double width = 800.0;
  double height = 600.0;
  bool create_at_start = true;
  /// Files dropped on the window reach the page as drag-and-drop events.
  bool drops_to_page = true;
  bool centred = false;
  bool resizable = true;
  bool maximisable = true;
  bool minimisable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximised = false;
  bool focus = true;
  bool visible = true;
  bool decorated = true;
  bool always_on_top = false;
  bool zoom_hotkeys = false;
  bool incognito = false;
};

/// The local-file scheme through which the page shows files beside a document.
struct LocalFileSettings {
  bool enabled = false;
  /// Path patterns served; "**" matches every absolute path.
  std::span<const std::string_view> scope{};
  bool refuse_parent_steps = true;
  bool byte_ranges = true;
};

/// What the app page may load and run.
struct SecuritySettings {
  /// Response header sent with every app page (empty: none).
  std::string_view content_policy = "";
  LocalFileSettings local_files{};
};

/// Where the UI comes from.
struct BuildSettings {
  /// Set only in development builds: the development server that replaces the embedded table.
  std::optional<std::string_view> dev_url{};
  /// The folder whose built files became the embedded table (for reference only).
  std::string_view frontend_dist = "../dist";
};

/// Settings of the file-system service.
struct FileSystemServiceSettings {
  /// Wildcards in path scopes also match names beginning with ".".
  bool require_literal_leading_dot = true;
};

}  // namespace dreva::shell
