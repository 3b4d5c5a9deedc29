#pragma once
// The path service: the base folders the page may ask for.

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/app_folders.hpp"
#include "shell/files/command_io.hpp"
#include "shell/files/private_temp_folder.hpp"
#include "shell/result.hpp"

namespace dreva::shell::files {

/// Answers base folders by kind. "temp" is this run's private folder, made on first use and
/// removed when the service goes (at exit).
class PathService {
 public:
  /// `temp_parent`: where the private folder is made (the system's temporary folder if empty).
  PathService(AppFolders folders, std::string home, std::string temp_parent = {})
      : folders_(std::move(folders)),
        home_(std::move(home)),
        temp_parent_(std::move(temp_parent)) {}

  /// The folder of `kind`: "temp", "home", "appConfig", "appData", "appLocalData", "appCache",
  /// "appLog".
  Result<std::string> resolve_directory(std::string_view kind);

 private:
  AppFolders folders_;
  std::string home_;
  std::string temp_parent_;
  std::mutex temp_lock_;
  std::optional<PrivateTempFolder> temp_;
};

/// One command of the path service.
struct PathCommand {
  std::string_view key;
  Result<CommandOutput> (*run)(PathService& paths, const CommandInput& input);
};

/// path.resolve_directory {directory}: the folder's path as text.
std::span<const PathCommand> path_commands();

}  // namespace dreva::shell::files
