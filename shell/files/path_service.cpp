/*
 * Turns the name of a base folder into its path and offers that to the page as a command. The
 * command takes the name from the arguments, asks PathService and wraps the path as JSON, passing
 * errors on as they are. Only "temp" has state: its folder is made by the first request and kept
 * for later ones.
 */
#include "shell/files/path_service.hpp"

#include <array>

#include "shell/named_table.hpp"

namespace dreva::shell::files {
namespace {

using Folder = std::string AppFolders::*;

// Member pointers let one constant table serve whichever AppFolders the service holds.
constexpr std::array kAppFolderKinds{
    Named<Folder>{"appConfig", &AppFolders::config},
    Named<Folder>{"appData", &AppFolders::data},
    Named<Folder>{"appLocalData", &AppFolders::local_data},
    Named<Folder>{"appCache", &AppFolders::cache},
    Named<Folder>{"appLog", &AppFolders::log},
};

Result<CommandOutput> resolve_directory(PathService& paths, const CommandInput& in) {
  Result<std::string> kind = text_argument(in.args, "path_resolve_directory", "directory");
  if (!kind) return Error{kind.error()};
  Result<std::string> folder = paths.resolve_directory(*kind);
  if (!folder) return Error{folder.error()};
  return CommandOutput{nlohmann::json(*folder)};
}

constexpr std::array kCommands{
    PathCommand{"path.resolve_directory", resolve_directory},
};

}  // namespace

Result<std::string> PathService::resolve_directory(std::string_view kind) {
  if (kind == "temp") {
    // Held across test and creation, so two simultaneous first requests get the same folder. After
    // a failure temp_ stays empty and the next request tries again.
    std::lock_guard lock(temp_lock_);
    if (!temp_) {
      Result<PrivateTempFolder> made = PrivateTempFolder::create(temp_parent_);
      if (!made) return Error{made.error()};
      temp_.emplace(std::move(*made));
    }
    return temp_->path();
  }
  if (kind == "home") return home_;
  if (const std::optional<Folder> folder = value_named(kAppFolderKinds, kind))
    return folders_.**folder;
  return Error{"unknown base folder: " + std::string(kind)};
}

std::span<const PathCommand> path_commands() { return kCommands; }

}  // namespace dreva::shell::files
