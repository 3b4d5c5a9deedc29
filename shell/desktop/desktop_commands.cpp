#include "shell/desktop/desktop_commands.hpp"

#include <array>

namespace dreva::shell::desktop {
namespace {

using nlohmann::json;

Error invalid(std::string_view command, std::string_view name, std::string_view expected) {
  return Error{"invalid args `" + std::string(name) + "` for command `" + std::string(command) +
               "`: expected " + std::string(expected)};
}

void dialog_open(DesktopServices& s, const json& args, Reply reply) {
  Result<OpenRequest> request = parse_open_request(args);
  if (!request) return reply(Error{request.error()});
  s.dialogs.open(*request, [request = *request, reply](std::vector<std::string> paths) {
    reply(open_answer(request, paths));
  });
}

void dialog_save(DesktopServices& s, const json& args, Reply reply) {
  Result<SaveRequest> request = parse_save_request(args);
  if (!request) return reply(Error{request.error()});
  s.dialogs.save(*request, [reply](std::optional<std::string> path) {
    reply(path ? json(*path) : json(nullptr));
  });
}

void dialog_message(DesktopServices& s, const json& args, Reply reply) {
  Result<MessageRequest> request = parse_message_request(args);
  if (!request) return reply(Error{request.error()});
  s.dialogs.message(*request, [reply](MessageAnswer answer) {
    reply(json(std::string(message_answer_text(answer))));
  });
}

void window_set_title(DesktopServices& s, const json& args, Reply reply) {
  if (!args.is_object() || !args.contains("value") || !args["value"].is_string())
    return reply(invalid("window_set_title", "value", "a text"));
  s.window.set_title(args["value"].get<std::string>());
  reply(json(nullptr));
}

void window_set_theme(DesktopServices& s, const json& args, Reply reply) {
  constexpr std::string_view kExpected = "null, \"light\" or \"dark\"";
  if (!args.is_object()) return reply(invalid("window_set_theme", "value", kExpected));
  const auto value = args.find("value");
  std::optional<Theme> theme;
  if (value != args.end() && !value->is_null()) {
    if (*value == "light")
      theme = Theme::Light;
    else if (*value == "dark")
      theme = Theme::Dark;
    else
      return reply(invalid("window_set_theme", "value", kExpected));
  }
  s.window.set_theme(theme);
  reply(json(nullptr));
}

void window_destroy(DesktopServices& s, const json&, Reply reply) {
  // Answered first: the page's promise settles before its web view goes away.
  reply(json(nullptr));
  s.window.destroy();
}

Result<std::string> event_name(const json& args, std::string_view command) {
  if (!args.is_object() || !args.contains("event") || !args["event"].is_string() ||
      args["event"].get_ref<const std::string&>().empty())
    return invalid(command, "event", "an event name");
  return args["event"].get<std::string>();
}

void event_listen(DesktopServices& s, const json& args, Reply reply) {
  Result<std::string> event = event_name(args, "event_listen");
  if (!event) return reply(Error{event.error()});
  reply(json(s.listeners.listen(*event)));
}

void event_unlisten(DesktopServices& s, const json& args, Reply reply) {
  Result<std::string> event = event_name(args, "event_unlisten");
  if (!event) return reply(Error{event.error()});
  if (!args.contains("eventId") || !args["eventId"].is_number_unsigned() ||
      args["eventId"].get<std::uint64_t>() > UINT32_MAX)
    return reply(invalid("event_unlisten", "eventId", "a listener id"));
  s.listeners.unlisten(*event, args["eventId"].get<std::uint32_t>());
  reply(json(nullptr));
}

void app_version(DesktopServices& s, const json&, Reply reply) { reply(json(s.app.version)); }

void app_default_window_icon(DesktopServices& s, const json&, Reply reply) {
  const std::optional<std::uint64_t> id =
      s.app.default_icon_resource ? s.app.default_icon_resource() : std::nullopt;
  reply(id ? json(*id) : json(nullptr));
}

constexpr std::array kCommands{
    DesktopCommand{"dialog_open", dialog_open},
    DesktopCommand{"dialog_save", dialog_save},
    DesktopCommand{"dialog_message", dialog_message},
    DesktopCommand{"window_set_title", window_set_title},
    DesktopCommand{"window_set_theme", window_set_theme},
    DesktopCommand{"window_destroy", window_destroy},
    DesktopCommand{"event_listen", event_listen},
    DesktopCommand{"event_unlisten", event_unlisten},
    DesktopCommand{"app_version", app_version},
    DesktopCommand{"app_default_window_icon", app_default_window_icon},
};

}  // namespace

std::span<const DesktopCommand> desktop_commands() { return kCommands; }

}  // namespace dreva::shell::desktop
