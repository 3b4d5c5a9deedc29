#pragma once
// One host command as the bridge's router holds it: its key, its handler, and where the
// handler runs.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge.hpp"
#include "shell/result.hpp"

namespace dreva::shell::bridge {

/// What a granted call carries to its handler: the scopes it must apply.
struct Grant {
  std::vector<std::uint64_t> command_scope_ids;
  /// The call is a file-system command: every path argument passes the global path scope.
  bool file_system_scope = false;
};

/// Everything a handler may read of one call; valid while the handler runs on the main loop.
struct Call {
  /// The command's key ("fs.write_file").
  std::string_view key;
  const nlohmann::json& args;
  /// The raw body of a file write or a draft piece; empty otherwise.
  std::span<const std::uint8_t> body;
  const Grant& grant;
  /// The calling window (the own commands act on it); null in tests without a window.
  Window* window = nullptr;
};

/// Work that blocks; it owns everything it reads, since the call is gone when it runs.
using BlockingWork = std::function<Result<Answer>()>;

/// Answers on the main loop before it returns.
struct OnMainLoop {
  std::function<Result<Answer>(const Call&)> run;
};

/// Takes what it needs from the call on the main loop and gives the work that blocks, which
/// runs on a worker; an error answers at once.
struct OnWorker {
  std::function<Result<BlockingWork>(const Call&)> prepare;
};

/// Answers through the responder later, from any thread (dialogs, requests, child processes).
struct AnswersLater {
  std::function<void(const Call&, Responder)> run;
};

/// One row of the host's commands.
struct Command {
  /// The key the access table grants ("fs.read_file", "run_command").
  std::string key;
  std::variant<OnMainLoop, OnWorker, AnswersLater> handler;
};

using Commands = std::vector<Command>;

/// A handler's JSON result as the bridge's answer.
inline Result<Answer> answer_of(Result<nlohmann::json> result) {
  if (!result) return Error{result.error()};
  return Answer{std::move(*result)};
}

/// "Command X not allowed by ACL": the one wording of a refused call.
std::string not_allowed_message(std::string_view command);

}  // namespace dreva::shell::bridge
