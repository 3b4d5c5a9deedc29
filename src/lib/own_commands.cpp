/*
 * Defines the program's own command rows. Three of them answer on the main loop, straight from the
 * calling window or the stored command line. run_command instead decodes its arguments first, then
 * moves them to a new thread that runs the child and answers when it is done.
 */
#include "src/lib/own_commands.hpp"

#include <memory>
#include <system_error>
#include <thread>

#include "shell/window.hpp"
#include "src/lib/run_command.hpp"
#include "src/lib/startup_files.hpp"

namespace dreva::startup {
namespace {

using shell::bridge::Call;

constexpr std::string_view kNoWindow = "the current webview is not the webview of a window";

// The child waits on a thread of its own, never on one of the pool's threads that file and
// settings work need: it may run for its whole time-out. The responder hands the answer back
// to the main loop itself.
void run_command(const Call& call, shell::Responder respond) {
  shell::Result<RunCommandArgs> decoded = decode_run_command_args(call.args);
  if (!decoded) return respond(shell::Error{decoded.error()});
  // Shared by the thread and the catch below: if the thread cannot start, its closure is lost, and
  // this copy can still answer the call.
  auto answer = std::make_shared<shell::Responder>(std::move(respond));
  try {
    // Mutable because the request is moved out of the closure into the worker.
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
}

}  // namespace

shell::bridge::Commands OwnCommands::commands() const {
  using shell::bridge::OnMainLoop;
  shell::bridge::Commands rows;
  rows.push_back({"run_command", shell::bridge::AnswersLater{run_command}});
  rows.push_back({"print_window", OnMainLoop{[](const Call& call) -> shell::Result<shell::Answer> {
                    if (!call.window) return shell::Error{std::string(kNoWindow)};
                    shell::Result<shell::Done> queued = call.window->print_page();
                    // An error here means that the print could not be queued. The null answer
                    // below says only that it was, not that anything has been printed.
                    if (!queued) return shell::Error{queued.error()};
                    return shell::Answer{nlohmann::json(nullptr)};
                  }}});
  rows.push_back({"open_devtools", OnMainLoop{[](const Call& call) -> shell::Result<shell::Answer> {
                    if (!call.window) return shell::Error{std::string(kNoWindow)};
                    call.window->toggle_devtools();
                    return shell::Answer{nlohmann::json(nullptr)};
                  }}});
  // The list is collected anew on each call, so asking twice does not use it up.
  rows.push_back({"get_startup_files", OnMainLoop{[this](const Call&) -> shell::Result<shell::Answer> {
                    return shell::Answer{nlohmann::json(collect_startup_files(argv_, working_folder_))};
                  }}});
  return rows;
}

}  // namespace dreva::startup
