#pragma once
// The program's own host commands: get_startup_files, open_devtools, print_window and
// run_command.

#include <string>
#include <vector>

#include "context/command_router.hpp"

namespace dreva::startup {

/// The own commands' state: the command line, copied before the toolkit saw it.
class OwnCommands {
 public:
  explicit OwnCommands(std::vector<std::string> argv) : argv_(std::move(argv)) {}

  /// The dispatcher of the four own names (exact, case-sensitive); false for any other name.
  bool own_invoke_handler(const context::Call& call, shell::Responder& respond);

 private:
  std::vector<std::string> argv_;
};

}  // namespace dreva::startup
