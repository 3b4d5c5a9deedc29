#pragma once
// The program's own host commands: get_startup_files, open_devtools, print_window and
// run_command.

#include <string>
#include <vector>

#include "shell/bridge/command.hpp"

namespace dreva::startup {

/// The own commands' state: the command line, copied before the toolkit saw it, and the folder
/// the program was started in, which its relative paths are taken against.
class OwnCommands {
 public:
  OwnCommands(std::vector<std::string> argv, std::string working_folder)
      : argv_(std::move(argv)), working_folder_(std::move(working_folder)) {}

  /// The four rows, keyed by their bare names; this object outlives the router that holds them.
  shell::bridge::Commands commands() const;

 private:
  std::vector<std::string> argv_;
  std::string working_folder_;
};

}  // namespace dreva::startup
