/*
 * Takes the page's calls to their handlers behind the access check. A name is turned into its
 * table key, the key is checked against the caller, and only then are handlers looked up:
 * synchronous ones first, then asynchronous ones, then the app handler. Keys serve for lookup,
 * while errors name the command as the page wrote it.
 */
#include "context/command_router.hpp"

#include <cstdio>

namespace dreva::context {
namespace {

shell::Error not_found(std::string_view name) {
  return shell::Error{"Command " + std::string(name) + " not found"};
}

bool is_key(const AccessTable& table, std::string_view name) {
  for (const CommandEntry& entry : table.commands)
    if (entry.key == name) return true;
  return false;
}

}  // namespace

std::string command_key_for(const AccessTable& table, std::string_view page_name) {
  std::string key(page_name);
  if (is_key(table, page_name)) return key;
  // Only the first underscore is replaced: "fs_read_text_file" becomes "fs.read_text_file". A name
  // without one is returned unchanged and, being no key, is refused by the check.
  if (const std::size_t underscore = key.find('_'); underscore != std::string::npos)
    key[underscore] = '.';
  return key;
}

void CommandRouter::add(std::string_view command, CommandHandler handler) {
  // Adding a command again replaces its earlier handler.
  handlers_.insert_or_assign(std::string(command), std::move(handler));
}

void CommandRouter::add_async(std::string_view command, AsyncCommandHandler handler) {
  async_handlers_.insert_or_assign(std::string(command), std::move(handler));
}

void CommandRouter::set_app_handler(AppCommandHandler handler) { app_handler_ = std::move(handler); }

void CommandRouter::set_log(std::function<void(std::string_view)> log) { log_ = std::move(log); }

// Looks only at the synchronous handlers, so a granted command that has just an asynchronous or
// app handler answers "not found" here.
shell::Result<nlohmann::json> CommandRouter::dispatch(std::string_view command,
                                                      const Caller& caller,
                                                      const nlohmann::json& args) const {
  const std::string key = command_key_for(table_, command);
  shell::Result<Grant> grant = check_command(table_, key, caller);
  if (!grant) return shell::Error{not_allowed_message(command)};
  const auto handler = handlers_.find(key);
  if (handler == handlers_.end()) return not_found(command);
  return handler->second(args, *grant);
}

void CommandRouter::dispatch(shell::BridgeRequest request, shell::Responder respond) {
  const std::string key = command_key_for(table_, request.command);
  const Caller caller{request.window_label, request.origin};
  shell::Result<Grant> grant = check_command(table_, key, caller);
  if (!grant) {
    const std::string line = "bridge: refused " + request.command + " from window " +
                             request.window_label + " at " + request.origin;
    if (log_)
      log_(line);
    else
      std::fprintf(stderr, "%s\n", line.c_str());
    respond(shell::Error{not_allowed_message(request.command)});
    return;
  }
  const Call call{key, request.args, request.body, *grant, request.window};
  // A command registered both ways is served by its synchronous handler, and the answer is sent
  // before this call returns.
  if (const auto sync = handlers_.find(key); sync != handlers_.end()) {
    shell::Result<nlohmann::json> answer = sync->second(request.args, *grant);
    if (answer)
      respond(shell::Answer{std::move(*answer)});
    else
      respond(shell::Error{answer.error()});
    return;
  }
  if (const auto async = async_handlers_.find(key); async != async_handlers_.end()) {
    // The responder is handed over for good, so the return must follow: nothing below may answer
    // this request again.
    async->second(call, std::move(respond));
    return;
  }
  // Returning true means the app handler has taken the call and sees to the answer; on false the
  // responder is still used below, so the handler must not have answered.
  if (app_handler_ && app_handler_(call, respond)) return;
  respond(not_found(request.command));
}

}  // namespace dreva::context
