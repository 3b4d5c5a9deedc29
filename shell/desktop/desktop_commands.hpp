#pragma once
// The page's commands of the dialog, window, event and app services, as data.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/desktop/clipboard.hpp"
#include "shell/desktop/dialogs.hpp"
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
  const AppInfo& app;
  /// The system clipboard the window pastes from; none for a window without one.
  Clipboard* clipboard = nullptr;
};

/// Answers a call once, now or later on the main loop.
using Reply = std::function<void(Result<nlohmann::json>)>;

/// One command: its key and what it does. They run on the main thread; the dialogs answer
/// when the user has closed them.
struct DesktopCommand {
  std::string_view key;
  void (*run)(DesktopServices& services, const nlohmann::json& args, Reply reply);
};

/// Keyed as in the access table: dialog.open, dialog.save, dialog.message, window.set_title,
/// window.set_theme, window.destroy, app.version, app.default_window_icon. The events' listen
/// and unlisten are the bridge's own (event.listen, event.unlisten).
std::span<const DesktopCommand> desktop_commands();

}  // namespace dreva::shell::desktop
