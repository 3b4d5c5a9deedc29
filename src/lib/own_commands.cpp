#include "src/lib/own_commands.hpp"

#include <array>
#include <memory>
#include <system_error>
#include <thread>

#include "shell/named_table.hpp"
#include "shell/window.hpp"
#include "src/lib/run_command.hpp"
#include "src/lib/startup_files.hpp"

namespace dreva::startup {
namespace {

enum class Own { GetStartupFiles, OpenDevtools, PrintWindow, RunCommand };

constexpr std::array kOwnNames{
    shell::Named<Own>{"run_command", Own::RunCommand},
    shell::Named<Own>{"print_window", Own::PrintWindow},
    shell::Named<Own>{"open_devtools", Own::OpenDevtools},
    shell::Named<Own>{"get_startup_files", Own::GetStartupFiles},
};

constexpr std::string_view kNoWindow = "the current webview is not the webview of a window";

}  // namespace

bool OwnCommands::own_invoke_handler(const context::Call& call, shell::Responder& respond) {
  const std::optional<Own> own = shell::value_named(kOwnNames, call.key);
  if (!own) return false;

  switch (*own) {
    case Own::GetStartupFiles:
      respond(shell::Answer{nlohmann::json(collect_startup_files(argv_, working_folder_))});
      return true;
    case Own::OpenDevtools:
      if (!call.window) {
        respond(shell::Error{std::string(kNoWindow)});
        return true;
      }
      call.window->toggle_devtools();
      respond(shell::Answer{nlohmann::json(nullptr)});
      return true;
    case Own::PrintWindow: {
      if (!call.window) {
        respond(shell::Error{std::string(kNoWindow)});
        return true;
      }
      shell::Result<shell::Done> queued = call.window->print_page();
      if (queued)
        respond(shell::Answer{nlohmann::json(nullptr)});
      else
        respond(shell::Error{queued.error()});
      return true;
    }
    case Own::RunCommand: {
      shell::Result<RunCommandArgs> decoded = decode_run_command_args(call.args);
      if (!decoded) {
        respond(shell::Error{decoded.error()});
        return true;
      }
      // A child may run for its whole time-out: it waits on a thread of its own, never on
      // one of the pool's threads that file and settings work need. The responder hands the
      // answer back to the main loop itself.
      auto answer = std::make_shared<shell::Responder>(std::move(respond));
      try {
        std::thread([request = std::move(*decoded), answer]() mutable {
          shell::Result<CommandOutput> output = run_command_worker(std::move(request));
          if (output)
            (*answer)(shell::Answer{shell::JsonText{serialize_command_output(*output)}});
          else
            (*answer)(shell::Error{output.error()});
        }).detach();
      } catch (const std::system_error& error) {
        (*answer)(shell::Error{std::string("run_command join failed: failed to spawn thread: ") +
                               error.what()});
      }
      return true;
    }
  }
  return false;
}

}  // namespace dreva::startup
