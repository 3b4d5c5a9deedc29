#pragma once
// One entry for the bridge: every command of the file, path, dialog, window, event and app
// services, routed to its handler on the right thread.

#include <functional>
#include <span>
#include <string_view>

#include "shell/desktop/desktop_commands.hpp"
#include "shell/files/command_io.hpp"
#include "shell/files/file_system.hpp"
#include "shell/files/path_service.hpp"

namespace dreva::shell::services {

/// Answers one call exactly once, on the main loop.
using CommandReply = std::function<void(Result<files::CommandOutput>)>;

/// Runs blocking `work` on a bounded worker pool and hands its result to `done` on the main
/// loop.
using BlockingRunner =
    std::function<void(std::function<Result<files::CommandOutput>()> work, CommandReply done)>;

/// Routes the services' commands. Called on the main thread, after the access check; the
/// file-system commands go to the worker pool, the others run at once on the main thread.
class ServiceCommands {
 public:
  ServiceCommands(const files::FileSystem& fs, files::PathService& paths,
                  desktop::DesktopServices desktop, BlockingRunner run_blocking)
      : fs_(fs), paths_(paths), desktop_(desktop), run_blocking_(std::move(run_blocking)) {}

  /// Whether `key` is one of these services' commands.
  bool handles(std::string_view key) const;

  /// Runs the command; `args` holds the JSON arguments (for the write commands the path and
  /// options taken from the request headers) and `body` the raw request body.
  void call(std::string_view key, nlohmann::json args, std::span<const std::uint8_t> body,
            CommandReply reply);

 private:
  const files::FileSystem& fs_;
  files::PathService& paths_;
  desktop::DesktopServices desktop_;
  BlockingRunner run_blocking_;
};

}  // namespace dreva::shell::services
