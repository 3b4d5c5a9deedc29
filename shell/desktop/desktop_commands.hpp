#pragma once
// The page's commands of the dialog, window, event and app services, as data.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/desktop/dialogs.hpp"
#include "shell/desktop/events.hpp"
#include "shell/desktop/window_control.hpp"
#include "shell/result.hpp"

namespace dreva::shell::desktop {

/// What the app service answers.
struct AppInfo {
  std::string version;
  /// Puts the default window icon into the resource table and answers its id; nothing when the
  /// program has no icon.
  std::function<std::optional<std::uint64_t>()> default_icon_resource;
};

/// The services these commands act on; all live on the main thread.
struct DesktopServices {
  Dialogs& dialogs;
  WindowControl& window;
  EventListeners& listeners;
  const AppInfo& app;
};

/// Answers a call once, now or later on the main loop.
using Reply = std::function<void(Result<nlohmann::json>)>;

/// One command: its key and what it does. They run on the main thread; the dialogs answer
/// when the user has closed them.
struct DesktopCommand {
  std::string_view key;
  void (*run)(DesktopServices& services, const nlohmann::json& args, Reply reply);
};

/// dialog_open, dialog_save, dialog_message, window_set_title, window_set_theme,
/// window_destroy, event_listen, event_unlisten, app_version, app_default_window_icon.
std::span<const DesktopCommand> desktop_commands();

}  // namespace dreva::shell::desktop
