/*
 * Checks the page's dialog arguments and turns them into typed requests, and turns the dialogs'
 * results back into JSON or text. Parsing stops at the first bad field and returns an error that
 * names the command, the field and what was expected. Both file dialogs go through the same
 * helpers for the options record and their shared fields, and the open request then adds its two
 * flags. Absent and null fields count as not given, so the defaults of the request types apply.
 */
#include "shell/desktop/dialogs.hpp"

#include <array>

#include "shell/invalid_args.hpp"
#include "shell/named_table.hpp"

namespace dreva::shell::desktop {
namespace {

using nlohmann::json;

Error invalid(std::string_view command, std::string_view name, std::string_view expected) {
  return invalid_args(command, name, "expected " + std::string(expected));
}

// An optional field: absent or null gives nothing; present it must have the right type.
template <typename T>
Result<std::optional<T>> optional_field(const json& record, std::string_view command,
                                        std::string_view name, std::string_view expected) {
  const auto found = record.find(name);
  if (found == record.end() || found->is_null()) return std::optional<T>{};
  // The type is tested before `get`, which throws on a mismatch; a wrong type thus becomes an
  // error answer instead of an exception.
  if constexpr (std::is_same_v<T, bool>) {
    if (!found->is_boolean()) return invalid(command, name, expected);
  } else {
    if (!found->is_string()) return invalid(command, name, expected);
  }
  return std::optional<T>{found->get<T>()};
}

// Gives a copy of the options record. Missing or null options become an empty record, so later
// lookups find nothing and a call without options is valid.
Result<json> options_of(const json& args, std::string_view command) {
  if (!args.is_object()) return invalid(command, "options", "a record");
  const auto found = args.find("options");
  if (found == args.end() || found->is_null()) return json::object();
  if (!found->is_object()) return invalid(command, "options", "a record");
  return *found;
}

// Keeps the order of the list and of the extensions in it. One malformed entry refuses the whole
// list, so no partial set of filters reaches a dialog. For example,
// [{"name":"Images","extensions":["png","jpg"]}] gives one filter with two extensions.
Result<std::vector<DialogFilter>> filters_of(const json& options, std::string_view command) {
  std::vector<DialogFilter> filters;
  const auto found = options.find("filters");
  if (found == options.end() || found->is_null()) return filters;
  constexpr std::string_view kExpected = "a list of {name, extensions}";
  if (!found->is_array()) return invalid(command, "filters", kExpected);
  for (const json& item : *found) {
    // Each key is looked for before it is indexed, since indexing a const record by a missing key
    // is undefined.
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
        !item.contains("extensions") || !item["extensions"].is_array())
      return invalid(command, "filters", kExpected);
    DialogFilter filter{item["name"].get<std::string>(), {}};
    for (const json& extension : item["extensions"]) {
      if (!extension.is_string()) return invalid(command, "filters", kExpected);
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// The fields both file dialogs share: the starting path, the title and the filters.
Result<SaveRequest> parse_file_fields(const json& options, std::string_view command) {
  Result<std::optional<std::string>> path =
      optional_field<std::string>(options, command, "defaultPath", "a text");
  if (!path) return Error{path.error()};
  Result<std::optional<std::string>> title =
      optional_field<std::string>(options, command, "title", "a text");
  if (!title) return Error{title.error()};
  Result<std::vector<DialogFilter>> filters = filters_of(options, command);
  if (!filters) return Error{filters.error()};
  // The values follow the member order of SaveRequest: path, filters, title. Path and title have
  // the same type, so swapping them would still compile.
  return SaveRequest{std::move(*path), std::move(*filters), std::move(*title)};
}

// The texts the page may send as `kind`; a text not listed here is refused.
constexpr std::array kKinds{Named<MessageKind>{"info", MessageKind::Info},
                            Named<MessageKind>{"warning", MessageKind::Warning},
                            Named<MessageKind>{"error", MessageKind::Error}};

}  // namespace

// Reuses the save request as a carrier for the shared fields and moves them over once both flags
// have parsed.
Result<OpenRequest> parse_open_request(const json& args) {
  constexpr std::string_view kCommand = "dialog_open";
  Result<json> options = options_of(args, kCommand);
  if (!options) return Error{options.error()};
  Result<SaveRequest> common = parse_file_fields(*options, kCommand);
  if (!common) return Error{common.error()};
  Result<std::optional<bool>> multiple =
      optional_field<bool>(*options, kCommand, "multiple", "true or false");
  if (!multiple) return Error{multiple.error()};
  Result<std::optional<bool>> directory =
      optional_field<bool>(*options, kCommand, "directory", "true or false");
  if (!directory) return Error{directory.error()};
  OpenRequest request;
  request.multiple = multiple->value_or(false);
  request.directory = directory->value_or(false);
  request.default_path = std::move(common->default_path);
  request.title = std::move(common->title);
  request.filters = std::move(common->filters);
  return request;
}

Result<SaveRequest> parse_save_request(const json& args) {
  constexpr std::string_view kCommand = "dialog_save";
  Result<json> options = options_of(args, kCommand);
  if (!options) return Error{options.error()};
  return parse_file_fields(*options, kCommand);
}

// Reads its fields from the arguments themselves, not from an `options` record as the file dialogs
// do. Only `message` is required, and it may be an empty text.
Result<MessageRequest> parse_message_request(const json& args) {
  constexpr std::string_view kCommand = "dialog_message";
  if (!args.is_object() || !args.contains("message") || !args["message"].is_string())
    return invalid(kCommand, "message", "a text");
  MessageRequest request;
  request.message = args["message"].get<std::string>();
  Result<std::optional<std::string>> title =
      optional_field<std::string>(args, kCommand, "title", "a text");
  if (!title) return Error{title.error()};
  request.title = *title;
  Result<std::optional<std::string>> kind =
      optional_field<std::string>(args, kCommand, "kind", "\"info\", \"warning\" or \"error\"");
  if (!kind) return Error{kind.error()};
  // Without a kind the request keeps its default, Info.
  if (*kind) {
    const std::optional<MessageKind> known = value_named(kKinds, **kind);
    if (!known) return invalid(kCommand, "kind", "\"info\", \"warning\" or \"error\"");
    request.kind = *known;
  }
  Result<std::optional<std::string>> buttons =
      optional_field<std::string>(args, kCommand, "buttons", "\"Ok\" or \"YesNo\"");
  if (!buttons) return Error{buttons.error()};
  if (*buttons) {
    // Only YesNo changes the request: "Ok" matches the default already set, and any other text,
    // including "yesno" in another case, is refused.
    if (**buttons == "YesNo")
      request.buttons = MessageButtons::YesNo;
    else if (**buttons != "Ok")
      return invalid(kCommand, "buttons", "\"Ok\" or \"YesNo\"");
  }
  return request;
}

// The shape follows the request, not the number of paths: with `multiple`, one path still gives a
// list such as ["/a"]; without it, only the first path is answered.
json open_answer(const OpenRequest& request, const std::vector<std::string>& paths) {
  // Must come before `front`, which is undefined on an empty list; it also makes a cancelled
  // multiple choice null instead of [].
  if (paths.empty()) return nullptr;
  if (request.multiple) return paths;
  return paths.front();
}

std::string_view message_answer_text(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Yes: return "Yes";
    case MessageAnswer::No: return "No";
    case MessageAnswer::Ok: break;
  }
  // Reached for Ok, and also gives the function a result after the switch.
  return "Ok";
}

}  // namespace dreva::shell::desktop
