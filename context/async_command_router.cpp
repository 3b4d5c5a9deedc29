/*
 * Routes a call to a handler that may answer later. The access check runs first, and a refusal or
 * a missing handler is answered at once through the same callback.
 */
#include "context/async_command_router.hpp"

namespace dreva::context {

void AsyncCommandRouter::add(std::string_view command, AsyncCommandHandler handler) {
  handlers_.insert_or_assign(std::string(command), std::move(handler));
}

bool AsyncCommandRouter::handles(std::string_view command) const {
  return handlers_.find(command) != handlers_.end();
}

void AsyncCommandRouter::dispatch(std::string_view command, const Caller& caller,
                                  const nlohmann::json& args, AnswerCallback answer) const {
  // The name is looked up as it stands, so the caller must pass a table key such as
  // "fs.read_file".
  shell::Result<Grant> grant = check_command(table_, command, caller);
  if (!grant) return answer(shell::Error{grant.error()});
  const auto handler = handlers_.find(command);
  if (handler == handlers_.end())
    return answer(shell::Error{"Command " + std::string(command) + " not found"});
  // The grant is a local passed by reference: a handler that answers after returning must copy the
  // scopes it needs.
  handler->second(args, *grant, std::move(answer));
}

}  // namespace dreva::context
