#include "src/lib/runtime_commands.hpp"

#include <sys/resource.h>

#include "shell/invalid_args.hpp"
#include "shell/window.hpp"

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

// A row answered on the main loop from the call's arguments.
template <typename Run>
shell::bridge::Command at_once(std::string key, Run run) {
  return {std::move(key),
          shell::bridge::OnMainLoop{
              [run = std::move(run)](const shell::bridge::Call& call) {
                return shell::bridge::answer_of(run(call));
              }}};
}

}  // namespace

shell::bridge::Commands runtime_commands(shell::HostRuntime& runtime) {
  shell::bridge::Commands rows;
  rows.push_back(at_once("event.listen", [&runtime](const shell::bridge::Call& call) -> shell::Result<json> {
    const json& args = call.args;
    auto event = string_arg(args, "event", "event.listen");
    if (!event) return shell::Error{event.error()};
    const auto handler = args.find("handler");
    auto channel = runtime.channels.take(handler == args.end() ? json() : *handler);
    if (!channel) return shell::Error{channel.error()};
    return json(runtime.events.listen(std::move(*event), std::move(*channel)));
  }));
  rows.push_back(at_once("event.unlisten", [&runtime](const shell::bridge::Call& call) -> shell::Result<json> {
    const json& args = call.args;
    auto event = string_arg(args, "event", "event.unlisten");
    if (!event) return shell::Error{event.error()};
    auto id = id_arg(args, "eventId", "event.unlisten");
    if (!id) return shell::Error{id.error()};
    runtime.events.unlisten(*event, *id);
    return json(nullptr);
  }));
  // The page hands its text over whenever its changes settle, and takes it back after a
  // reload; the draft outlives the page's web process. The text comes in pieces: a message of
  // the web process larger than the file-size limit never arrives. `offset` 0 starts the text
  // anew; the piece with `dirty` ends it.
  rows.push_back(at_once("draft.put", [&runtime](const shell::bridge::Call& call) -> shell::Result<json> {
    const auto offset = call.args.find("offset");
    if (offset == call.args.end() || !offset->is_number_unsigned())
      return shell::invalid_args("draft.put", "offset");
    shell::PageDraft& incoming = runtime.incoming_draft;
    const auto at = offset->get<std::size_t>();
    if (at != 0 && at != incoming.text.size())
      return shell::Error{"draft.put: a piece is missing"};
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
    return json(nullptr);
  }));
  rows.push_back(at_once("host.file_size_limit", [](const shell::bridge::Call&) -> shell::Result<json> {
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return json(nullptr);
    return json(static_cast<std::uint64_t>(limit.rlim_cur));
  }));
  rows.push_back(at_once("draft.get", [&runtime](const shell::bridge::Call&) -> shell::Result<json> {
    const shell::PageDraft& draft = runtime.draft;
    if (!draft.present) return json(nullptr);
    return json{{"dirty", draft.dirty},
                {"text", json(draft.text)},
                {"state", draft.state}};
  }));
  // The page's first script listens for keys: what was typed into the window while it loaded
  // reaches it now, before any key typed later.
  rows.push_back(at_once("window.take_held_keys", [](const shell::bridge::Call& call) -> shell::Result<json> {
    if (!call.window) return shell::Error{"window.take_held_keys needs a window"};
    call.window->deliver_held_keys();
    return json(nullptr);
  }));
  rows.push_back(at_once("startup.notices", [&runtime](const shell::bridge::Call&) -> shell::Result<json> {
    return json(runtime.notices);
  }));
  rows.push_back(at_once("resources.close", [&runtime](const shell::bridge::Call& call) -> shell::Result<json> {
    const json& args = call.args;
    auto rid = id_arg(args, "rid", "resources.close");
    if (!rid) return shell::Error{rid.error()};
    if (auto closed = runtime.resources.close(static_cast<shell::ResourceId>(*rid)); !closed)
      return shell::Error{closed.error()};
    return json(nullptr);
  }));
  return rows;
}

}  // namespace dreva::startup
