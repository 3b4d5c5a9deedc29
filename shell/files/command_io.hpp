#pragma once
// What a service command receives from the bridge and hands back to it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/file_table.hpp"
#include "shell/result.hpp"

namespace dreva::shell::files {

/// One call: its JSON arguments and, for the write commands, the raw request body (whose path
/// and options the bridge has put into `args` from the request headers).
struct CommandInput {
  const nlohmann::json& args;
  std::span<const std::uint8_t> body{};
};

/// A command's answer: JSON, or raw bytes (the read commands).
using CommandOutput = std::variant<nlohmann::json, Bytes>;

/// The text argument `name` of `args`, or the error naming it.
Result<std::string> text_argument(const nlohmann::json& args, std::string_view command,
                                  std::string_view name);

/// The boolean `options.<name>` of `args`; false when the options or the field are absent.
Result<bool> option_flag(const nlohmann::json& args, std::string_view command,
                         std::string_view name);

/// The permission bits `options.mode` of `args` (0 to 07777); `fallback` when the options or the
/// field are absent.
Result<unsigned> option_mode(const nlohmann::json& args, std::string_view command,
                             unsigned fallback);

}  // namespace dreva::shell::files
