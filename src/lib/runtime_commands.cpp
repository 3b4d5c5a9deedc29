#include "src/lib/runtime_commands.hpp"

#include <sys/resource.h>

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
  // The page hands its text over whenever its changes settle, and takes it back after a
  // reload; the draft outlives the page's web process. The text comes in pieces: a message of
  // the web process larger than the file-size limit never arrives. `offset` 0 starts the text
  // anew; the piece with `dirty` ends it.
  router.add_async("draft.put", [&runtime](const context::Call& call, shell::Responder respond) {
    const auto offset = call.args.find("offset");
    if (offset == call.args.end() || !offset->is_number_unsigned())
      return respond(shell::invalid_args("draft.put", "offset"));
    shell::PageDraft& incoming = runtime.incoming_draft;
    const auto at = offset->get<std::size_t>();
    if (at != 0 && at != incoming.text.size())
      return respond(shell::Error{"draft.put: a piece is missing"});
    if (at == 0) incoming.text.clear();
    incoming.text.append(call.body.begin(), call.body.end());
    const auto dirty = call.args.find("dirty");
    if (dirty != call.args.end() && dirty->is_boolean()) {
      incoming.present = true;
      incoming.dirty = dirty->get<bool>();
      incoming.state = call.args.value("state", json(nullptr));
      runtime.draft = std::move(incoming);
      incoming = {};
    }
    respond(shell::Answer{json(nullptr)});
  });
  router.add("host.file_size_limit", [](const json&, const context::Grant&) -> shell::Result<json> {
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return json(nullptr);
    return json(static_cast<std::uint64_t>(limit.rlim_cur));
  });
  router.add("draft.get", [&runtime](const json&, const context::Grant&) -> shell::Result<json> {
    const shell::PageDraft& draft = runtime.draft;
    if (!draft.present) return json(nullptr);
    return json{{"dirty", draft.dirty},
                {"text", json(draft.text)},
                {"state", draft.state}};
  });
  router.add("startup.notices", [&runtime](const json&, const context::Grant&) -> shell::Result<json> {
    return json(runtime.notices);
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
