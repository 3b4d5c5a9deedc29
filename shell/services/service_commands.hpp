#pragma once
// The file, path, dialog, window, app and clipboard services' commands as rows of the bridge's
// router, each under its access-table key and run on the right thread.

#include <functional>
#include <optional>

#include "shell/bridge/command.hpp"
#include "shell/desktop/desktop_commands.hpp"
#include "shell/files/file_system.hpp"
#include "shell/files/path_service.hpp"

namespace dreva::shell::services {

/// Finds the dialog, window and app services of the calling window; null when it has none.
using DesktopLookup = std::function<std::optional<desktop::DesktopServices>(Window* window)>;

/// The file-system commands run on a worker; the others on the main thread (the dialogs and
/// the clipboard answer later, from the main loop). `fs`, `paths` and `lookup`, which finds the
/// calling window's services, outlive the router's use of the rows.
bridge::Commands service_commands(const files::FileSystem& fs, files::PathService& paths,
                                  DesktopLookup lookup);

}  // namespace dreva::shell::services
