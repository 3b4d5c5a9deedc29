/*
 * Takes a page call through policy, lookup and handler. The page's name becomes a key, and the
 * same key is used for the policy check and for finding the row. Each path either calls the
 * responder or hands it on, so refused and unknown commands are answered too.
 */
#include "shell/bridge/command_router.hpp"

#include <cstdio>

namespace dreva::shell::bridge {

std::string not_allowed_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

void CommandRouter::install(Commands commands) {
  for (Command& command : commands) {
    // Copied first, since the row moved into the map keeps its own key.
    std::string key = command.key;
    commands_.insert_or_assign(std::move(key), std::move(command));
  }
}

void CommandRouter::set_log(std::function<void(std::string_view)> log) { log_ = std::move(log); }

void CommandRouter::dispatch(BridgeRequest request, Responder respond) {
  const std::string key = policy_.key_for(request.command);
  const Caller caller{request.window_label, request.origin};
  Result<Grant> grant = policy_.check(key, caller);
  if (!grant) {
    const std::string line = "bridge: refused " + request.command + " from window " +
                             request.window_label + " at " + request.origin;
    if (log_)
      log_(line);
    else
      std::fprintf(stderr, "%s\n", line.c_str());
    respond(Error{not_allowed_message(request.command)});
    return;
  }
  const auto found = commands_.find(key);
  if (found == commands_.end()) {
    respond(Error{"Command " + request.command + " not found"});
    return;
  }
  // Refers into request and grant, which end with this function; a handler that answers later must
  // copy what it needs before returning.
  const Call call{found->first, request.args, request.body, *grant, request.window};
  std::visit(
      [&](const auto& handler) {
        using Kind = std::decay_t<decltype(handler)>;
        if constexpr (std::is_same_v<Kind, OnMainLoop>) {
          respond(handler.run(call));
        } else if constexpr (std::is_same_v<Kind, OnWorker>) {
          Result<BlockingWork> work = handler.prepare(call);
          if (!work) return respond(Error{work.error()});
          // The responder is moved only once preparation has succeeded, because the error path
          // above still uses it.
          blocking_.run(std::move(*work), std::move(respond));
        } else {
          handler.run(call, std::move(respond));
        }
      },
      found->second.handler);
}

}  // namespace dreva::shell::bridge
