#include "src/lib/runtime_commands.hpp"

#include "shell/invalid_args.hpp"

namespace dreva::startup {
namespace {

using nlohmann::json;

shell::Result<std::string> string_arg(const json& args, const char* key, const char* command) {
  const auto value = args.find(key);
  if (value == args.end() || !value->is_string())
    return shell::invalid_args(command, key);
  return value->get<std::string>();
}

shell::Result<std::uint64_t> id_arg(const json& args, const char* key, const char* command) {
  const auto value = args.find(key);
  if (value == args.end() || !value->is_number_integer() || value->get<std::int64_t>() < 0)
    return shell::invalid_args(command, key);
  return value->get<std::uint64_t>();
}

}  // namespace

void install_runtime_commands(context::CommandRouter& router, shell::HostRuntime& runtime) {
  router.add("event.listen", [&runtime](const json& args, const context::Grant&) -> shell::Result<json> {
    auto event = string_arg(args, "event", "event.listen");
    if (!event) return shell::Error{event.error()};
    const auto handler = args.find("handler");
    auto channel = runtime.channels.take(handler == args.end() ? json() : *handler);
    if (!channel) return shell::Error{channel.error()};
    return json(runtime.events.listen(std::move(*event), std::move(*channel)));
  });
  router.add("event.unlisten", [&runtime](const json& args, const context::Grant&) -> shell::Result<json> {
    auto event = string_arg(args, "event", "event.unlisten");
    if (!event) return shell::Error{event.error()};
    auto id = id_arg(args, "eventId", "event.unlisten");
    if (!id) return shell::Error{id.error()};
    runtime.events.unlisten(*event, *id);
    return json(nullptr);
  });
  router.add("resources.close", [&runtime](const json& args, const context::Grant&) -> shell::Result<json> {
    auto rid = id_arg(args, "rid", "resources.close");
    if (!rid) return shell::Error{rid.error()};
    if (auto closed = runtime.resources.close(static_cast<shell::ResourceId>(*rid)); !closed)
      return shell::Error{closed.error()};
    return json(nullptr);
  });
}

}  // namespace dreva::startup
