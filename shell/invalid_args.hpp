#pragma once
// The one wording of a malformed argument in a bridge call's error.

#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace dreva::shell {

/// "invalid args `NAME` for command `COMMAND`", followed by ": REASON" when a reason is given.
inline Error invalid_args(std::string_view command, std::string_view name,
                          std::string_view reason = {}) {
  std::string text =
      "invalid args `" + std::string(name) + "` for command `" + std::string(command) + "`";
  if (!reason.empty()) text += ": " + std::string(reason);
  return Error{std::move(text)};
}

}  // namespace dreva::shell
