#pragma once
// The file, path, dialog, window, app and clipboard services' commands behind the bridge's
// router, each under its access-table key and run on the right thread.

#include <functional>
#include <span>
#include <string_view>

#include "context/command_router.hpp"
#include "shell/desktop/desktop_commands.hpp"
#include "shell/files/command_io.hpp"
#include "shell/files/file_system.hpp"
#include "shell/files/path_service.hpp"

namespace dreva::shell::services {

/// Answers one call exactly once.
using CommandReply = std::function<void(Result<files::CommandOutput>)>;

/// Runs blocking `work` on a bounded worker pool and hands its result to `done`.
using BlockingRunner =
    std::function<void(std::function<Result<files::CommandOutput>()> work, CommandReply done)>;

/// Finds the dialog, window and app services of the calling window; null when it has none.
using DesktopLookup = std::function<std::optional<desktop::DesktopServices>(Window* window)>;

/// Routes the services' commands. Called on the main thread, after the access check; the
/// file-system commands go to the worker pool, the others run on the main thread (the dialogs
/// and the clipboard answer later, from the main loop).
class ServiceCommands {
 public:
  ServiceCommands(const files::FileSystem& fs, files::PathService& paths,
                  BlockingRunner run_blocking)
      : fs_(fs), paths_(paths), run_blocking_(std::move(run_blocking)) {}

  /// Whether `key` is one of these services' commands.
  bool handles(std::string_view key) const;

  /// Runs the command; `args` holds the JSON arguments (for the write commands the path and
  /// options taken from the request headers) and `body` the raw request body. `desktop`: the
  /// calling window's services, which the dialog, window, app and clipboard commands need.
  void call(std::string_view key, nlohmann::json args, std::span<const std::uint8_t> body,
            const std::optional<desktop::DesktopServices>& desktop, CommandReply reply);

  /// Registers every command with `router` under its key; `lookup` finds the calling window's
  /// services. This object must outlive the router's use.
  void install(context::CommandRouter& router, DesktopLookup lookup);

 private:
  const files::FileSystem& fs_;
  files::PathService& paths_;
  BlockingRunner run_blocking_;
};

}  // namespace dreva::shell::services
