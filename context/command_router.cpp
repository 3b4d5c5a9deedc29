#include "context/command_router.hpp"

namespace dreva::context {

void CommandRouter::add(std::string_view command, CommandHandler handler) {
  handlers_.insert_or_assign(std::string(command), std::move(handler));
}

shell::Result<nlohmann::json> CommandRouter::dispatch(std::string_view command,
                                                      const Caller& caller,
                                                      const nlohmann::json& args) const {
  shell::Result<Grant> grant = check_command(table_, command, caller);
  if (!grant) return shell::Error{grant.error()};
  const auto handler = handlers_.find(command);
  if (handler == handlers_.end())
    return shell::Error{"Command " + std::string(command) + " not found"};
  return handler->second(args, *grant);
}

}  // namespace dreva::context
