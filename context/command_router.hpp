#pragma once
// Routing one host call: the access check first, then the command's handler.
//
// Names: the page calls snake_case names; the access table keys own commands by their bare
// name ("run_command") and service commands as "<service>.<command>" ("fs.read_file"). A
// name that is a key as it stands is that key; otherwise its first "_" becomes "." (the
// page's "fs_read_file" is "fs.read_file"). Handlers are registered under the table key.

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "context/access_check.hpp"
#include "shell/bridge.hpp"

namespace dreva::context {

/// A command's handler: the call's arguments and the scopes its grant carries.
using CommandHandler =
    std::function<shell::Result<nlohmann::json>(const nlohmann::json& args, const Grant& grant)>;

/// Everything a handler may read of one call; valid while the handler runs.
struct Call {
  /// The table key ("fs.write_file").
  std::string_view key;
  const nlohmann::json& args;
  /// The raw body of a file write; empty otherwise.
  std::span<const std::uint8_t> body;
  const Grant& grant;
  /// The calling window (the own commands act on it); null in tests without a window.
  shell::Window* window = nullptr;
};

/// A handler that answers later (work on the blocking pool) or with raw bytes.
using AsyncCommandHandler = std::function<void(const Call& call, shell::Responder respond)>;

/// The application's own dispatcher: answers true when it took the call (and will answer
/// through `respond`), false for a name it does not know.
using AppCommandHandler = std::function<bool(const Call& call, shell::Responder& respond)>;

/// The table key of the name the page called (see the header comment).
std::string command_key_for(const AccessTable& table, std::string_view page_name);

/// The handlers of the host's commands behind the access table.
class CommandRouter final : public shell::CommandDispatcher {
 public:
  explicit CommandRouter(const AccessTable& table) : table_(table) {}

  /// Installs the handler of `command` (a table key).
  void add(std::string_view command, CommandHandler handler);
  /// Installs a handler that answers through a responder.
  void add_async(std::string_view command, AsyncCommandHandler handler);
  /// Installs the application's dispatcher for granted keys that no service handles.
  void set_app_handler(AppCommandHandler handler);
  /// Where refusals are reported (standard error by default). Arguments are never written:
  /// store, credential and HTTP calls carry secrets.
  void set_log(std::function<void(std::string_view line)> log);

  /// Refuses a command the table does not grant ("Command X not allowed by ACL") before any
  /// handler runs; a granted command without a handler answers "Command X not found".
  shell::Result<nlohmann::json> dispatch(std::string_view command, const Caller& caller,
                                         const nlohmann::json& args) const;

  /// The bridge's entry: the same checks, then the handler of any kind.
  void dispatch(shell::BridgeRequest request, shell::Responder respond) override;

 private:
  const AccessTable& table_;
  std::map<std::string, CommandHandler, std::less<>> handlers_;
  std::map<std::string, AsyncCommandHandler, std::less<>> async_handlers_;
  AppCommandHandler app_handler_;
  std::function<void(std::string_view)> log_;
};

}  // namespace dreva::context
