/*
 * Reads typed values out of a command's JSON arguments and answers a malformed one with an error
 * that names the command and the field. A required text must be present and be a string. An option
 * that is absent or null falls back to a default, while one of the wrong type is refused rather
 * than ignored.
 */
#include "shell/files/command_io.hpp"

#include "shell/invalid_args.hpp"

namespace dreva::shell::files {
namespace {

Error invalid(std::string_view command, std::string_view name, std::string_view expected) {
  return invalid_args(command, name, "expected " + std::string(expected));
}

}  // namespace

Result<std::string> text_argument(const nlohmann::json& args, std::string_view command,
                                  std::string_view name) {
  if (!args.is_object()) return invalid(command, name, "a text");
  const auto found = args.find(name);
  if (found == args.end() || !found->is_string()) return invalid(command, name, "a text");
  return found->get<std::string>();
}

Result<bool> option_flag(const nlohmann::json& args, std::string_view command,
                         std::string_view name) {
  // Arguments that are not a record count as having no options here, whereas text_argument refuses
  // them.
  if (!args.is_object()) return false;
  const auto options = args.find("options");
  if (options == args.end() || options->is_null()) return false;
  if (!options->is_object()) return invalid(command, "options", "a record");
  const auto found = options->find(name);
  if (found == options->end() || found->is_null()) return false;
  if (!found->is_boolean())
    return invalid(command, "options." + std::string(name), "true or false");
  return found->get<bool>();
}

Result<unsigned> option_mode(const nlohmann::json& args, std::string_view command,
                             unsigned fallback) {
  if (!args.is_object()) return fallback;
  const auto options = args.find("options");
  if (options == args.end() || options->is_null()) return fallback;
  if (!options->is_object()) return invalid(command, "options", "a record");
  const auto found = options->find("mode");
  if (found == options->end() || found->is_null()) return fallback;
  // 07777 is 4095, so 493 (0755) passes while 4096, -1 and 493.0 are refused. An unsigned number
  // beyond the int64 range turns negative in the conversion and fails the lower bound.
  if (!found->is_number_integer() || found->get<std::int64_t>() < 0 ||
      found->get<std::int64_t>() > 07777)
    return invalid(command, "options.mode", "a mode from 0 to 4095");
  return static_cast<unsigned>(found->get<std::int64_t>());
}

}  // namespace dreva::shell::files
