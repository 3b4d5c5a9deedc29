#pragma once
// Routing one host call whose answer comes later: the access check first, then the handler.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "context/access_check.hpp"
#include "shell/command_answer.hpp"

namespace dreva::context {

/// Receives the answer of an asynchronous command, on the main thread.
using AnswerCallback = std::function<void(shell::Result<shell::CommandAnswer>)>;

/// An asynchronous command's handler: the call's arguments, its grant's scopes and where to
/// answer. It answers exactly once.
using AsyncCommandHandler =
    std::function<void(const nlohmann::json& args, const Grant& grant, AnswerCallback answer)>;

/// The handlers of the host's asynchronous commands behind the access table.
class AsyncCommandRouter {
 public:
  explicit AsyncCommandRouter(const AccessTable& table) : table_(table) {}

  /// Installs the handler of `command`.
  void add(std::string_view command, AsyncCommandHandler handler);
  /// Whether `command` has a handler here.
  bool handles(std::string_view command) const;

  /// Refuses a command the table does not grant ("Command X not allowed by ACL") before any
  /// handler runs; a granted command without a handler answers "Command X not found".
  void dispatch(std::string_view command, const Caller& caller, const nlohmann::json& args,
                AnswerCallback answer) const;

 private:
  const AccessTable& table_;
  std::map<std::string, AsyncCommandHandler, std::less<>> handlers_;
};

}  // namespace dreva::context
