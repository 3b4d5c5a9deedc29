/*
 * Turns the page's JSON calls into actions on the dialogs, the window and the app information.
 * Each handler checks its arguments first and answers an error without touching a service when
 * they don't fit. Dialog handlers hand their reply to the dialog's callback, while the others
 * answer before they return. The handlers are reached through one constant table that pairs each
 * key with its function.
 */
#include "shell/desktop/desktop_commands.hpp"

#include <array>

#include "shell/invalid_args.hpp"

namespace dreva::shell::desktop {
namespace {

using nlohmann::json;

Error invalid(std::string_view command, std::string_view name, std::string_view expected) {
  return invalid_args(command, name, "expected " + std::string(expected));
}

void dialog_open(DesktopServices& s, const json& args, Reply reply) {
  Result<OpenRequest> request = parse_open_request(args);
  if (!request) return reply(Error{request.error()});
  // The callback gets its own copy of the request because the local one ends with this function,
  // and the answer's shape depends on its `multiple` flag.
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
  // The order of the tests matters: indexing a const record by a missing key is undefined, so
  // `contains` must come first.
  if (!args.is_object() || !args.contains("value") || !args["value"].is_string())
    return reply(invalid("window_set_title", "value", "a text"));
  s.window.set_title(args["value"].get<std::string>());
  reply(json(nullptr));
}

void window_set_theme(DesktopServices& s, const json& args, Reply reply) {
  constexpr std::string_view kExpected = "null, \"light\" or \"dark\"";
  if (!args.is_object()) return reply(invalid("window_set_theme", "value", kExpected));
  const auto value = args.find("value");
  // Stays empty when the value is absent or null, which makes the window follow the desktop.
  std::optional<Theme> theme;
  if (value != args.end() && !value->is_null()) {
    // A value that is no text, such as 3, equals neither name and ends in the refusal below.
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

void app_version(DesktopServices& s, const json&, Reply reply) { reply(json(s.app.version)); }

void app_default_window_icon(DesktopServices& s, const json&, Reply reply) {
  const std::optional<std::uint64_t> id =
      s.app.default_icon_resource ? s.app.default_icon_resource() : std::nullopt;
  reply(id ? json(*id) : json(nullptr));
}

constexpr std::array kCommands{
    DesktopCommand{"dialog.open", dialog_open},
    DesktopCommand{"dialog.save", dialog_save},
    DesktopCommand{"dialog.message", dialog_message},
    DesktopCommand{"window.set_title", window_set_title},
    DesktopCommand{"window.set_theme", window_set_theme},
    DesktopCommand{"window.destroy", window_destroy},
    DesktopCommand{"app.version", app_version},
    DesktopCommand{"app.default_window_icon", app_default_window_icon},
};

}  // namespace

// The span points into a constant array with static storage, so it stays valid for the whole run.
std::span<const DesktopCommand> desktop_commands() { return kCommands; }

}  // namespace dreva::shell::desktop
