#pragma once
// The page's commands of the file-system service, as data.

#include <span>
#include <string_view>

#include "shell/files/command_io.hpp"
#include "shell/files/file_system.hpp"

namespace dreva::shell::files {

/// One command: its key and what it does. Every one of them does blocking I/O, so the bridge
/// runs them on its worker pool (FileSystem is safe on any thread).
struct FileSystemCommand {
  std::string_view key;
  Result<CommandOutput> (*run)(const FileSystem& fs, const CommandInput& input);
};

/// Keyed as in the access table: fs.exists, fs.mkdir, fs.read_dir, fs.read_file,
/// fs.read_text_file, fs.stat, fs.write_file, fs.write_text_file, fs.remove.
std::span<const FileSystemCommand> file_system_commands();

}  // namespace dreva::shell::files
