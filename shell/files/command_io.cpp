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

}  // namespace dreva::shell::files
